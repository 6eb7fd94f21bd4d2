#!/usr/bin/env bash
# End to end: the keyboard, undo and redo, the A/B compare and the tooltips of
# the real program under Xvfb with a virtual unit, checked on the unit itself.
# It runs as an ordinary user with a scratch home and data folder.
#   desk_e2e.sh <program> <virtual unit library> <tq9-unit> <settings probe>
set -euo pipefail

program="$1" preload="$2" unit_tool="$3" probe="$4"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload
use_virtual_unit VU000002

start_xvfb 1600x1000

open_editor "$work/program.log"

# Connected, in Dual Mono, so that both channels are the unit's own.
click_at 560 17
xdotool key Down Return
click_at 505 153
eventually 6 mode_is 0 || fail "the unit did not take Dual Mono: $(unit state | head -n 1)"
gain_lo="$(unit_value 3)"
gain_mid="$(unit_value 4)"
echo "connected in Dual Mono; low gain $gain_lo, mid gain $gain_mid on the unit"

# 1. A click gives the left low gain knob the focus; the arrow keys turn it by
# one step each, and undo and redo take the steps back and forth.
click_at 180 320
xdotool key Up Up
expect_unit 3 $(( gain_lo + 2 )) "two arrow presses"
xdotool key ctrl+z
expect_unit 3 $(( gain_lo + 1 )) "undo"
xdotool key ctrl+z
expect_unit 3 "$gain_lo" "a second undo"
xdotool key ctrl+shift+z
expect_unit 3 $(( gain_lo + 1 )) "redo"
xdotool key ctrl+y
expect_unit 3 $(( gain_lo + 2 )) "redo with Ctrl+Y"
echo "arrow keys, undo and redo reach the unit"

# 2. Tab moves on in reading order, to the mid gain knob beside it.
xdotool key Tab Up
expect_unit 4 $(( gain_mid + 1 )) "Tab, then an arrow"
echo "Tab moved to the next knob"

# 3. B holds the settings the program started with (Stereo, no gain); A
# comes back whole, and the switch is a step of the history.
click_at 47 17
eventually 6 mode_is 1 || fail "B did not bring Stereo to the unit: $(unit state | head -n 1)"
expect_unit 3 "$gain_lo" "B"
click_at 22 17
eventually 6 mode_is 0 || fail "A did not bring Dual Mono back: $(unit state | head -n 1)"
expect_unit 3 $(( gain_lo + 2 )) "A again"
expect_unit 4 $(( gain_mid + 1 )) "A again"
xdotool key ctrl+z
eventually 6 mode_is 1 || fail "undoing the switch to A: $(unit state | head -n 1)"
xdotool key ctrl+shift+z
eventually 6 mode_is 0 || fail "redoing the switch to A: $(unit state | head -n 1)"
expect_unit 3 $(( gain_lo + 2 )) "A after redo"
echo "A and B switch on the unit, undo and redo included"

# 4. Ctrl+S saves the focused channel; Page Down steps its presets.
click_at 180 320
xdotool key ctrl+s
enter_preset_name "desk"
saved() { [ -f "$preset_folder/desk.preset" ]; }
eventually 4 saved || fail "Ctrl+S saved no preset"
sleep 0.5
click_at 180 320
xdotool key Up Up Up
expect_unit 3 $(( gain_lo + 5 )) "three arrow presses"
xdotool key Next
expect_unit 3 $(( gain_lo + 2 )) "Page Down onto the saved preset"
echo "Ctrl+S saved the left channel, Page Down loaded it"

# 5. A mode button tells its name when the mouse rests on it. The tip opens
# below and right of the mouse, over the Mid Side button; that area is read
# before the mouse comes, since a loaded machine can show the tip before any
# later reading, and it leaves out the Stereo button, whose look follows the mouse.
tip_area=(582 150 60 40)
before="$(area_digest "${tip_area[@]}")"
xdotool mousemove $(( ox + 555 )) $(( oy + 153 ))
tooltip_shown() { [ "$(area_digest "${tip_area[@]}")" != "$before" ]; }
eventually 4 tooltip_shown || fail "no tooltip appeared over the Stereo button"
echo "a tooltip appeared over the Stereo button"

# 6. Ctrl+Q quits, saving the session.
click_at 180 320
xdotool key ctrl+q
wait_for_exit 10
saved_state="$("$probe" "$settings" gain_lo_left mode)"
echo "saved: $saved_state"
grep -q "mode=0" <<<"$saved_state" || fail "the session was not saved on Ctrl+Q: $saved_state"
expect_clean_logs "$work/program.log"
echo "desk end to end: all steps passed"
