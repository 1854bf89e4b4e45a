#!/usr/bin/env bash
# Builds the core and its unit tests for Windows with mingw-w64 in build/windows/ and runs
# them under Wine through CTest, with the same test names as the Linux run. Each run gets
# a fresh Wine prefix under the build folder, so nothing is left from an earlier run or
# taken from the user's own ~/.wine. The build folder itself is kept, so a second run only
# rebuilds what changed.
#
#   tests/windows/run.sh               configure if needed, build, run
#   tests/windows/run.sh -R Paths      extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${WIN_BUILD:-build/windows}
jobs=$(nproc 2>/dev/null || echo 2)

for tool in x86_64-w64-mingw32-g++-posix cmake ctest; do
  command -v "$tool" >/dev/null || { echo "windows: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "windows: Wine is missing (tools/setup.sh installs wine64)" >&2; exit 1; }
wineserver=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")

start=$SECONDS
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$jobs"
echo "windows: cross build took $((SECONDS - start)) s"

start=$SECONDS
prefix=$root/$build/wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$prefix"
mkdir -p "$prefix"
# One server for the whole run, so that each test program does not start its own; it is
# ended again however the run ends.
"$wineserver" --persistent
trap '"$wineserver" --kill 2>/dev/null || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 || { echo "windows: Wine could not make its prefix in $prefix" >&2; exit 1; }
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?
echo "windows: Wine run took $((SECONDS - start)) s"
exit $status
