#!/usr/bin/env bash
# End to end: the session outlives every way the program can end without
# quitting in order. The real program under Xvfb with a virtual unit, run as
# an ordinary user with a scratch home. Each round checks that the start shows
# what the round before left (window position, the unit chosen and connected
# by itself, every value sent to it), changes all of that, and ends the
# program another way: its X connection killed, SIGHUP, kill -9 two seconds
# after the change, the X server killed. Last comes an orderly SIGTERM.
#   session_e2e.sh <program> <virtual unit library> <tq9-unit> <settings probe>
set -euo pipefail

program="$1" preload="$2" unit_tool="$3" probe="$4"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload
use_virtual_unit VU000001

# The virtual unit lives in the program, so each start has a fresh one at its
# defaults: whatever it holds after connecting came from the saved session.
round=0
start() {
    round=$(( round + 1 ))
    log="$work/run$round.log"
    open_editor "$log"
}

saved() { "$probe" "$settings" gain_lo_left device_name auto_connect; }

# What this round changes: the window's place, seen on disk while the program
# runs, then a knob on the unit's panel, which the way the round ends must
# save. Sets the expectations the next start and the file are checked against.
# (The move goes first: the X server tells the program of it in its own time,
# and a server killed meanwhile never does.)
change_session() {
    local device_value="$1" left="$2" top="$3"
    xdotool windowmove "$window" "$left" "$top"
    read -r expected_x expected_y _ _ < <(window_geometry "$window")
    position_on_disk() { saved | grep -q "^windowX=$expected_x windowY=$expected_y "; }
    eventually 3 position_on_disk || fail "round $round: the window's new place is not on disk while the program runs"
    unit turn gain_lo_left "$device_value" >/dev/null
    # Time for the turn to reach the screen from the unit.
    sleep 0.5
    expected_values="$(unit_values)"
    expected_mode="$(unit_mode)"
    # Device values 0 to 40 are -10 to +10 dB in steps of 0.5.
    expected_gain="$(awk -v v="$device_value" 'BEGIN { print (v - 20) / 2 }')"
}

# The file after the program ended: this round's position, value and unit.
check_file() {
    local how="$1" state
    state="$(saved)"
    echo "after $how: $state"
    grep -q "^windowX=$expected_x windowY=$expected_y root=Lyrasene params=35 device=1 " <<<"$state" \
        || fail "after $how: window position not saved as $expected_x,$expected_y"
    awk -v v="$(tr ' ' '\n' <<<"$state" | awk -F= '$1 == "gain_lo_left" { print $2 }')" -v e="$expected_gain" \
        'BEGIN { exit !(v != "" && v == e) }' || fail "after $how: gain_lo_left not saved as $expected_gain"
    grep -q " device_name=$unit_name auto_connect=on$" <<<"$state" || fail "after $how: the chosen unit not saved"
}

# The log of a program that ended on its own: no assertion, leak or crash.
check_log() {
    local how="$1"
    logs_are_clean "$log" || fail "after $how: $(head -c 2000 "$log")"
}

# A start shows the last session: in place, connected to the unit by itself,
# and the unit given the saved values and mode.
check_restored() {
    local how="$1"
    expect_equal "position after $how" "$x,$y" "$expected_x,$expected_y"
    values_restored() { [ "$(unit_values)" = "$expected_values" ] && [ "$(unit_mode)" = "$expected_mode" ]; }
    eventually 8 values_restored || fail "after $how: the unit got '$(unit_values)' mode $(unit_mode), expected '$expected_values' mode $expected_mode"
    echo "after $how: restored at $x,$y and reconnected with the saved values"
}

start_xvfb 1600x1100

# 1. A first start: choose the unit, turn Auto Connect on (settings menu:
# About, Auto Connect), and see both on disk without quitting.
start
unit_on_disk() { saved 2>/dev/null | grep -q " device_name=$unit_name "; }
choose_until unit_on_disk 560 17 Down Return || fail "the chosen unit is not on disk while the program runs"
auto_connect_on_disk() { saved 2>/dev/null | grep -q " auto_connect=on$"; }
choose_until auto_connect_on_disk 1033 643 Down Down Return || fail "Auto Connect is not on disk while the program runs"

# Its X connection killed half a second after the last change: it saves and ends.
change_session 30 123 145
xkill -id "$window" >/dev/null
wait_for_exit_code 20
expect_equal "exit code after the X connection was killed" "$exit_code" 1
check_log "the X connection was killed"
check_file "the X connection was killed"

# 2. SIGHUP, as when the terminal it was started from closes.
start
check_restored "the X connection was killed"
change_session 12 200 180
kill -HUP "$program_pid"
wait_for_exit_code 20
expect_equal "exit code after SIGHUP" "$exit_code" 0
check_log "SIGHUP"
check_file "SIGHUP"

# 3. kill -9 two seconds after a change: what was on disk by then.
start
check_restored "SIGHUP"
change_session 36 250 210
sleep 2
kill -KILL "$program_pid"
wait_for_exit_code 20
check_file "kill -9"

# 4. The X server itself gone.
start
check_restored "kill -9"
change_session 4 300 240
stop_xvfb
wait_for_exit_code 20
expect_equal "exit code after the X server ended" "$exit_code" 1
check_log "the X server ended"
check_file "the X server ended"

# 5. On a new X server it comes back as it was, and quits in order.
start_xvfb 1600x1100
start
check_restored "the X server ended"
kill -TERM "$program_pid"
wait_for_exit_code 20
expect_equal "exit code after SIGTERM" "$exit_code" 0
check_log "SIGTERM"
check_file "SIGTERM"

# 6. The chosen unit unplugged when the program quits stays the chosen one:
# the next start with it present connects it and gives it the saved values.
start
check_restored "SIGTERM"
expect_equal "unplugging the unit" "$(unit unplug VU000001)" "ok"
# The watcher's next look finds it gone and closes it.
sleep 2
kill -TERM "$program_pid"
wait_for_exit_code 20
expect_equal "exit code after quitting without the unit" "$exit_code" 0
check_log "quitting without the unit"
check_file "quitting without the unit"
start
check_restored "quitting without the unit"
kill -TERM "$program_pid"
wait_for_exit_code 20

echo "session end to end: passed"
