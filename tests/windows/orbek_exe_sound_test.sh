#!/usr/bin/env bash
# orbek.exe's sound on a wave device under Wine (through wine_gui.sh with
# ALSA's null device), on the screen of DISPLAY (with_xvfb.sh):
#   orbek_exe_sound_test.sh WINE_GUI PREFIX ORBEK_EXE SOUND_TONE_PCE WORK_DIRECTORY
# "Enable &Sound" (Alt+O, S) switched on, off and on again while the
# cartridge plays its tone: no error box, nothing in "debug.txt", and Escape
# (not the cartridge, which plays for 30 s) ends the program with status 0
# (the stream closes with buffers queued and its worker waiting).
set -uo pipefail
orbek_test=orbek_exe_sound_test
. "$(dirname "${BASH_SOURCE[0]}")/orbek_exe_common.sh"

orbek_exe_setup SOUND_TONE_PCE xdotool "$@"
WINE_GUI_SOUND=null orbek_exe_start "$rom"
window=$(wait_for_window 'Orbek/Win32') || exit 1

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

kill -0 "$orbek_pid" 2>/dev/null || fail "orbek.exe ended before Escape: $(cat stdout.txt stderr.txt)"
orbek_exe_escape "$window"
[ -f ram.bin ] || fail "no ram.bin: the emulation did not end normally"
[ "$(od -An -tx1 -j1 -N1 ram.bin | tr -d ' ')" != 5a ] || fail "the cartridge stopped itself, not Escape"
[ ! -e debug.txt ] || fail "debug.txt: $(cat debug.txt)"
echo "orbek_exe_sound_test: sound on, off and on again, then Escape, as expected"
