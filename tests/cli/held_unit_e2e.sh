#!/usr/bin/env bash
# End to end: a command while the program's window holds the unit. The real
# program under Xvfb with a virtual unit, run as an ordinary user with a
# scratch home and runtime folder; the command is a second process that finds
# the window's socket and has the window carry it out. The window's unit takes
# the change, the window's saved settings show it after it quits, and its
# socket goes with it.
#   held_unit_e2e.sh <program> <virtual unit library> <tq9-unit> <settings probe>
set -euo pipefail

program="$1" preload="$2" unit_tool="$3" probe="$4"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload
# The window's own virtual unit, read through its control socket.
use_virtual_unit VU000001
socket="$XDG_RUNTIME_DIR/vostrel-tq9-VU000001.sock"
name="$(basename "$program")"

# cli ARGUMENTS...: a command in a process of its own, without a display, with
# a virtual unit of its own by the same serial.
cli() { run_command TQ9_VIRTUAL_UNIT_SOCKET="$work/cli-unit.sock" "$program" "$@"; }

start_xvfb 1600x1100
open_editor "$work/window.log"

# The unit chosen in the device box; the window then listens for its commands.
# Another try only for a click the box missed: a box already showing the unit
# would go on to "None" (the list wraps), so the first choice gets its time.
for _ in 1 2 3; do
    click_at 560 17
    xdotool key Down Return
    if eventually 10 test -S "$socket"; then break; fi
    xdotool key Escape
done
[ -S "$socket" ] || fail "the window holding the unit made no socket: $(ls -la "$XDG_RUNTIME_DIR")"
expect_equal "the socket's mode" "$(stat -c %a "$socket")" 600

before_mode="$(unit_mode)"
cli set gain_lo_left=-3.5 "mode=Mid Side"
[ "$status" -eq 0 ] || fail "set: exit code $status; stderr: $(cat "$work/err")"
cli get gain_lo_left mode
[ "$status" -eq 0 ] || fail "get: exit code $status; stderr: $(cat "$work/err")"
expect_equal "the window's values" "$(cat "$work/out")" "$(printf 'gain_lo_left=-3.5 dB\nmode=Mid Side')"

# The window's unit took them: the mode, and -3.5 dB as device value 13.
window_mode="$(unit_mode)"
echo "the window's unit: mode $window_mode; $(unit_values)"
[ "$window_mode" != "$before_mode" ] || fail "the window's unit kept its mode $window_mode"
expect_equal "the window's unit's gain_lo_left" "$(unit_value 3)" 13

# A bad value is refused by the window, with its reason on stderr.
cli set gain_lo_left=99
expect_equal "a bad value's exit code" "$status" 1
grep -q "^$name: .*gain_lo_left" "$work/err" || fail "a bad value: $(cat "$work/err")"

# Commands that come at once are each carried out by the window: none finds
# the socket busy and opens a unit of its own instead.
settings_at_once=(gain_mid_left=1 gain_hi_left=2 gain_lo_right=3 gain_hi_right=4
    lo_switch_left=off mid_switch_left=off hi_switch_left=off
    lo_switch_right=off mid_switch_right=off hi_switch_right=off in_button_right=off ins_button_left=on)
for i in "${!settings_at_once[@]}"; do
    command_as_user TQ9_VIRTUAL_UNIT_SOCKET="$work/cli-unit-$i.sock" "$program" set "${settings_at_once[$i]}" \
        >"$work/at-once-$i.out" 2>"$work/at-once-$i.err" &
    pids[$i]=$!
done
for i in "${!settings_at_once[@]}"; do
    wait "${pids[$i]}" || fail "${settings_at_once[$i]} at once: exit code $?; stderr: $(cat "$work/at-once-$i.err")"
done
cli get gain_mid_left gain_hi_left gain_lo_right gain_hi_right lo_switch_left mid_switch_left hi_switch_left \
    lo_switch_right mid_switch_right hi_switch_right in_button_right ins_button_left
expect_equal "the values set at once" "$(cat "$work/out")" "$(printf '%s\n' gain_mid_left="1.0 dB" gain_hi_left="2.0 dB" \
    gain_lo_right="3.0 dB" gain_hi_right="4.0 dB" lo_switch_left=off mid_switch_left=off hi_switch_left=off \
    lo_switch_right=off mid_switch_right=off hi_switch_right=off in_button_right=off ins_button_left=on)"

# A state document from a pipe reaches the window as its text: the window
# never opens a path a command names, so it neither waits on its own stdin
# nor hangs on a fifo, and answers the next command at once.
cli dump
[ "$status" -eq 0 ] || fail "dump: exit code $status; stderr: $(cat "$work/err")"
state_with() { sed "s/\(id=\"gain_mid_right\" value=\"\)[^\"]*\"/\1$1\"/" "$work/out.dump"; }
cp "$work/out" "$work/out.dump"
cli apply /dev/stdin < <(state_with 2.5)
[ "$status" -eq 0 ] || fail "apply /dev/stdin: exit code $status; stderr: $(cat "$work/err")"
cli get gain_mid_right
expect_equal "the value applied from /dev/stdin" "$(cat "$work/out")" "gain_mid_right=2.5 dB"
cli apply - < <(state_with 1.5)
[ "$status" -eq 0 ] || fail "apply -: exit code $status; stderr: $(cat "$work/err")"
cli get gain_mid_right
expect_equal "the value applied from -" "$(cat "$work/out")" "gain_mid_right=1.5 dB"

mkfifo "$work/fifo"
chmod 666 "$work/fifo"
cli apply "$work/fifo"
expect_equal "a fifo's exit code" "$status" 1
grep -q "^$name: .*fifo is not a regular file" "$work/err" || fail "a fifo: $(cat "$work/err")"
cli get gain_mid_right
[ "$status" -eq 0 ] || fail "get after a fifo: exit code $status; stderr: $(cat "$work/err")"

kill -TERM "$program_pid"
wait_for_exit 20
saved="$("$probe" "$settings" gain_lo_left)"
grep -q "gain_lo_left=-3.5" <<<"$saved" || fail "the window saved '$saved'"
[ ! -e "$socket" ] || fail "the socket outlived the window"

# Nothing written but the window's settings and logs (the runtime folder holds the desktop's own files).
unexpected="$(find "$HOME" "$XDG_DATA_HOME" -type f ! -path "$HOME/.config/Vostrel TQ9 Control/*" \
    ! -path "$HOME/.config/logs/*" ! -path "$XDG_DATA_HOME/Tamberlyn_Audio/*" | head -n 5)"
[ -z "$unexpected" ] || fail "files written: $unexpected"

echo "a command through the window: passed"
