#!/usr/bin/env bash
# orbek.exe on runs that fail, under Wine (through wine_gui.sh), on the screen
# of DISPLAY (with_xvfb.sh gives it one of its own):
#   orbek_exe_failure_test.sh WINE_GUI PREFIX ORBEK_EXE HW_IO_MIRRORS_PCE WORK_DIRECTORY
# A missing cartridge: a box says why, and its OK ends the program with
# status 3. A program that stops on an I/O access only the chip answers: the
# box asks whether to restart it in Hardware Mode; No ends with status 5, Yes
# runs it again under -hw, and Ctrl+O then opens another cartridge through
# the open-file dialog (red_screen.pce beside the first): Escape ends with 0.
set -uo pipefail
orbek_test=orbek_exe_failure_test
. "$(dirname "${BASH_SOURCE[0]}")/orbek_exe_common.sh"

orbek_exe_setup HW_IO_MIRRORS_PCE "xdotool xwininfo" "$@"
red="$(dirname "$rom")/red_screen.pce"
[ -f "$red" ] || fail "no $red"

# The program's box: a window titled as the main one but not 320 wide.
wait_for_box() {
  local id
  for _ in $(seq 600); do
    for id in $(xdotool search --onlyvisible --name '^Orbek/Win32$' 2>/dev/null); do
      xwininfo -id "$id" | grep -q 'Width: 320$' || { echo "$id"; return 0; }
    done
    kill -0 "$orbek_pid" 2>/dev/null || fail "orbek.exe ended without a box: $(cat stdout.txt stderr.txt)"
    sleep 0.1
  done
  fail "no box within 60 s: $(cat stdout.txt stderr.txt)"
}
answer() {  # box, key
  xdotool windowfocus --sync "$1"
  xdotool key --window "$1" "$2"
}
expect_exit() {  # status
  orbek_exe_expect_exit "$1" "the box"
}

orbek_exe_start missing.pce
answer "$(wait_for_box)" Return
expect_exit 3

orbek_exe_start "$rom"
answer "$(wait_for_box)" n
expect_exit 5
grep -q 'IOW-error at 0200' stdout.txt || fail "no stop line: $(cat stdout.txt)"

orbek_exe_start "$rom"
answer "$(wait_for_box)" y
window=$(wait_for_window 'Orbek/Win32') || exit 1
sleep 2
xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+o
dialog=$(wait_for_window Open) || exit 1
sleep 0.5
xdotool windowfocus --sync "$dialog"
xdotool type "Z:${red//\//\\}"
xdotool key Return
for _ in $(seq 300); do
  grep -q 'opening .*red_screen' stdout.txt && break
  sleep 0.1
done
sleep 1
orbek_exe_escape "$window"
grep -q 'opening .*red_screen' stdout.txt || fail "Ctrl+O did not open red_screen.pce: $(cat stdout.txt)"
echo "orbek_exe_failure_test: the boxes, their statuses, Hardware Mode and Ctrl+O"
