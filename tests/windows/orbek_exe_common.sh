# shellcheck shell=bash
# What the orbek.exe tests share, sourced after setting orbek_test to the
# test's name (the prefix of its messages):
#   fail MESSAGE...                   the message on stderr, exit status 1
#   orbek_exe_setup CARTRIDGE TOOLS ARGS...
#                                     checks the five arguments (WINE_GUI PREFIX
#                                     ORBEK_EXE CARTRIDGE WORK_DIRECTORY), DISPLAY
#                                     and the tools; sets wine_gui, prefix, exe,
#                                     rom and work; enters a fresh work directory
#   orbek_exe_start [ARGS...]         orbek.exe through wine_gui.sh in the
#                                     background, output in stdout.txt and
#                                     stderr.txt; sets orbek_pid
#   wait_for_window TITLE             prints the id of the window titled TITLE
#                                     within 60 s (call as $(...) || exit 1)
#   orbek_exe_expect_exit STATUS WHAT orbek.exe must end within 30 s (of WHAT,
#                                     for the message) with STATUS
#   orbek_exe_escape WINDOW           Escape to WINDOW, then orbek.exe must end
#                                     within 30 s with status 0
#   geometry                          "x y width height" of the window $window
#   wait_for_width WIDTH              waits up to 10 s for $window to be WIDTH wide;
#                                     sets wx, wy, ww and wh

fail() {
  echo "$orbek_test: $*" >&2
  exit 1
}

orbek_exe_setup() {
  local cartridge=$1 tools=$2 tool
  shift 2
  [ $# -eq 5 ] || fail "usage: $orbek_test.sh WINE_GUI PREFIX ORBEK_EXE $cartridge WORK_DIRECTORY"
  wine_gui=$(realpath -m "$1") prefix=$(realpath -m "$2") exe=$(realpath -m "$3") rom=$(realpath -m "$4")
  work=$(realpath -m "$5")
  [ -n "${DISPLAY:-}" ] || fail "no DISPLAY (run it through with_xvfb.sh)"
  for tool in $tools; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/install-deps --windows installs it)"
  done
  [ -f "$exe" ] || fail "no program $exe"
  [ -f "$rom" ] || fail "no cartridge $rom"

  rm -rf "$work"
  mkdir -p "$work" && cd "$work" || fail "cannot make $work"
}

# Should the test fail, the end of its screen ends the program too.
orbek_exe_start() {
  "$wine_gui" "$prefix" "$exe" "$@" >stdout.txt 2>stderr.txt &
  orbek_pid=$!
}

wait_for_window() {
  local window
  for _ in $(seq 600); do
    window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && { echo "$window"; return 0; }
    kill -0 "$orbek_pid" 2>/dev/null ||
      fail "orbek.exe ended before showing its window $1: $(cat stdout.txt stderr.txt)"
    sleep 0.1
  done
  fail "no window titled $1 within 60 s: $(cat stdout.txt stderr.txt)"
}

orbek_exe_expect_exit() {  # status, what
  local status
  for _ in $(seq 300); do
    kill -0 "$orbek_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$orbek_pid" 2>/dev/null && fail "orbek.exe still runs 30 s after $2"
  wait "$orbek_pid"
  status=$?
  [ "$status" -eq "$1" ] || fail "orbek.exe ended with status $status, not $1: $(cat stdout.txt)"
}

orbek_exe_escape() {
  # Held long enough for a frame's key poll to see it.
  xdotool keydown --window "$1" Escape
  sleep 0.5
  xdotool keyup --window "$1" Escape
  orbek_exe_expect_exit 0 Escape
}

geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                                /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Without a window manager the X window holds the menu bar and the client area.
wait_for_width() {
  for _ in $(seq 100); do
    read -r wx wy ww wh < <(geometry)
    [ "$ww" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the window is $ww pixels wide, not $1"
}
