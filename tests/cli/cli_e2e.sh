#!/usr/bin/env bash
# End to end: the built program's commands as a script runs them, with no
# display at all, as an ordinary user with a scratch home, on virtual units
# preloaded into it. Each command is a new process with a new virtual unit at
# its defaults: what a command leaves on the unit is checked by the command
# tests (tests/cli/CommandExecutorTest.cpp); here the words, the output, the
# exit codes and the files.
#   cli_e2e.sh <program> <virtual unit library> <build type>
set -euo pipefail

program="$1"
preload="$2"
# A Debug build's framework echoes the preset log on stderr besides the one line.
build_type="${3:-Release}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../xvfb_helpers.sh"

scratch_session program preload
name="$(basename "$program")"
presets="$XDG_DATA_HOME/Tamberlyn_Audio/Vostrel_TQ9_Control"

# cli UNITS ARGUMENTS...: runs one command with the given virtual units ("," for
# none) and no display; sets status, and leaves stdout and stderr in files.
cli() {
    local units="$1"; shift
    status=0
    (cd "$work" && exec_as_user timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY \
        LD_PRELOAD="$preload" TQ9_VIRTUAL_UNITS="$units" TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        "$program" "$@") >"$work/out" 2>"$work/err.all" || status=$?
    # The virtual unit announces its socket; that line is not the program's.
    grep -v "^virtual unit: " "$work/err.all" >"$work/err" || true
}

# expect STATUS WHAT: the last command's exit code, and for a failure one line on stderr.
expect() {
    [ "$status" -eq "$1" ] || fail "$2: exit code $status, expected $1; stderr: $(head -c 600 "$work/err")"
    if [ "$1" -eq 1 ]; then
        if [ "$build_type" = Debug ]; then
            expect_equal "$2: lines on stderr" "$(grep -c "^$name: " "$work/err")" 1
        else
            expect_equal "$2: lines on stderr" "$(grep -vc '^JUCE v' "$work/err")" 1
        fi
        grep -q "^$name: " "$work/err" || fail "$2: stderr does not start with the program's name: $(cat "$work/err")"
    fi
    echo "$2: exit code $status"
}

unit=VU000001

# Help and version: stdout, exit 0; mistakes: the usage on stderr, exit 2.
cli "$unit" --help
expect 0 "--help"
grep -q "^usage: $name" "$work/out" || fail "--help printed no usage"
grep -q "gain_lo_left" "$work/out" || fail "--help names no parameter ids"
cli "$unit" -V
expect 0 "-V"
grep -Eq "^Vostrel TQ9 Control [0-9]+\.[0-9]+\.[0-9]+$" "$work/out" || fail "-V printed '$(cat "$work/out")'"
for words in "--frobnicate" "frobnicate" "get --channel left" "set"; do
    # shellcheck disable=SC2086
    cli "$unit" $words
    expect 2 "'$words'"
    grep -q "^usage: " "$work/err" || fail "'$words': no usage on stderr"
    [ ! -s "$work/out" ] || fail "'$words': printed on stdout"
done

# list and get, as text and as JSON parsed back.
cli "$unit" list
expect 0 "list"
grep -q "^Vostrel_TQ9 $unit	$unit	0\.3\.1	free$" "$work/out" || fail "list printed '$(cat "$work/out")'"
cli "$unit" list --json
expect 0 "list --json"
jq -e --arg s "$unit" 'length == 1 and .[0].serial == $s and .[0].firmware == "0.3.1" and .[0].in_use == false' \
    "$work/out" >/dev/null || fail "list --json printed '$(cat "$work/out")'"
cli "$unit" get --json
expect 0 "get --json"
jq -e 'length == 35 and .gain_lo_left.text == "0.0 dB" and .mode.text == "Stereo" and .hi_left.value == 12000' \
    "$work/out" >/dev/null || fail "get --json printed '$(head -c 600 "$work/out")'"
cli "$unit" get hi_cut_left in_button_left
expect 0 "get two ids"
expect_equal "get two ids: lines" "$(wc -l <"$work/out")" 2
grep -Eq '^hi_cut_left=[0-9]+\.[0-9] kHz$' "$work/out" || fail "get printed '$(cat "$work/out")'"
grep -Eq '^in_button_left=(on|off)$' "$work/out" || fail "get printed '$(cat "$work/out")'"

# set: good values, then a bad one named with its range.
cli "$unit" set gain_lo_left=-3.5 hi_left=4.1k "mode=Mid Side"
expect 1 "set beyond a range"
grep -q "hi_left: \"4.1k\" is outside 5.0 kHz to 25.0 kHz" "$work/err" || fail "set: $(cat "$work/err")"
cli "$unit" set gain_lo_left=-3.5 hi_left=12.5k "mode=Mid Side"
expect 0 "set"

# Units: none, several, the one chosen, one that does not exist.
cli "," get
expect 1 "no unit"
grep -q "no unit found" "$work/err" || fail "no unit: $(cat "$work/err")"
cli "VU000001,VU000002" get
expect 1 "two units"
grep -q "VU000001, VU000002" "$work/err" || fail "two units: $(cat "$work/err")"
cli "VU000001,VU000002" get mode --unit VU000002
expect 0 "two units, one chosen"
expect_equal "two units, one chosen" "$(cat "$work/out")" "mode=Stereo"

# Presets in the same folder the window uses.
cli "$unit" save-preset "Warm Vocal" --channel left
expect 0 "save-preset"
[ -f "$presets/Warm Vocal.preset" ] || fail "save-preset wrote no '$presets/Warm Vocal.preset'"
# Saving over a name, in any case, needs --force, and the old file goes to the trash.
cp "$presets/Warm Vocal.preset" "$work/old.preset"
cli "$unit" save-preset "warm vocal" --channel right
expect 1 "save-preset over a preset"
grep -q -- '"Warm Vocal" exists already; --force replaces it' "$work/err" || fail "save-preset over a preset: $(cat "$work/err")"
cmp -s "$presets/Warm Vocal.preset" "$work/old.preset" || fail "save-preset over a preset changed it"
expect_equal "presets after a refused save" "$(ls "$presets")" "Warm Vocal.preset"
cli "$unit" save-preset "warm vocal" --channel right --force
expect 0 "save-preset --force"
expect_equal "presets after save-preset --force" "$(ls "$presets")" "warm vocal.preset"
cmp -s "$XDG_DATA_HOME/Trash/files/Warm Vocal.preset" "$work/old.preset" || fail "save-preset --force left no old file in the trash"
cli "$unit" load-preset "Warm Vocal" --channel right
expect 0 "load-preset"
cli "$unit" load-preset "Cold Vocal" --channel right
expect 1 "load-preset of a missing preset"

# A dump applies back; what is not a state document is refused.
cli "$unit" dump
expect 0 "dump"
cp "$work/out" "$work/state.xml"
grep -q "<Lyrasene" "$work/state.xml" || fail "dump printed '$(head -c 300 "$work/state.xml")'"
cli "$unit" apply state.xml
expect 0 "apply"
echo "<PRESET/>" >"$work/preset.xml"
cli "$unit" apply preset.xml
expect 1 "apply of no state document"

# Nothing written but the presets, the one replaced in the trash and the
# preset log, where the window writes them.
unexpected="$(find "$HOME" "$XDG_DATA_HOME" -type f ! -path "$XDG_DATA_HOME/Tamberlyn_Audio/*" \
    ! -path "$XDG_DATA_HOME/Trash/*" ! -path "$HOME/.config/logs/lyrasene_log*" | head -n 5)"
[ -z "$unexpected" ] || fail "files written: $unexpected"

echo "command line: passed"
