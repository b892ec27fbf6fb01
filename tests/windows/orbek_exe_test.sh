#!/usr/bin/env bash
# orbek.exe end to end under Wine (through wine_gui.sh), on the screen of
# DISPLAY (with_xvfb.sh gives it one of its own):
#   orbek_exe_test.sh WINE_GUI PREFIX ORBEK_EXE RED_SCREEN_PCE WORK_DIRECTORY
# The red-screen cartridge shows its picture in a window titled "Orbek/Win32"
# below the menu bar; "&Double Size" (Alt+V, D) doubles the client area;
# "Enable &Sound" (Alt+O, S) finds no wave device, as wine_gui.sh runs Wine
# without its sound drivers; Escape ends the program with status 0, leaving
# the four dump files with the cartridge's bytes and "debug.txt" with exactly
# the one line for the missing wave device (DirectDraw is there).
set -uo pipefail
orbek_test=orbek_exe_test
. "$(dirname "${BASH_SOURCE[0]}")/orbek_exe_common.sh"

orbek_exe_setup RED_SCREEN_PCE "xdotool xwininfo import convert cmp" "$@"
orbek_exe_start "$rom"
window=$(wait_for_window 'Orbek/Win32') || exit 1
[ "$(xdotool getwindowname "$window")" = "Orbek/Win32" ] || fail "the window's title is not Orbek/Win32"

# Colour of a screen pixel as #RRGGBB.
pixel() {
  convert shot.png -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1
}
shoot() {
  sleep 1  # a few frames after the change
  import -window root shot.png || fail "no screenshot"
}
expect_pixel() {  # client x, client y, colour, what
  local got
  got=$(pixel $((wx + $1)) $((wy + menu + $2)))
  [ "$got" = "$3" ] || { cp shot.png "failed-$4.png"; fail "$4: pixel ($1,$2) of the client area is $got, not $3"; }
}

wait_for_width 320
menu=$((wh - 240))
[ "$menu" -ge 15 ] && [ "$menu" -le 40 ] || fail "no menu bar above the 320x240 client area (window $ww x $wh)"
shoot
bar=$(pixel $((wx + 300)) $((wy + menu / 2)))
case $bar in
  \#FF0000 | \#000000 | "") fail "the menu bar is not drawn (pixel $bar)" ;;
esac
# The picture is 256 pixels wide, centred in the 320-pixel bitmap.
expect_pixel 160 120 '#FF0000' picture
expect_pixel 40 230 '#FF0000' picture
expect_pixel 280 20 '#FF0000' picture
expect_pixel 10 120 '#000000' border
expect_pixel 310 120 '#000000' border

xdotool windowfocus --sync "$window"
xdotool key --window "$window" alt+v
sleep 0.5
xdotool key --window "$window" d
wait_for_width 640
[ "$wh" -eq $((480 + menu)) ] || fail "Double Size: the window is $ww x $wh, not 640 x $((480 + menu))"
shoot
expect_pixel 320 400 '#FF0000' double-picture
expect_pixel 80 470 '#FF0000' double-picture
expect_pixel 40 240 '#000000' double-border

xdotool key --window "$window" alt+o
sleep 0.5
xdotool key --window "$window" s
sleep 0.5

orbek_exe_escape "$window"

# The cartridge wrote $A5 to the first RAM byte, registers 5 (background on)
# and 11 (32 tiles wide), and nothing to VRAM; the backup RAM got its header.
{ printf '\xA5'; head -c 8191 /dev/zero; } >expected-ram.bin
head -c 65536 /dev/zero >expected-vram.bin
{ printf 'HUBM\x00\xA0\x10\x80'; head -c 8184 /dev/zero; } >expected-bram.bin
for r in $(seq 0 19); do
  case $r in 5) v=0080 ;; 11) v=001F ;; *) v=0000 ;; esac
  printf '%2i %s\r\n' "$r" "$v"
done >expected-vregs.bin
# "debug.txt" is opened in text mode: the C runtime ends its lines in CR LF.
printf 'no wave output devices are available\r\n' >expected-debug.txt
for file in ram.bin vram.bin bram.bin vregs.bin; do
  [ -f "$file" ] || fail "no $file"
  cmp "expected-$file" "$file" || fail "$file differs from expected-$file"
done
[ -f debug.txt ] || fail "no debug.txt"
cmp expected-debug.txt debug.txt || fail "debug.txt differs from expected-debug.txt: $(cat debug.txt)"
echo "orbek_exe_test: window, menu, picture, Double Size, sound log, Escape and dumps as expected"
