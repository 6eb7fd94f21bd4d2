#!/usr/bin/env bash
# End to end: a change of A, B or of which one is shown that moves no
# parameter outlives a quit like any other. The real program under Xvfb with a
# virtual unit, run as an ordinary user with a scratch home: A changed from the
# unit's panel and copied to B, the program quit; at the next start B, equal
# to A, is shown and the program quit again.
#   compare_e2e.sh <program> <virtual unit library> <tq9-unit> <settings probe>
set -euo pipefail

program="$1" preload="$2" unit_tool="$3" probe="$4"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload
use_virtual_unit VU000001

start() {
    log="$work/run.log"
    open_editor "$log"
}

quit() {
    kill -TERM "$program_pid"
    wait_for_exit_code 20
    expect_equal "exit code after SIGTERM" "$exit_code" 0
    logs_are_clean "$log" || fail "$(head -c 2000 "$log")"
}

saved() { "$probe" "$settings" gain_lo_left other.gain_lo_left showing device_name; }

# saved_as GAIN OTHER_GAIN SHOWING: the file holds the low gain shown, the one
# not shown and which of A and B is shown.
saved_as() {
    saved 2>/dev/null | tr ' ' '\n' | awk -F= -v g="$1" -v o="$2" -v s="$3" '
        $1 == "gain_lo_left" { gain = $2 } $1 == "other.gain_lo_left" { other = $2 } $1 == "showing" { showing = $2 }
        END { exit !(gain != "" && gain == g && other != "" && other == o && showing == s) }'
}

start_xvfb 1600x1100

# 1. A changed from the unit's panel (device value 30 is +5 dB), then copied to B.
start
unit_on_disk() { saved 2>/dev/null | grep -q " device_name=$unit_name"; }
choose_until unit_on_disk 560 17 Down Return || fail "the chosen unit is not on disk"
unit turn gain_lo_left 30 >/dev/null
a_on_disk() { saved_as 5 0 A; }
eventually 5 a_on_disk || fail "the turn is not on disk: $(saved)"
# The copy button's menu: copy A to B.
copied_on_disk() { saved_as 5 5 A; }
choose_until copied_on_disk 97 17 Down Return || fail "the copy of A to B is not on disk while the program runs: $(saved)"
quit
echo "after the copy: $(saved)"
saved_as 5 5 A || fail "the copy did not outlive the quit: $(saved)"

# 2. B, equal to A, shown, and the program quit at once.
start
click_at 47 17
quit
echo "after showing B: $(saved)"
saved_as 5 5 B || fail "showing B did not outlive the quit: $(saved)"

echo "compare end to end: passed"
