#!/usr/bin/env bash
# End to end: a change of A, B or of which one is shown that moves no
# parameter outlives a quit like any other. The real program under Xvfb with a
# virtual unit, run as an ordinary user with a scratch home: A changed from the
# unit's panel and copied to B, the program quit; at the next start B, equal
# to A, is shown and the program quit again.
#   compare_e2e.sh <program> <virtual unit library> <tq9-unit> <settings probe>
set -euo pipefail

program="$1"
preload="$2"
unit_tool="$3"
probe="$4"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../xvfb_helpers.sh"

scratch_session program preload
settings="$HOME/.config/Vostrel TQ9 Control/Vostrel TQ9 Control.settings"
export TQ9_VIRTUAL_UNITS=VU000001
export TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock"
unit_name="Vostrel_TQ9_VU000001"

start() {
    log="$work/run.log"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        exec_as_user env LD_PRELOAD="$preload" "$program" >"$log" 2>&1 &
    program_pid=$!
    window="$(wait_for_window "Vostrel TQ9 Control")"
    read -r x y w h < <(window_geometry "$window")
    # The editor fills the window below its title bar.
    border=$(( (w - 1110) / 2 ))
    ox=$(( x + border ))
    oy=$(( y + h - 660 - border ))
}

click_at() {
    xdotool mousemove $(( ox + $1 )) $(( oy + $2 )) click 1
    sleep 0.4
}

quit() {
    kill -TERM "$program_pid"
    wait_for_exit_code 20
    expect_equal "exit code after SIGTERM" "$exit_code" 0
    if grep -q "JUCE Assertion failure\|Leaked objects\|Sanitizer\|runtime error\|Segmentation" "$log"; then
        fail "$(head -c 2000 "$log")"
    fi
}

saved() { "$probe" "$settings" gain_lo_left other.gain_lo_left showing device_name; }

# saved_as GAIN OTHER_GAIN SHOWING: the file holds the low gain shown, the one
# not shown and which of A and B is shown.
saved_as() {
    saved 2>/dev/null | tr ' ' '\n' | awk -F= -v g="$1" -v o="$2" -v s="$3" '
        $1 == "gain_lo_left" { gain = $2 } $1 == "other.gain_lo_left" { other = $2 } $1 == "showing" { showing = $2 }
        END { exit !(gain != "" && gain == g && other != "" && other == o && showing == s) }'
}

# choose_until CONDITION X Y KEYS...: clicks at X Y in the editor and types
# the keys into the menu that opens, until the file shows the choice made.
choose_until() {
    local condition="$1" click_x="$2" click_y="$3"
    shift 3
    for _ in 1 2 3; do
        click_at "$click_x" "$click_y"
        xdotool key "$@"
        if eventually 3 "$condition"; then return 0; fi
        xdotool key Escape
    done
    return 1
}

start_xvfb 1600x1100

# 1. A changed from the unit's panel (device value 30 is +5 dB), then copied to B.
start
unit_on_disk() { saved 2>/dev/null | grep -q " device_name=$unit_name"; }
choose_until unit_on_disk 560 17 Down Return || fail "the chosen unit is not on disk"
"$unit_tool" turn gain_lo_left 30 >/dev/null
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
