#!/usr/bin/env bash
# End to end: the real program under Xvfb with a virtual unit preloaded, as
# ./scripts/run --virtual-unit starts it, driven with the mouse and keyboard.
# It runs as an ordinary user with a scratch home and data folder.
#   editor_e2e.sh <program> <virtual unit library> <tq9-unit> <settings probe>
set -euo pipefail

program="$1" preload="$2" unit_tool="$3" probe="$4"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload
preset_name="e2e-$$-$RANDOM"
use_virtual_unit VU000001

start_xvfb 2400x1400

open_editor "$work/program.log"
echo "editor at $ox,$oy"

# Width of what is drawn in an editor area (x y w h), background trimmed off.
drawn_width() { editor_area "$@" -fuzz 6% -trim -format '%w' info:; }

# The brightest grey level, 0 to 255, in an editor area.
brightest() { editor_area "$@" -colorspace Gray -format '%[fx:int(255*maxima)]' info:; }

status_width() { drawn_width 2 627 800 30; }
disconnected_width="$(status_width)"
echo "status line 'Disconnected': $disconnected_width px wide"

# 1. Choosing the unit in the device box connects: version and state requests,
# the mode, and the left channel (Stereo) a bulk pause apart.
unit clear >/dev/null
click_at 560 17
xdotool key Down Return
connected() { received | grep -qx "255 238" && received | grep -qx "255 255" && [ "$(received | awk '$1 < 17' | wc -l)" -ge 17 ]; }
eventually 5 connected || fail "connection sequence: $(received | tr '\n' ';')"
received | grep -qx "35 40" || fail "the mode was not sent on connecting"
status_is_connected() { [ "$(status_width)" -gt $(( disconnected_width + 80 )) ]; }
eventually 4 status_is_connected || fail "status line does not show the firmware version"
echo "connected: $(received | wc -l) reports"

# 2. A knob turned on the unit moves on screen, and nothing is echoed back.
knob_before="$(area_digest 130 283 100 100)"
unit clear >/dev/null
unit turn gain_lo_left 30 >/dev/null
knob_moved() { [ "$(area_digest 130 283 100 100)" != "$knob_before" ]; }
eventually 3 knob_moved || fail "the low gain knob did not follow the unit"
sleep 2.5
echoed="$(received | awk '$1 < 37' | wc -l)"
[ "$echoed" -eq 0 ] || fail "$echoed reports echoed back: $(received | tr '\n' ';')"
echo "front panel change shown, nothing echoed"

# 3. Dragging a knob on screen reaches the unit.
unit clear >/dev/null
xdotool mousemove $(( ox + 280 )) $(( oy + 320 )) mousedown 1
for step in $(seq 1 12); do
    xdotool mousemove $(( ox + 280 )) $(( oy + 320 - step * 6 ))
    sleep 0.03
done
xdotool mouseup 1
drag_reached() { [ "$(received | awk '$1 < 17' | wc -l)" -ge 1 ]; }
eventually 3 drag_reached || fail "dragging the mid gain knob sent nothing"
echo "drag sent: $(received | awk '$1 < 17' | tail -n 1)"

# 4. The mode buttons.
for m in "mid_side 605 36 2" "dual_mono 505 34 0"; do
    read -r name bx control mode <<<"$m"
    unit clear >/dev/null
    click_at "$bx" 153
    mode_sent() { received | grep -qx "$control 40"; }
    eventually 3 mode_sent || fail "$name button: $(received | tr '\n' ';')"
    unit state | grep -q " mode $mode " || fail "$name button: unit state $(unit state | head -n 1)"
done
echo "mode buttons reach the unit"

# 5. Unplugging shows "Disconnected" and a darker device box; replugging
# reconnects and sends everything (both channels in Dual Mono).
unit unplug >/dev/null
status_is_disconnected() { [ "$(status_width)" -le $(( disconnected_width + 4 )) ]; }
eventually 5 status_is_disconnected || fail "status line after unplugging"
box_darker() { [ "$(brightest 485 8 150 19)" -le 170 ]; }
eventually 3 box_darker || fail "device box text is not darker after unplugging: $(brightest 485 8 150 19)"
unit clear >/dev/null
unit plug >/dev/null
reconnected() { received | grep -qx "255 238" && [ "$(received | awk '$1 < 34' | wc -l)" -ge 34 ]; }
eventually 8 reconnected || fail "replugging: $(received | tr '\n' ';')"
eventually 4 status_is_connected || fail "status line after replugging"
box_white() { [ "$(brightest 485 8 150 19)" -ge 240 ]; }
eventually 3 box_white || fail "device box text after replugging"
echo "unplug and replug followed"

