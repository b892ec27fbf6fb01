#!/usr/bin/env bash
# orbek.exe started without a cartridge, under Wine (through wine_gui.sh), on
# the screen of DISPLAY (with_xvfb.sh gives it one of its own):
#   orbek_exe_dialog_test.sh WINE_GUI PREFIX ORBEK_EXE RED_SCREEN_PCE WORK_DIRECTORY
# The open-file dialog comes up; the path of "picked", typed without its
# extension, opens "picked.pce" (the default extension), whose program runs: after Escape its
# first RAM byte, $A5, is in "ram.bin". No "cart.pce" exists, so the default
# cartridge could not have given it.
set -uo pipefail
orbek_test=orbek_exe_dialog_test
. "$(dirname "${BASH_SOURCE[0]}")/orbek_exe_common.sh"

orbek_exe_setup RED_SCREEN_PCE xdotool "$@"
cp "$rom" picked.pce || fail "cannot copy $rom"

orbek_exe_start
dialog=$(wait_for_window Open) || exit 1
sleep 0.5
# The dialog starts in the folder it last showed, and the working directory
# follows the folder it shows when a file is chosen: it is taken to this
# folder first (Wine's drive Z: is the root of the file system), then the
# name is typed, each to the focused dialog so that shifted characters arrive.
xdotool windowfocus --sync "$dialog"
xdotool type "Z:${work//\//\\}"
xdotool key Return
sleep 0.5
xdotool type "picked"
xdotool key Return
window=$(wait_for_window 'Orbek/Win32') || exit 1
# The main window is there before the dialog: Escape waits for the cartridge.
for _ in $(seq 300); do
  grep -q 'reading' stdout.txt && break
  sleep 0.1
done
grep -q 'reading' stdout.txt || fail "no cartridge loaded after the dialog: $(cat stdout.txt)"
sleep 1
orbek_exe_escape "$window"

grep -q 'picked\.pce' stdout.txt || fail "the cartridge opened was not picked.pce: $(cat stdout.txt)"
[ -f ram.bin ] || fail "no ram.bin"
first=$(od -A n -t x1 -N 1 ram.bin | tr -d ' ')
[ "$first" = a5 ] || fail "the first RAM byte is $first, not a5: picked.pce did not run"
echo "orbek_exe_dialog_test: the dialog's file, with its default extension, ran"
