#!/usr/bin/env bash
# End to end: the program's demo. The real program under Xvfb, run as an
# ordinary user with a scratch home and runtime folder, started with --demo;
# demo-panel turns a knob and presses a mode button on the demo's unit, and
# the session the window saves on quitting holds them. The build's virtual
# unit is preloaded in place of the system's HID library with a unit of its
# own: the demo must never call it (it would open its socket on the first
# call), nor show its unit.
#   demo_e2e.sh <program> <virtual unit library> <tq9-unit> <settings probe>
set -euo pipefail

program="$1" preload="$2" unit_tool="$3" probe="$4"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload unit_tool
settings="$HOME/.config/Vostrel TQ9 Control Demo/Vostrel TQ9 Control Demo.settings"
socket="$XDG_RUNTIME_DIR/vostrel-tq9-control-demo.sock"

# as_user COMMAND...: runs it as the program's user, its exit status kept.
as_user() { ( exec_as_user "$@" ); }

# demo-panel without a demo: no XDG_RUNTIME_DIR, then nothing listening.
status=0; as_user env -u XDG_RUNTIME_DIR "$program" demo-panel gain_lo_left=1 2>"$work/err" || status=$?
expect_equal "demo-panel without XDG_RUNTIME_DIR" "$status" 1
grep -q "XDG_RUNTIME_DIR" "$work/err" || fail "demo-panel without XDG_RUNTIME_DIR said: $(cat "$work/err")"
status=0; as_user "$program" demo-panel gain_lo_left=1 2>"$work/err" || status=$?
expect_equal "demo-panel without a demo" "$status" 1
grep -q "no demo is running" "$work/err" || fail "demo-panel without a demo said: $(cat "$work/err")"

# cli ARGUMENTS...: a command as a user types it, by bare name, with no
# display; the build's virtual unit stands in for USB with no unit of its own.
cli() {
    run_command PATH="$(dirname "$program"):$PATH" TQ9_VIRTUAL_UNITS=, TQ9_VIRTUAL_UNIT_SOCKET="$work/cli.sock" \
        "$(basename "$program")" "$@"
}

# Without a demo, commands find nothing, at once.
cli list
expect_equal "list without a demo" "$status:$(cat "$work/out")" "0:"
cli get
expect_equal "get without a demo" "$status:$(program_stderr "$work/err")" \
    "1:$(basename "$program"): no unit found; connect one, or try the demo: vostrel-tq9-control --demo"

start_xvfb 1600x1100
log="$work/demo.log"
start_program_as_user "$log" TQ9_VIRTUAL_UNITS=SYSTEM01 TQ9_VIRTUAL_UNIT_SOCKET="$work/system.sock" "$program" --demo
wait_for_window "$title - Demo" >/dev/null

[ -S "$socket" ] || fail "the demo's socket is not at $socket"
expect_equal "the socket's mode" "$(stat -c %a "$socket")" 600
expect_equal "the socket's owner" "$(stat -c %u "$socket")" "$(as_user id -u)"

# The demo connects its unit by itself: the unit gets the window's values.
# tq9-unit finds the demo's socket without being told.
connected() { as_user env -u TQ9_VIRTUAL_UNIT_SOCKET "$unit_tool" record 2>/dev/null | grep -q " 2 "; }
eventually 10 connected || fail "the demo's unit got nothing from the window: $(head -c 2000 "$log")"
sleep 1

# Commands from another terminal reach the demo's unit through its window, as any held unit's.
cli list
expect_equal "list with a demo" "$status:$(cat "$work/out")" "0:Vostrel_TQ9 DEMO0001	DEMO0001	-	in use by the demo window"
cli list --json
jq -e '.[0].serial == "DEMO0001" and .[0].in_use == true and length == 1' "$work/out" >/dev/null \
    || fail "list --json with a demo: $(cat "$work/out")"
cli set gain_mid_left=2.5 "mode=Dual Mono"
expect_equal "set on the demo" "$status:$(program_stderr "$work/err")" "0:"
cli get gain_mid_left mode --unit DEMO0001
expect_equal "get from the demo" "$status:$(cat "$work/out")" "0:gain_mid_left=2.5 dB
mode=Dual Mono"
cli dump
expect_equal "dump of the demo" "$status" 0
cp "$work/out" "$work/state.xml"
cli apply state.xml
expect_equal "apply to the demo" "$status:$(program_stderr "$work/err")" "0:"
cli save-preset "Demo Warm" --channel left
expect_equal "save-preset from the demo" "$status:$(program_stderr "$work/err")" "0:"
[ -f "$XDG_DATA_HOME/Tamberlyn_Audio/Vostrel_TQ9_Control/Demo Warm.preset" ] || fail "save-preset from the demo wrote no preset"
cli load-preset "Demo Warm" --channel right
expect_equal "load-preset onto the demo" "$status:$(program_stderr "$work/err")" "0:"
cli get gain_mid_right
expect_equal "the preset on the demo's right channel" "$(cat "$work/out")" "gain_mid_right=2.5 dB"

status=0; as_user "$program" --demo 2>"$work/err" || status=$?
expect_equal "a second demo" "$status" 1
grep -q "a demo is running already" "$work/err" || fail "a second demo said: $(cat "$work/err")"

status=0; as_user "$program" demo-panel gain_lo_left=99 2>"$work/err" || status=$?
expect_equal "demo-panel with a bad value" "$status" 1
status=0; as_user "$program" demo-panel 2>"$work/err" || status=$?
expect_equal "demo-panel without assignments" "$status" 2

as_user "$program" demo-panel "gain_lo_left=-3.5 dB" "hi_right=5000" "mode=Dual Mono" \
    || fail "demo-panel could not turn the demo's panel"
# Time for the turns to reach the window from the unit.
sleep 1
kill -TERM "$program_pid"
wait_for_exit_code 20
expect_equal "exit code after SIGTERM" "$exit_code" 0

logs_are_clean "$log" || fail "the demo's log: $(head -c 2000 "$log")"
if grep -q "virtual unit:" "$log" || [ -e "$work/system.sock" ]; then
    fail "the demo called the system's HID library"
fi
[ ! -e "$socket" ] || fail "the demo left its socket behind"

state="$("$probe" "$settings" gain_lo_left hi_right mode device_name auto_connect)"
echo "saved: $state"
grep -q " gain_lo_left=-3.5 hi_right=5000.0 mode=0.0 device_name=Vostrel_TQ9_DEMO0001 auto_connect=on$" <<<"$state" \
    || fail "the window did not follow the demo's panel"

echo "demo end to end: passed"
