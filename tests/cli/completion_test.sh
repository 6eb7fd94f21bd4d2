#!/usr/bin/env bash
# The bash completion against the built program, as the program's user with
# a scratch home: options, the values after "ID=", preset names as the
# program lists them, and the serials present after --unit (from list, here the
# virtual units preloaded into the program).
#   completion_test.sh <program> <virtual unit library> <completion script>
set -euo pipefail

program="$1" preload="$2" completion="$3"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program preload
cp "$completion" "$work/completion"
mkdir -p "$preset_folder"
touch "$preset_folder/Warm Vocal.preset" "$preset_folder/Bright.preset" "$preset_folder/notes.txt"
user_scratch "$work"

# offered BREAKS WORDS...: what the completion offers for the last word of the
# line, one a line, bash breaking words at BREAKS, as the program's user.
offered() {
    local breaks="$1"; shift
    ( exec_as_user env -u DISPLAY LD_PRELOAD="$preload" TQ9_VIRTUAL_UNITS=VU000001,VU000002 \
        TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        bash -c 'source "$1"; shift; COMP_WORDBREAKS="$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
                 _vostrel_tq9_control; printf "%s\n" "${COMPREPLY[@]}"' _ "$work/completion" "$breaks" "$program" "$@" ) 2>&1
}

plain=$' \t\n"\'><;|&('
while IFS='|' read -r breaks words expected; do
    [ "$breaks" = split ] && breaks="$plain=:" || breaks="$plain"
    # shellcheck disable=SC2086
    eval "set -- $words"
    expect_equal "completion of '$words'" "$(offered "$breaks" "$@" | paste -sd ' ')" "$expected"
done <<'CASES'
whole|--d|--demo --device-values
whole|set gain_lo_left=1 mode=|mode=dual mode=stereo mode=ms
whole|demo-panel in_button_left=o|in_button_left=on in_button_left=off
split|set mode = s|stereo
split|set hi_cut_switch_right =|on off
whole|set gain_lo_left=|
whole|load-preset W|Warm\ Vocal
whole|rename-preset B|Bright
whole|save-preset ''|Bright Warm\ Vocal
whole|load-preset Bright --channel ''|left right
whole|get --unit ''|VU000001 VU000002
CASES

# A file's name comes whole, spaces and all, after each word that takes a file.
mkdir -p "$work/files"
touch "$work/files/Two Words.preset"
user_scratch "$work/files"
for words in "import-preset" "import-preset --force" "apply" "export-preset Bright"; do
    # shellcheck disable=SC2086
    expect_equal "files after '$words'" "$(offered "$plain" $words "$work/files/Two")" "$work/files/Two Words.preset"
done

echo "completion: passed"
