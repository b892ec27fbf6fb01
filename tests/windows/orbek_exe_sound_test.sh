#!/usr/bin/env bash
# orbek.exe's sound on a wave device under Wine (through wine_gui.sh with
# ALSA's null device), on the screen of DISPLAY (with_xvfb.sh):
#   orbek_exe_sound_test.sh WINE_GUI PREFIX ORBEK_EXE SOUND_TONE_PCE WORK_DIRECTORY
# "Enable &Sound" (Alt+O, S) switched on, off and on again while the
# cartridge plays its tone: no error box, nothing in "debug.txt", and Escape
# still ends the program with status 0 (the stream closes with buffers
# queued and its worker waiting).
set -uo pipefail

fail() {
  echo "orbek_exe_sound_test: $*" >&2
  exit 1
}

[ $# -eq 5 ] || fail "usage: orbek_exe_sound_test.sh WINE_GUI PREFIX ORBEK_EXE SOUND_TONE_PCE WORK_DIRECTORY"
wine_gui=$(realpath -m "$1") prefix=$(realpath -m "$2") exe=$(realpath -m "$3") rom=$(realpath -m "$4")
work=$(realpath -m "$5")
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY (run it through with_xvfb.sh)"
command -v xdotool >/dev/null 2>&1 || fail "xdotool is not installed (scripts/install-deps --windows installs it)"
[ -f "$exe" ] || fail "no program $exe"
[ -f "$rom" ] || fail "no cartridge $rom"

rm -rf "$work"
mkdir -p "$work" && cd "$work" || fail "cannot make $work"

# Should the test fail, the end of its screen ends the program too.
WINE_GUI_SOUND=null "$wine_gui" "$prefix" "$exe" "$rom" >stdout.txt 2>stderr.txt &
orbek_pid=$!

window=
for _ in $(seq 600); do
  window=$(xdotool search --name '^Orbek/Win32$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$orbek_pid" 2>/dev/null || fail "orbek.exe ended before showing its window: $(cat stderr.txt)"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled Orbek/Win32 within 60 s"

toggle_sound() {
  xdotool key --window "$window" alt+o
  sleep 0.5
  xdotool key --window "$window" s
  sleep 1.5
  if xdotool search --name 'waveOutErrorText' >/dev/null 2>&1; then
    fail "the sound stream showed an error box"
  fi
}
toggle_sound
toggle_sound
toggle_sound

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
[ -f ram.bin ] || fail "no ram.bin: the emulation did not end normally"
[ ! -e debug.txt ] || fail "debug.txt: $(cat debug.txt)"
echo "orbek_exe_sound_test: sound on, off and on again, then Escape, as expected"
