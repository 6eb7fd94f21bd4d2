#!/usr/bin/env bash
# End to end: preset files dragged from another program onto the window of
# the real program under Xvfb, with a virtual unit. The drag source stands in
# for a file manager and carries the files over the X drag-and-drop protocol;
# xdotool moves the mouse. Both run as an ordinary user with a scratch home.
#   drop_e2e.sh <program> <virtual unit library> <tq9-unit> <settings probe> <drag source>
set -euo pipefail

program="$1" preload="$2" unit_tool="$3" probe="$4" drag_source="$5"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload drag_source
use_virtual_unit VU000003

# The files to drop, where a user keeps files of their own: two good presets
# with different values, and a hostile one with the right extension.
drops="$work/drops"
mkdir -p "$drops"
cp "$tests_dir/presets/data/golden.preset" "$drops/warm.preset"
sed -e 's/id="gain_lo" value="-2.5"/id="gain_lo" value="4.0"/' \
    -e 's/id="gain_hi" value="3.5"/id="gain_hi" value="-1.0"/' \
    -e 's/id="hi_cut_switch" value="0.0"/id="hi_cut_switch" value="1.0"/' \
    "$drops/warm.preset" >"$drops/bright.preset"
printf 'just some words' >"$drops/bad.preset"
user_scratch "$drops"

start_xvfb 1600x1000

open_editor "$work/program.log"

# drop FILE...: starts the drag source with the files and drags them from its
# window onto the middle of the editor, in steps as a hand would; the source
# quits once the program has said the drop is over. On a loaded machine the
# synthetic mouse may outrun the drag's start, and the source then waits for
# a drop that never comes: that drag is given up and made again, twice at most.
drop() {
    local attempt
    for attempt in 1 2 3; do
        if drag_once "$@"; then
            return 0
        fi
        echo "the drag did not reach the window (attempt $attempt); dragging again"
    done
    fail "the drag source is still waiting for the end of the drop"
}

drag_once() {
    exec_as_user "$drag_source" "$@" >>"$work/drag-source.log" 2>&1 &
    local source_pid=$!
    local source_window sx sy sw sh
    source_window="$(wait_for_window "tq9 drag source")"
    read -r sx sy sw sh < <(window_geometry "$source_window")
    local from_x=$(( sx + sw / 2 )) from_y=$(( sy + sh / 2 ))
    local to_x=$(( ox + 555 )) to_y=$(( oy + 400 ))
    xdotool mousemove "$from_x" "$from_y"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    for step in 1 2 3 4; do
        xdotool mousemove $(( from_x + step * 4 )) "$from_y"
        sleep 0.1
    done
    for step in $(seq 1 10); do
        xdotool mousemove $(( from_x + (to_x - from_x) * step / 10 )) $(( from_y + (to_y - from_y) * step / 10 ))
        sleep 0.1
    done
    # Settle over the window, so that it has answered before the drop.
    for step in 1 2 3; do
        xdotool mousemove $(( to_x + step )) "$to_y"
        sleep 0.2
    done
    xdotool mouseup 1
    source_gone() { ! kill -0 "$source_pid" 2>/dev/null; }
    if ! eventually 10 source_gone; then
        kill "$source_pid" 2>/dev/null || true
        wait "$source_pid" 2>/dev/null || true
        return 1
    fi
    local source_exit=0
    wait "$source_pid" || source_exit=$?
    expect_equal "drag source's exit code (1: no drop finished)" "$source_exit" 0
}

# "id value" of each parameter, numbers compared as numbers.
preset_values() { sed -n 's/.*<PARAM id="\([^"]*\)" value="\([^"]*\)".*/\1 \2/p' "$1" | awk '{ printf "%s %.6g\n", $1, $2 }' | sort; }

# Connected, in Dual Mono, so that the right channel loads presets of its own.
click_at 560 17
xdotool key Down Return
asked_for_version() { received | grep -qx "255 238"; }
eventually 6 asked_for_version || fail "choosing the unit in the device box did not connect"
# Modes are not what this checks: the button is pressed again until it holds.
dual_mono() { click_at 505 153; mode_is 0; }
eventually 6 dual_mono || fail "the unit did not take Dual Mono: $(unit state | head -n 1)"
lo_gain_before="$(unit_value 3)"

# 1. Two good presets in one drop are copied into the preset folder, each
# with the values it was dropped with, owned by the program's user.
drop "$drops/warm.preset" "$drops/bright.preset"
# The program tells the source the drop is over before it imports.
imported() { [ -f "$preset_folder/warm.preset" ] && [ -f "$preset_folder/bright.preset" ]; }
eventually 4 imported || fail "the presets were not imported: $(ls -A "$preset_folder" 2>/dev/null | tr '\n' ' ')"
for name in warm bright; do
    copied="$preset_folder/$name.preset"
    expect_equal "values of the imported $name.preset" "$(preset_values "$copied")" "$(preset_values "$drops/$name.preset")"
    if running_as_root; then expect_equal "owner of $name.preset" "$(stat -c %u "$copied")" "$test_user_id"; fi
done
[ "$(preset_values "$preset_folder/bright.preset" | wc -l)" -eq 17 ] || fail "the imported preset does not hold all 17 parameters"
echo "two presets dropped in one drag and imported with their values"

# 2. Both channels' preset boxes list the new presets: the one that did not
# import them (the right) and the left load the same one onto the unit.
index="$("$probe" --presets "$preset_folder" | grep -nx "bright" | cut -d: -f1)"
[ -n "$index" ] || fail "bright is not among the presets"
load_from_box() {
    click_at "$1" 17
    for _ in $(seq 1 "$index"); do xdotool key Down; done
    xdotool key Return
    sleep 0.4
}
load_from_box $(( 550 + 285 ))
load_from_box 285
right_has_left_value() { [ "$(unit_value 20)" = "$(unit_value 3)" ] && [ "$(unit_value 3)" != "$lo_gain_before" ]; }
eventually 4 right_has_left_value \
    || fail "the dropped preset did not reach both channels: low gain $(unit_value 3) left, $(unit_value 20) right, $lo_gain_before before"
echo "the dropped preset is in both channels' boxes and loads on the unit"

# 3. A hostile file with the preset extension is refused on screen and is
# not copied; the folder stays as it was.
before="$(ls -A "$preset_folder" | md5sum)"
drop "$drops/bad.preset"
answer_window "Preset not imported" Return refusal
[ ! -e "$preset_folder/bad.preset" ] || fail "the hostile bad.preset was copied into the preset folder"
expect_equal "preset folder after a refused drop" "$(ls -A "$preset_folder" | md5sum)" "$before"
echo "a hostile file dropped is refused on screen and not copied"

# 4. A file whose name a preset has is asked about; "Keep Both" (its key, k)
# imports it beside the old one under the lowest number free.
old_warm="$(md5sum <"$preset_folder/warm.preset")"
drop "$drops/warm.preset"
wait_for_window "Preset already exists" >/dev/null
xdotool key k
kept_both() { [ -f "$preset_folder/warm 2.preset" ]; }
eventually 3 kept_both || fail "Keep Both did not import warm 2.preset: $(ls -A "$preset_folder" | tr '\n' ' ')"
expect_equal "the old warm.preset after Keep Both" "$(md5sum <"$preset_folder/warm.preset")" "$old_warm"
echo "a dropped name that is taken is asked about, and Keep Both keeps both"

expect_clean_logs "$work/program.log" "$work/drag-source.log"
echo "drop end to end: all steps passed"
