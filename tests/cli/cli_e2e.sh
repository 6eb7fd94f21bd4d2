#!/usr/bin/env bash
# End to end: the built program's commands as a script runs them, with no
# display at all, as an ordinary user with a scratch home, on virtual units
# preloaded into it. Each command is a new process with a new virtual unit at
# its defaults: what a command leaves on the unit is checked by the command
# tests (tests/cli/CommandExecutorTest.cpp); here the words, the output, the
# exit codes and the files.
#   cli_e2e.sh <program> <virtual unit library> <build type>
set -euo pipefail

program="$1" preload="$2"
# A Debug build's framework echoes the preset log on stderr besides the one line.
build_type="${3:-Release}"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload
name="$(basename "$program")"

# cli_as CALLED UNITS ARGUMENTS...: runs one command, the program called as
# CALLED (found on the PATH when a bare name), with the given virtual units
# ("," for none) and no display; sets status, and leaves stdout and stderr in
# files (stdout in $cli_stdout when that is set).
cli_as() {
    local called="$1" units="$2"; shift 2
    run_command PATH="$(dirname "$program"):$PATH" TQ9_VIRTUAL_UNITS="$units" TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock" \
        "$called" "$@"
}

# cli UNITS ARGUMENTS...: as cli_as, by the program's bare name, as a user types it.
cli() { cli_as "$name" "$@"; }

