#!/usr/bin/env bash
# End to end: a value typed into a knob's box in the real program under Xvfb
# lands on the step the knob shows for it, and the knob keeps the keyboard
# afterwards, checked on a virtual unit. It runs as an ordinary user with a
# scratch home and data folder.
#   typed_value_e2e.sh <program> <virtual unit library> <tq9-unit>
set -euo pipefail

program="$1"
preload="$2"
unit_tool="$3"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../xvfb_helpers.sh"

scratch_session program preload
export TQ9_VIRTUAL_UNITS=VU000003
export TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock"
unit() { "$unit_tool" "$@"; }

start_xvfb 1600x1000

ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    exec_as_user env LD_PRELOAD="$preload" "$program" >"$work/program.log" 2>&1 &
program_pid=$!
window="$(wait_for_window "Vostrel TQ9 Control")"
read -r x y w h < <(window_geometry "$window")
border=$(( (w - 1110) / 2 ))
ox=$(( x + border ))
oy=$(( y + h - 660 - border ))

click_at() {
    xdotool mousemove $(( ox + $1 )) $(( oy + $2 )) click 1
    sleep 0.4
}

# The unit's device value of a control number: a frequency's is its table step.
unit_value() { unit state | awk -v n="$1" '/values/ { for (i = 1; i <= NF; ++i) if ($i == "values") { print $(i + 1 + n); exit } }'; }
value_is() { [ "$(unit_value "$1")" = "$2" ]; }
expect_unit() {
    eventually 4 value_is "$1" "$2" || fail "$3: control $1 is $(unit_value "$1") on the unit, expected $2"
}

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
grep -q "JUCE Assertion failure\|Leaked objects\|Sanitizer\|runtime error" "$work/program.log" && fail "$(cat "$work/program.log")"
echo "typed value end to end: all steps passed"
