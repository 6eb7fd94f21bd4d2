#!/usr/bin/env bash
# Without a display the program says so on one line of its own and ends with a
# failure, writing nothing: DISPLAY unset, empty, or naming no server.
#   no_display_e2e.sh <program>
set -euo pipefail

program="$1"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program
name="$(basename "$program")"

# A display number no test's Xvfb takes: they count up from 0.
nowhere=":$(( 900 + RANDOM % 90 ))"

for case in "unset" "empty" "$nowhere"; do
    environment=(env -u DISPLAY)
    case "$case" in
        empty) environment+=(DISPLAY=) ;;
        :*) environment+=(DISPLAY="$case") ;;
    esac

    exit_code=0
    (exec_as_user timeout 20 "${environment[@]}" "$program") >"$work/out" 2>"$work/err" || exit_code=$?
    echo "DISPLAY $case: exit code $exit_code, stderr: $(head -c 300 "$work/err")"

    [ "$exit_code" -ne 0 ] || { echo "FAILED DISPLAY $case: exit code 0" >&2; exit 1; }
    [ "$exit_code" -ne 124 ] || { echo "FAILED DISPLAY $case: still running after 20 s" >&2; exit 1; }
    # A debug build's framework prints its version before main runs; that line is not the program's.
    expect_equal "DISPLAY $case: lines on stderr" "$(grep -vc '^JUCE v' "$work/err")" 1
    grep -q "^$name: cannot open the display" "$work/err" || { echo "FAILED DISPLAY $case: $(cat "$work/err")" >&2; exit 1; }
    expect_equal "DISPLAY $case: files written" "$(find "$HOME" "$XDG_DATA_HOME" -mindepth 1 | wc -l)" 0
done

echo "no display: passed"
