#!/usr/bin/env bash
# End to end: a value typed into a knob's box in the real program under Xvfb
# lands on the step the knob shows for it, and the knob keeps the keyboard
# afterwards, checked on a virtual unit. It runs as an ordinary user with a
# scratch home and data folder.
#   typed_value_e2e.sh <program> <virtual unit library> <tq9-unit>
set -euo pipefail

program="$1" preload="$2" unit_tool="$3"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload
use_virtual_unit VU000003

start_xvfb 1600x1000

open_editor "$work/program.log"

# The left HI knob is the unit's control 2; 7765 Hz, shown as 7.8 kHz, is
# step 10 of its table and 8114 Hz step 11.
hi=2
click_at 560 17
xdotool key Down Return
connected() { [ -n "$(unit_value "$hi")" ]; }
eventually 6 connected || fail "the unit did not connect: $(unit state | head -n 1)"

# 1. The HI knob's value box, under the knob: "7.8k" and Return.
click_at 380 238
xdotool key ctrl+a
xdotool type --delay 20 "7.8k"
xdotool key Return
expect_unit "$hi" 10 "7.8k typed on HI"
echo "7.8k typed on HI reached the unit as 7765 Hz"

# 2. The knob kept the keyboard: an arrow key, without a click, moves it one step.
xdotool key Up
expect_unit "$hi" 11 "an arrow key after Return"
echo "an arrow key after Return moved HI one step"

# 3. Escape leaves the typed text and the knob keeps the keyboard as well.
click_at 380 238
xdotool key ctrl+a
xdotool type --delay 20 "20k"
xdotool key Escape
sleep 0.5
value_is "$hi" 11 || fail "Escape: control $hi is $(unit_value "$hi") on the unit, expected 11"
xdotool key Down
expect_unit "$hi" 10 "an arrow key after Escape"
echo "Escape kept the value and an arrow key moved HI one step"

kill -TERM "$program_pid"
wait_for_exit 20
expect_clean_logs "$work/program.log"
echo "typed value end to end: all steps passed"
