#!/usr/bin/env bash
# Runs a libretro core in RetroArch itself, on an X server of its own: the
# core loads the cartridge, RetroArch shows FRAMES frames, takes a screenshot
# of what it shows and quits. Passes when RetroArch exits with status 0 and
# at least FRACTION of the screenshot is COLOUR.
#
#   retroarch_test.sh CORE CARTRIDGE COLOUR [FRACTION] [FRAMES]
#
# CORE is the path of a core, or the name of one (orbek_libretro) in the
# folder given by LIBRETRO_DIRECTORY, with its .info file in LIBRETRO_INFO
# when set. COLOUR is any ImageMagick colour ("#FF0000"). Set, CORE_OPTIONS
# holds the core's options as RetroArch keeps them ('key = "value"' lines),
# and SAVE_BYTES the size of the save file (.srm) RetroArch must write as it
# exits. RetroArch runs with a fresh configuration in a temporary folder
# (nothing of the user's is read or written), the null audio driver, the GL
# video driver (Mesa's software renderer under Xvfb) and its own D-Bus session.
set -uo pipefail

fail() { echo "retroarch_test: $*" >&2; exit 1; }

[ $# -ge 3 ] || { echo "usage: retroarch_test.sh CORE CARTRIDGE COLOUR [FRACTION] [FRAMES]" >&2; exit 2; }
core=$1 cartridge=$2 colour=$3 fraction=${4:-0.95} frames=${5:-120}

for tool in retroarch Xvfb dbus-run-session convert compare; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is not installed (scripts/install-deps installs retroarch, xvfb, dbus-bin and imagemagick)"
done
[ -f "$cartridge" ] || fail "no cartridge $cartridge"

work=$(mktemp -d) || exit 1
xvfb=
cleanup() {
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: the server stays up between the clients RetroArch opens and closes.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# RetroArch writes its cache beside the .info files: they are copied.
mkdir -p "$work/home" "$work/info" "$work/saves" "$work/states" "$work/system"
info_path=$work/info
if [ -n "${LIBRETRO_INFO:-}" ]; then
  cp "$LIBRETRO_INFO"/*.info "$work/info/" 2>/dev/null || fail "no .info file in $LIBRETRO_INFO"
fi
cat >"$work/retroarch.cfg" <<EOF
audio_driver = "null"
video_driver = "gl"
video_threaded = "false"
video_fullscreen = "false"
input_driver = "x"
input_joypad_driver = "null"
menu_driver = "rgui"
menu_enable_widgets = "false"
menu_show_load_content_animation = "false"
video_font_enable = "false"
config_save_on_exit = "false"
libretro_directory = "${LIBRETRO_DIRECTORY:-$work}"
libretro_info_path = "$info_path"
savefile_directory = "$work/saves"
savestate_directory = "$work/states"
system_directory = "$work/system"
screenshot_directory = "$work"
global_core_options = "true"
core_options_path = "$work/core-options.cfg"
EOF
printf '%s\n' "${CORE_OPTIONS:-}" >"$work/core-options.cfg"

shot=$work/screenshot.png
DISPLAY=":$(head -n1 "$work/display")" HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
  XDG_RUNTIME_DIR=$work/home timeout 120 dbus-run-session -- \
  retroarch --verbose --config="$work/retroarch.cfg" -L "$core" "$cartridge" \
  --max-frames="$frames" --max-frames-ss --max-frames-ss-path="$shot" >"$work/retroarch.log" 2>&1
status=$?
show_log() { echo "--- RetroArch's log:" >&2; tail -n 40 "$work/retroarch.log" >&2; }
if [ "$status" -ne 0 ]; then
  show_log
  fail "RetroArch exited with status $status"
fi
[ -s "$shot" ] || { show_log; fail "RetroArch took no screenshot"; }
if [ -n "${SAVE_BYTES:-}" ]; then
  save=$work/saves/$(basename "${cartridge%.*}").srm
  [ -f "$save" ] || { show_log; fail "RetroArch wrote no save file $(basename "$save")"; }
  [ "$(stat -c %s "$save")" -eq "$SAVE_BYTES" ] ||
    fail "the save file has $(stat -c %s "$save") bytes, not $SAVE_BYTES"
fi

size=$(convert "$shot" -format '%wx%h' info:) || fail "cannot read the screenshot"
convert -size "$size" "xc:$colour" "$work/solid.png" || fail "not a colour: $colour"
# compare prints the number of pixels that differ, and exits 1 when some do.
differ=$(compare -metric AE "$shot" "$work/solid.png" null: 2>&1)
[[ $differ =~ ^[0-9]+$ ]] || fail "cannot compare the screenshot: $differ"
share=$(awk -v d="$differ" -v s="$size" 'BEGIN { split(s, wh, "x"); printf "%.4f", 1 - d / (wh[1] * wh[2]) }')
echo "retroarch_test: screenshot $size, $share of it $colour (needs $fraction)"
awk -v share="$share" -v need="$fraction" 'BEGIN { exit !(share >= need) }' ||
  { show_log; fail "the screenshot is not the cartridge's picture: only $share of it is $colour"; }
