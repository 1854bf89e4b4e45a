#!/usr/bin/env bash
# Runs under an X server (xvfb-run): starts the given program, waits up to 30 s for a
# window titled exactly "veltoEditor", checks that the program is still running once its
# window is there, then ends it. Exits 0 when the window was seen.
# Usage: window-shows.sh PROGRAM
set -uo pipefail

program=${1:?usage: window-shows.sh PROGRAM}
"$program" >"${VELTO_WINDOW_LOG:-/dev/null}" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; }
trap stop EXIT

window=$(timeout 30 xdotool search --sync --name '^veltoEditor$' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  echo "no window titled veltoEditor appeared within 30 s" >&2
  exit 1
fi
# Give a crash right after mapping the window a moment to show, then look again.
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the window appeared but the program ended on its own" >&2
  exit 1
fi
echo "window $window"
