#!/usr/bin/env bash
# Runs the Windows test programs under Wine in the build's own prefix.
#   wine-run.sh PREFIX --start         makes the prefix (first time only) and
#                                      keeps one wineserver for the test run
#   wine-run.sh PREFIX --stop          ends that wineserver
#   wine-run.sh PREFIX PROGRAM ARGS... runs a program, its exit status passed on
# Quiet (no Wine debug channels, no Mono or Gecko installers).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: wine-run.sh PREFIX --start | --stop | PROGRAM [ARGS...]" >&2
  exit 2
fi
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for tool in wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wine-run.sh: $tool is not installed (scripts/install-deps --windows installs Wine)" >&2
    exit 1
  fi
done

# wineboot -i takes seconds; parallel first runs wait for one of them.
ensure_prefix() {
  [ -f "$prefix/.ready" ] && return 0
  mkdir -p "$prefix"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.ready" ]; then
    # The lock stays here: Wine's server and services outlive wineboot.
    if ! wineboot -i >"$prefix.boot.log" 2>&1 9>&-; then
      echo "wine-run.sh: wineboot -i failed for $prefix (see $prefix.boot.log)" >&2
      exit 1
    fi
    touch "$prefix/.ready"
  fi
  exec 9>&-
}

case $1 in
  --start)
    ensure_prefix
    # A server that stays between programs: each one then starts in a fraction
    # of a second. A server already running (left from an earlier run, or
    # started while the tests were listed) would refuse -p: it ends first.
    # The server and Wine's services (started here by wineboot, else by the
    # first program) run on in the background, so they must not inherit a
    # test's output: ctest would wait for it to close.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    exec wineboot </dev/null >/dev/null 2>&1 ;;
  --stop)
    exec wineserver -k ;;
  *)
    ensure_prefix
    exec wine "$@" ;;
esac
