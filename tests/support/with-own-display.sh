#!/usr/bin/env bash
# Runs a test on an X server of its own:  with-own-display.sh TEST [ARGS...]
# The tests that drive the pointer through XTest or read their windows back
# from the screen need the screen to themselves: on the suite's shared server
# every other test maps its window at the top-left corner, and a large one
# lies over theirs and takes their clicks. The server is Xvfb with the screen
# xvfb-run gives the suite; it picks a free display itself (-displayfd), so
# tests started at once never meet on one number.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 TEST [ARGS...]" >&2; exit 2; }

ready=$(mktemp)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -f "$ready"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server ends with this script even when the script is killed outright.
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX -noreset \
  -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
xvfb_pid=$!

# Xvfb writes its display number once it accepts connections.
for _ in $(seq 600); do
  grep -q '^[0-9]' "$ready" && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q '^[0-9]' "$ready" || { echo "Xvfb gave no display within 60 s" >&2; exit 1; }

status=0
DISPLAY=:$(head -n1 "$ready") "$@" || status=$?
exit "$status"
