#!/usr/bin/env bash
# Runs every test layer in turn. A failing layer does not stop the others; the
# exit status is non-zero when any layer failed, and a summary names them.
set -uo pipefail
cd "$(dirname "$0")/.."

failed=()
layer() {
  local name=$1; shift
  echo
  echo "==== $name: $*"
  local start=$SECONDS
  if "$@"; then
    echo "==== $name: ok ($((SECONDS - start)) s)"
  else
    echo "==== $name: FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
}

has_tests() { compgen -G "$1" >/dev/null; }

has_tests 'tests/model/*.test.js' && layer model node --test tests/model/
has_tests 'tests/view/*.test.mjs' && layer view node --test tests/view/
layer host ctest --test-dir build --output-on-failure
has_tests 'tests/page/*.test.mjs' && layer page node --test --test-concurrency=1 tests/page/
has_tests 'tests/program/*.test.mjs' && \
  layer program xvfb-run -a -s "-screen 0 2600x1800x24" node --test --test-concurrency=1 tests/program/
[ -x tests/sanitize/run.sh ] && layer sanitizers tests/sanitize/run.sh
[ -x tests/fuzz/smoke.sh ] && layer fuzz-smoke tests/fuzz/smoke.sh
[ -x tests/install/run.sh ] && layer install tests/install/run.sh
[ -x tests/windows/run.sh ] && layer windows tests/windows/run.sh

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "test layers FAILED: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
