#!/usr/bin/env bash
# Runs under an X server (xvfb-run): starts the given program and waits up to 30 s for a
# window titled exactly "veltoEditor", checks that the program is still running once its
# window is there, then ends it. Exits 0 when the window was seen. A program that ends
# before its window shows is reported at once, with its exit status.
# Usage: window-shows.sh PROGRAM
set -uo pipefail

program=${1:?usage: window-shows.sh PROGRAM}
"$program" >"${VELTO_WINDOW_LOG:-/dev/null}" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; }
trap stop EXIT

ended() {
  wait "$pid"
  echo "the program ended with status $? $1" >&2
  exit 1
}

window=""
deadline=$((SECONDS + 30))
while [ -z "$window" ]; do
  kill -0 "$pid" 2>/dev/null || ended "before its window showed"
  if [ $SECONDS -ge $deadline ]; then
    echo "no window titled veltoEditor appeared within 30 s" >&2
    exit 1
  fi
  window=$(xdotool search --name '^veltoEditor$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || sleep 0.5
done

# Give a crash right after mapping the window a moment to show, then look again.
sleep 1
kill -0 "$pid" 2>/dev/null || ended "right after its window showed"
echo "window $window"
