#!/usr/bin/env bash
# Windowed programs under Wine, each with a Wine session of its own. Wine's
# desktop process serves every program of a session on the screen it was
# started on, so the windowed tests keep their own prefix, take turns, and
# wait after each program until its session has ended:
#   wine_gui.sh PREFIX --make          makes the prefix (first time only)
#   wine_gui.sh PREFIX PROGRAM ARGS... runs a program on DISPLAY, its exit
#                                      status passed on
# Quiet, without Mono or Gecko, and without the sound drivers (no wave
# device); with WINE_GUI_SOUND=null one wave device that plays into ALSA's
# null device (a home of its own with that .asoundrc).
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: wine_gui.sh PREFIX --make | PROGRAM [ARGS...]" >&2; exit 2; }
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all
if [ "${WINE_GUI_SOUND:-}" = null ]; then
  export HOME=$prefix.home WINEDLLOVERRIDES="mscoree,mshtml=;winepulse.drv,wineoss.drv="
  mkdir -p "$HOME" && printf 'pcm.!default {\n  type null\n}\n' >"$HOME/.asoundrc" || exit 1
else
  export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv="
fi
for tool in wine wineboot wineserver; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "wine_gui.sh: $tool is not installed (scripts/install-deps --windows installs Wine)" >&2; exit 1; }
done

if [ "$1" = --make ]; then
  [ -f "$prefix/.ready" ] && exit 0
  mkdir -p "$prefix"
  if ! env -u DISPLAY wineboot -i </dev/null >"$prefix.boot.log" 2>&1; then
    echo "wine_gui.sh: wineboot -i failed for $prefix (see $prefix.boot.log)" >&2
    exit 1
  fi
  wineserver -w
  touch "$prefix/.ready"
  exit 0
fi

[ -f "$prefix/.ready" ] || { echo "wine_gui.sh: no Wine prefix at $prefix (wine_gui.sh PREFIX --make)" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "wine_gui.sh: no DISPLAY (run it through with_xvfb.sh)" >&2; exit 1; }
wine "$@"
status=$?
wineserver -w
exit "$status"