# stderr_is WHAT LINES...: the last command's stderr is exactly these lines,
# what a Debug build of the framework adds aside.
stderr_is() {
    local what="$1"; shift
    expect_equal "$what: stderr" "$(program_stderr "$work/err")" "$(printf '%s\n' "$@")"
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

# Help and version: stdout, exit 0; mistakes: the reason and where the usage is, exit 2.
cli "$unit" --help
expect 0 "--help"
grep -q "^usage: $name" "$work/out" || fail "--help printed no usage"
grep -q "gain_lo_left" "$work/out" || fail "--help names no parameter ids"
grep -q -- "--demo' alone in one terminal" "$work/out" || fail "--help does not show the demo's route"
cli "$unit" -V
expect 0 "-V"
grep -Eq "^Vostrel TQ9 Control [0-9]+\.[0-9]+\.[0-9]+$" "$work/out" || fail "-V printed '$(cat "$work/out")'"
hint="Try '$name --help' for more information."
while IFS='|' read -r words reason; do
    # shellcheck disable=SC2086
    cli "$unit" $words
    expect 2 "'$words'"
    stderr_is "'$words'" "$name: $reason" "$hint"
    [ ! -s "$work/out" ] || fail "'$words': printed on stdout"
done <<'MISTAKES'
--frobnicate|unknown option "--frobnicate"
frobnicate|unknown command "frobnicate"
get --channel left|--channel goes with load-preset and save-preset
set|set needs at least one ID=VALUE
--demo get|--demo goes alone: start the demo with 'vostrel-tq9-control --demo', then run the command in another terminal
get --demo|--demo goes alone: start the demo with 'vostrel-tq9-control --demo', then run the command in another terminal
MISTAKES

# Called any way, a command prints only its own lines, started by the name it was called by.
ln -s "$program" "$(dirname "$program")/tq9"
for called in "$name" "./bin/$name" "$program" "$(dirname "$program")/tq9"; do
    shown="$(basename "$called")"
    cli_as "$called" "," get
    expect_equal "'$called get' without a unit: exit code" "$status" 1
    stderr_is "'$called get' without a unit" "$shown: no unit found; connect one, or try the demo: vostrel-tq9-control --demo"
    cli_as "$called" "$unit" --frobnicate
    expect_equal "'$called --frobnicate': exit code" "$status" 2
    stderr_is "'$called --frobnicate'" "$shown: unknown option \"--frobnicate\"" "Try '$shown --help' for more information."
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
cli "$unit" get mode --unit DEMO0001
expect 1 "the demo's unit without a demo"
stderr_is "the demo's unit without a demo" "$name: no unit DEMO0001: the demo is not running; start it with: vostrel-tq9-control --demo"

# Presets in the same folder the window uses.
cli "$unit" save-preset "Warm Vocal" --channel left
expect 0 "save-preset"
[ -f "$preset_folder/Warm Vocal.preset" ] || fail "save-preset wrote no '$preset_folder/Warm Vocal.preset'"
# Saving over a name, in any case, needs --force, and the old file goes to the trash.
cp "$preset_folder/Warm Vocal.preset" "$work/old.preset"
cli "$unit" save-preset "warm vocal" --channel right
expect 1 "save-preset over a preset"
grep -q -- '"Warm Vocal" exists already; --force replaces it' "$work/err" || fail "save-preset over a preset: $(cat "$work/err")"
cmp -s "$preset_folder/Warm Vocal.preset" "$work/old.preset" || fail "save-preset over a preset changed it"
expect_equal "presets after a refused save" "$(ls "$preset_folder")" "Warm Vocal.preset"
cli "$unit" save-preset "warm vocal" --channel right --force
expect 0 "save-preset --force"
expect_equal "presets after save-preset --force" "$(ls "$preset_folder")" "warm vocal.preset"
cmp -s "$XDG_DATA_HOME/Trash/files/Warm Vocal.preset" "$work/old.preset" || fail "save-preset --force left no old file in the trash"
cli "$unit" load-preset "Warm Vocal" --channel right
expect 0 "load-preset"
cli "$unit" load-preset "Cold Vocal" --channel right
expect 1 "load-preset of a missing preset"

# The preset files, with no unit at all: listed as the window lists them,
# imported as a drop imports them, exported, renamed and moved to the trash.
cli "," presets
expect 0 "presets"
expect_equal "presets" "$(cat "$work/out")" "warm vocal"
imports="$work/imports"
mkdir -p "$imports"
cp "$tests_dir/presets/data/golden.preset" "$imports/Bright.preset"
cp "$tests_dir/presets/data/golden.preset" "$imports/Live: Bright.preset"
cp "$tests_dir/presets/data/golden.preset" "$imports/Élan «2».preset"
printf 'just some words' >"$imports/Hostile.preset"
cp "$tests_dir/presets/data/golden.preset" "$imports/Warm Vocal.preset"
user_scratch "$imports"
cli "," import-preset imports/Bright.preset "$imports/Live: Bright.preset"
expect 1 "import-preset of a name a file cannot have"
grep -q 'which Windows does not allow in file names' "$work/err" || fail "import-preset: $(cat "$work/err")"
[ -f "$preset_folder/Bright.preset" ] || fail "import-preset did not import the good file beside the refused one"
cli "," import-preset imports/Hostile.preset
expect 1 "import-preset of a hostile file"
grep -q "Hostile.preset was not imported: it is damaged or not a preset." "$work/err" || fail "import-preset: $(cat "$work/err")"
[ ! -e "$preset_folder/Hostile.preset" ] || fail "import-preset imported a hostile file"
cli "," import-preset imports/Bright.preset
expect 1 "import-preset of a name taken"
grep -q '"Bright" exists already; --force replaces it' "$work/err" || fail "import-preset over a preset: $(cat "$work/err")"
cp "$preset_folder/Bright.preset" "$work/bright-before.preset"
cli "," import-preset --force imports/Bright.preset "imports/Élan «2».preset"
expect 0 "import-preset --force"
cmp -s "$XDG_DATA_HOME/Trash/files/Bright.preset" "$work/bright-before.preset" || fail "import-preset --force left no old file in the trash"
cli "," presets --json
expect 0 "presets --json"
python3 -c 'import json, sys
entries = json.load(open(sys.argv[1]))
assert [e["name"] for e in entries] == ["Bright", "warm vocal", "\u00c9lan \u00ab2\u00bb"], entries
assert all(e["modified"].startswith("20") for e in entries), entries' "$work/out" || fail "presets --json printed '$(cat "$work/out")'"

# Export and import again: the same file; an existing file only with --force.
cli "," export-preset bright exported.preset
expect 0 "export-preset"
cmp -s "$work/exported.preset" "$preset_folder/Bright.preset" || fail "export-preset wrote another file"
cli "," export-preset bright exported.preset
expect 1 "export-preset over a file"
grep -q "exported.preset exists already; --force replaces it" "$work/err" || fail "export-preset over a file: $(cat "$work/err")"
cli "," export-preset bright exported.preset --force
expect 0 "export-preset --force"
cli "," export-preset Bright -
expect 0 "export-preset to stdout"
cmp -s "$work/out" "$preset_folder/Bright.preset" || fail "export-preset - printed another file"
# What never reached standard output is a failure, not a success with the output lost.
for words in "export-preset Bright -" "presets" "--version"; do
    # shellcheck disable=SC2086
    cli_stdout=/dev/full cli "," $words
    expect 1 "'$words' into a full disk"
    stderr_is "'$words' into a full disk" "$name: cannot write to standard output: No space left on device"
done
# A closed output fails the same way: nothing opened later takes its place.
status=0
command_as_user PATH="$(dirname "$program"):$PATH" TQ9_VIRTUAL_UNITS="," "$name" export-preset Bright - \
    >&- 2>"$work/err.all" || status=$?
grep -v "^virtual unit: " "$work/err.all" >"$work/err" || true
expect 1 "export-preset into a closed output"
stderr_is "export-preset into a closed output" "$name: cannot write to standard output: Bad file descriptor"
mkdir -p "$work/again"
cp "$work/exported.preset" "$work/again/Round Trip.preset"
user_scratch "$work/again"
cli "," import-preset "again/Round Trip.preset"
expect 0 "import-preset of an exported preset"
cmp -s "$preset_folder/Round Trip.preset" "$preset_folder/Bright.preset" || fail "an exported preset imported again differs"

# Rename and delete as the window does; a misspelt name names the closest.
cli "," rename-preset "Round Trip" "Warm Vocal"
expect 1 "rename-preset to a name taken"
cli "," rename-preset "round trip" "Bright 2"
expect 0 "rename-preset"
[ -f "$preset_folder/Bright 2.preset" ] && [ ! -e "$preset_folder/Round Trip.preset" ] || fail "rename-preset: $(ls "$preset_folder")"
cli "," delete-preset "bright 2"
expect 0 "delete-preset"
[ ! -e "$preset_folder/Bright 2.preset" ] || fail "delete-preset left the file in the folder"
cmp -s "$XDG_DATA_HOME/Trash/files/Bright 2.preset" "$work/exported.preset" || fail "delete-preset: not in the trash"
cli "$unit" load-preset "Brigt" --channel left
expect 1 "load-preset of a misspelt name"
stderr_is "load-preset of a misspelt name" "$name: no preset \"Brigt\": the closest is \"Bright\""
cli "," delete-preset "Nothing Like It"
expect 1 "delete-preset of a missing preset"
stderr_is "delete-preset of a missing preset" "$name: no preset \"Nothing Like It\""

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