# 6. A preset saved on the left through the dialog lands in the user's own
# folder and loads into the right.
save_through_dialog() {
    click_at 422 17
    # The dialog's folder and extension are ignored: only the name counts.
    enter_preset_name "$1"
}
unit turn gain_hi_left 33 >/dev/null
sleep 0.5
save_through_dialog "$preset_name.xyz"
saved() { [ -f "$preset_folder/$preset_name.preset" ]; }
eventually 3 saved || fail "no preset file $preset_folder/$preset_name.preset"
owner="$(stat -c %u "$preset_folder/$preset_name.preset")"
if running_as_root; then expect_equal "preset file owner" "$owner" "$test_user_id"; fi

index="$("$probe" --presets "$preset_folder" | grep -nx "$preset_name" | cut -d: -f1)"
unit clear >/dev/null
click_at $(( 550 + 285 )) 17
for _ in $(seq 1 "$index"); do xdotool key Down; done
xdotool key Return
right_sent() { [ "$(received | awk '$1 >= 17 && $1 < 34' | wc -l)" -ge 17 ]; }
eventually 3 right_sent || fail "the loaded preset did not reach the unit: $(received | tr '\n' ';')"
echo "preset $preset_name saved on the left in $preset_folder and loaded into the right"

# A folder the user cannot write: the save is refused on screen, and nothing
# in the folder changes.
chmod 555 "$preset_folder"
before="$(ls -A "$preset_folder" | md5sum)"
save_through_dialog "refused-$preset_name"
answer_window "Preset not saved" Return refusal
expect_equal "preset folder after a refused save" "$(ls -A "$preset_folder" | md5sum)" "$before"
chmod 755 "$preset_folder"
echo "a save into a folder that cannot be written is refused on screen"

# A name taken, typed in another case: the window asks first. Escape (Cancel)
# keeps the old file; Return (Replace) moves it to the trash and the preset
# takes the name as typed.
taken="$(tr '[:lower:]' '[:upper:]' <<<"$preset_name")"
old="$(md5sum <"$preset_folder/$preset_name.preset")"
before="$(ls -A "$preset_folder" | md5sum)"
save_through_dialog "$taken"
answer_window "Preset already exists" Escape question
expect_equal "preset folder after Cancel" "$(ls -A "$preset_folder" | md5sum)" "$before"
expect_equal "preset after Cancel" "$(md5sum <"$preset_folder/$preset_name.preset")" "$old"
save_through_dialog "$taken"
wait_for_window "Preset already exists" >/dev/null
xdotool key Return
replaced() { [ -f "$preset_folder/$taken.preset" ] && [ ! -e "$preset_folder/$preset_name.preset" ]; }
eventually 3 replaced || fail "Replace left $(ls -A "$preset_folder" | tr '\n' ' ')"
expect_equal "replaced preset in the trash" "$(md5sum <"$XDG_DATA_HOME/Trash/files/$preset_name.preset")" "$old"
eventually 3 window_gone "Preset already exists" || fail "the question stays on screen after Return"
echo "saving over a preset asks, and Replace moves the old one to the trash"

# A preset that cannot be read: stepping onto it on the right says so on
# screen, and passes over it.
printf 'just some words' >"$preset_folder/$preset_name-broken.preset"
click_at $(( 550 + 397 )) 17
answer_window "Preset not loaded" Return report
rm "$preset_folder/$preset_name-broken.preset"
echo "an unreadable preset is reported on screen"

# 7. 150 % makes the window half as large again.
# The list opens late in a sanitised build: keys before it would move nothing.
click_at $(( 1110 - 35 )) 642
sleep 1
xdotool key --delay 100 Down Down Down Down Down Return
sleep 1
read -r x2 y2 w2 h2 < <(window_geometry "$window")
echo "at 150 %: ${w2}x${h2}"
expect_near "width at 150 %" "$w2" $(( w * 3 / 2 )) 6
expect_near "height at 150 %" "$h2" $(( h * 3 / 2 )) 6

# 8. Quitting saves what the unit and the screen agreed on.
kill -TERM "$program_pid"
wait_for_exit 20
saved_state="$("$probe" "$settings" gain_lo_left gain_hi_right mode)"
echo "saved: $saved_state"
value_of() { tr ' ' '\n' <<<"$saved_state" | awk -F= -v id="$1" '$1 == id { print $2 }'; }
awk -v v="$(value_of gain_lo_left)" 'BEGIN { exit !(v == 5) }' || fail "gain_lo_left saved as $(value_of gain_lo_left)"
awk -v v="$(value_of mode)" 'BEGIN { exit !(v == 0) }' || fail "mode saved as $(value_of mode)"
awk -v v="$(value_of gain_hi_right)" 'BEGIN { exit !(v == 6.5) }' || fail "gain_hi_right saved as $(value_of gain_hi_right)"
expect_clean_logs "$work/program.log"
echo "editor end to end: all steps passed"
