#!/usr/bin/env bash
# orbek.exe under -hw shows the chip's picture at the television's 4:3 shape
# whatever its width (through wine_gui.sh, on the screen of DISPLAY):
#   orbek_exe_hw_shape_test.sh WINE_GUI PREFIX ORBEK_EXE HW_VIDEO_WIDTHS_PCE WORK_DIRECTORY
# The widths cartridge, set to 512 pixels at 10.74 MHz (its settings block at
# offset 3: dot clock 2, HSR $0C02, HDR $043F), alternates green and red
# tiles across its window; the 64 tiles fill the 320x240 client area, and
# Double Size's 640x480 one.
set -uo pipefail
orbek_test=orbek_exe_hw_shape_test
. "$(dirname "${BASH_SOURCE[0]}")/orbek_exe_common.sh"

orbek_exe_setup HW_VIDEO_WIDTHS_PCE "xdotool xwininfo import convert" "$@"
cp "$rom" widths.pce && printf '\x02\x02\x0C\x3F\x04' | dd of=widths.pce bs=1 seek=3 conv=notrunc status=none ||
  fail "cannot write the 512-pixel cartridge"
orbek_exe_start widths.pce -hw
window=$(wait_for_window 'Orbek/Win32') || exit 1

# Colour changes along client row $2 over $1 columns from the left: one fewer than the tiles shown.
changes() {
  sleep 1  # a few frames after the change
  import -window root shot.png || fail "no screenshot"
  convert shot.png -crop "${1}x1+$wx+$((wy + menu + $2))" +repage -depth 8 txt:- |
    grep -o '#[0-9A-F]\{6\}' | awk 'NR > 1 && $0 != last {n++} {last = $0} END {print n + 0}'
}

wait_for_width 320
menu=$((wh - 240))
[ "$menu" -ge 15 ] && [ "$menu" -le 40 ] || fail "no menu bar above the 320x240 client area (window $ww x $wh)"
n=$(changes 320 120)
[ "$n" -eq 63 ] || { cp shot.png failed-normal.png; fail "Normal Size: $n colour changes along a row, not 63"; }

xdotool windowfocus --sync "$window"
xdotool key --window "$window" alt+v
sleep 0.5
xdotool key --window "$window" d
wait_for_width 640
n=$(changes 640 240)
[ "$n" -eq 63 ] || { cp shot.png failed-double.png; fail "Double Size: $n colour changes along a row, not 63"; }

orbek_exe_escape "$window"
echo "orbek_exe_hw_shape_test: the 512-pixel picture fills the 4:3 client area at both sizes"
