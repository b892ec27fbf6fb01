#!/usr/bin/env bash
# Runs a command on a screen of its own: an Xvfb on a free display, ended
# after the command; the command's exit status is passed on.
#   with_xvfb.sh COMMAND [ARGS...]
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: with_xvfb.sh COMMAND [ARGS...]" >&2; exit 2; }
command -v Xvfb >/dev/null 2>&1 || { echo "with_xvfb.sh: Xvfb is not installed (scripts/install-deps --windows installs it)" >&2; exit 1; }

state=$(mktemp -d) || exit 1
# -noreset: the programs a test starts one after another must not meet the
# server resetting because the one before was its last client.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$state/display" 2>"$state/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$state"' EXIT
for _ in $(seq 100); do
  [ -s "$state/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$state/display" ]; then
  echo "with_xvfb.sh: Xvfb did not start: $(cat "$state/xvfb.log")" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$state/display")" "$@"
