#!/usr/bin/env bash
# orbek.exe started without a cartridge, under Wine (through wine_gui.sh), on
# the screen of DISPLAY (with_xvfb.sh gives it one of its own):
#   orbek_exe_dialog_test.sh WINE_GUI PREFIX ORBEK_EXE RED_SCREEN_PCE WORK_DIRECTORY
# The open-file dialog comes up; the path of "picked", typed without its
# extension, opens "picked.pce" (the default extension), whose program runs: after Escape its
# first RAM byte, $A5, is in "ram.bin". No "cart.pce" exists, so the default
# cartridge could not have given it.
set -uo pipefail

fail() {
  echo "orbek_exe_dialog_test: $*" >&2
  exit 1
}

[ $# -eq 5 ] || fail "usage: orbek_exe_dialog_test.sh WINE_GUI PREFIX ORBEK_EXE RED_SCREEN_PCE WORK_DIRECTORY"
wine_gui=$(realpath -m "$1") prefix=$(realpath -m "$2") exe=$(realpath -m "$3") rom=$(realpath -m "$4")
work=$(realpath -m "$5")
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY (run it through with_xvfb.sh)"
command -v xdotool >/dev/null 2>&1 || fail "xdotool is not installed (scripts/install-deps --windows installs it)"
[ -f "$exe" ] || fail "no program $exe"
[ -f "$rom" ] || fail "no cartridge $rom"

rm -rf "$work"
mkdir -p "$work" && cd "$work" || fail "cannot make $work"
cp "$rom" picked.pce || fail "cannot copy $rom"

# Should the test fail, the end of its screen ends the program too.
"$wine_gui" "$prefix" "$exe" >stdout.txt 2>stderr.txt &
orbek_pid=$!

find_window() {  # title
  local window
  for _ in $(seq 600); do
    window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && { echo "$window"; return 0; }
    kill -0 "$orbek_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

dialog=$(find_window Open) || fail "no open-file dialog: $(cat stdout.txt stderr.txt)"
sleep 0.5
# The dialog starts in the folder it last showed: the whole path is typed
# (Wine's drive Z: is the root of the file system), to the focused dialog so
# that shifted characters arrive.
xdotool windowfocus --sync "$dialog"
xdotool type "Z:${work//\//\\}\\picked"
xdotool key Return
window=$(find_window 'Orbek/Win32') || fail "no main window: $(cat stdout.txt)"
# The main window is there before the dialog: Escape waits for the cartridge.
for _ in $(seq 300); do
  grep -q 'reading' stdout.txt && break
  sleep 0.1
done
grep -q 'reading' stdout.txt || fail "no cartridge loaded after the dialog: $(cat stdout.txt)"
sleep 1
xdotool keydown --window "$window" Escape
sleep 0.5
xdotool keyup --window "$window" Escape
for _ in $(seq 300); do
  kill -0 "$orbek_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$orbek_pid" 2>/dev/null && fail "orbek.exe still runs 30 s after Escape"
wait "$orbek_pid"
status=$?
[ "$status" -eq 0 ] || fail "orbek.exe ended with status $status"

grep -q 'picked\.pce' stdout.txt || fail "the cartridge opened was not picked.pce: $(cat stdout.txt)"
[ -f ram.bin ] || fail "no ram.bin"
first=$(od -A n -t x1 -N 1 ram.bin | tr -d ' ')
[ "$first" = a5 ] || fail "the first RAM byte is $first, not a5: picked.pce did not run"
echo "orbek_exe_dialog_test: the dialog's file, with its default extension, ran"
