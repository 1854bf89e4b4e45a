#!/usr/bin/env bash
# Builds the C++ unit tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build/asan/ and runs them through CTest. Any sanitizer report fails the run: ASan and
# UBSan abort the test process at the first report, and LeakSanitizer checks at exit.
# The build folder is kept between runs, so a second run only rebuilds what changed.
#
#   tests/sanitize/run.sh              configure if needed, build the tests, run them
#   tests/sanitize/run.sh -R Json      extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${ASAN_BUILD:-build/asan}
jobs=$(nproc 2>/dev/null || echo 2)

# Ask CMake's file API for the code model, so the test targets are found by where they
# are defined (tests/host/) rather than by a list kept here.
mkdir -p "$build/.cmake/api/v1/query"
touch "$build/.cmake/api/v1/query/codemodel-v2"
cmake -S . -B "$build" -DVELTO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVELTO_BUILD_TESTS=ON >/dev/null

mapfile -t targets < <(node "$root/tests/sanitize/test-targets.mjs" "$build" tests/host)
if [ ${#targets[@]} -eq 0 ]; then
  echo "sanitize: no test executables are defined under tests/host" >&2
  exit 1
fi
echo "sanitize: building ${targets[*]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Only the tests of tests/host/: they are the ones built above.
ctest --test-dir "$build/tests/host" --output-on-failure -j "$jobs" "$@"
