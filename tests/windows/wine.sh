#!/usr/bin/env bash
# wine.sh PREFIX PROGRAM [ARGUMENTS...]
# Runs one Windows program under Wine in the prefix PREFIX, the way CTest runs the Windows
# tests: no display (the tests are console programs), no debug chatter, and no offer to
# install Mono or Gecko when Wine makes the prefix. tests/windows/run.sh makes the prefix
# first; a bare `ctest` makes it on its first run.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Debian's wine64 package installs its loader outside PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
exec "$wine" "$@"
