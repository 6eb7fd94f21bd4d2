# Helpers for the whole-program tests of this program in particular;
# xvfb_helpers.sh sources it. It defines:
#   use_virtual_unit, start_program_as_user, run_command, command_as_user
#                                             the program run as its user, the
#                                             virtual unit ($preload) preloaded
#   open_editor, wait_for_editor, editor_origin, click_at, editor_area, area_digest,
#   enter_preset_name, choose_until           the editor on the screen
#   unit, unit_value, unit_values, unit_mode, value_is, mode_is, expect_unit,
#   received                                  the virtual unit ($unit_tool) read
#   logs_are_clean, expect_clean_logs         the program's logs checked

title="Vostrel TQ9 Control"
# The editor's size at 100 %; the window is the editor and its frame.
editor_width=1110
editor_height=660

#==============================================================================
# use_virtual_unit SERIAL: the preloaded virtual unit shows one unit by that
# serial, its control socket in $work; unit_name is the name the program
# gives it.
use_virtual_unit() {
    export TQ9_VIRTUAL_UNITS="$1"
    export TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock"
    unit_name="Vostrel_TQ9_$1"
}

# start_program_as_user LOG [NAME=VALUE...] PROGRAM [ARGUMENTS...]: starts the
# program in the background as the program's user, its environment with the
# virtual unit $preload preloaded and the variables given; program_pid is its
# process. Only the program gets the unit; Xvfb and the tools stay as they are.
start_program_as_user() {
    local log="$1"
    shift
    # A sanitised program is fine with the preloaded unit ahead of its runtime.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        exec_as_user env LD_PRELOAD="$preload" "$@" >"$log" 2>&1 &
    program_pid=$!
}

# command_as_user [NAME=VALUE...] COMMAND [ARGUMENTS...]: a command of the
# program's as a script runs it: in $work, as the program's user, without a
# display, the virtual unit $preload preloaded; ended after 60 s.
command_as_user() {
    (cd "$work" && exec_as_user timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD="$preload" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$@")
}

# run_command [NAME=VALUE...] COMMAND [ARGUMENTS...]: as command_as_user; sets
# status to its exit code and leaves its stdout in $work/out and its stderr in
# $work/err.
run_command() {
    status=0
    command_as_user "$@" >"${cli_stdout:-$work/out}" 2>"$work/err.all" || status=$?
    # The virtual unit announces its socket; that line is not the program's.
    grep -v "^virtual unit: " "$work/err.all" >"$work/err" || true
}

# program_stderr FILE: what the program itself printed on stderr: the file
# without what a Debug build of the framework adds there, its banner and the
# opening lines of a log it echoes (with the log's CR LF line ends).
program_stderr() {
    tr -d '\r' <"$1" | grep -v -e '^JUCE v' -e '^\*\+$' -e '^Welcome to ' -e '^Log started: ' -e '^$' || true
}

#==============================================================================
# wait_for_editor: waits for the program's window; sets window, its place and
# size (x y w h) and the editor's top-left corner on the screen (ox oy).
wait_for_editor() {
    window="$(wait_for_window "$title")"
    read -r x y w h < <(window_geometry "$window")
    editor_origin
}

# open_editor LOG: starts the program ($program) as start_program_as_user
# does, and waits for its editor as wait_for_editor does.
open_editor() {
    start_program_as_user "$1" "$program"
    wait_for_editor
}

# editor_origin: sets ox and oy from the window's x y w h at 100 %. The editor
# fills the window below its title bar, inside an even border.
editor_origin() {
    local border=$(( (w - editor_width) / 2 ))
    ox=$(( x + border ))
    oy=$(( y + h - editor_height - border ))
}

# click_at X Y: a click at a point of the editor, and a moment for it to land.
click_at() {
    xdotool mousemove $(( ox + $1 )) $(( oy + $2 )) click 1
    sleep 0.4
}

# editor_area X Y WIDTH HEIGHT CONVERT-ARGUMENTS...: the screen now, cropped to
# an area of the editor and handed to convert with the arguments.
editor_area() {
    local left="$1" top="$2" width="$3" height="$4"
    shift 4
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "${width}x${height}+$(( ox + left ))+$(( oy + top ))" +repage "$@"
}

# area_digest X Y WIDTH HEIGHT: a digest of the pixels of an editor area.
area_digest() { editor_area "$@" rgb:- | md5sum; }

# enter_preset_name NAME: types the name into the dialog that asks for a
# preset's name, once it is up, and presses Return.
enter_preset_name() {
    local dialog dx dy dw dh
    dialog="$(wait_for_window "Enter the name of the preset.")"
    read -r dx dy dw dh < <(window_geometry "$dialog")
    xdotool mousemove $(( dx + dw / 2 )) $(( dy + dh - 63 )) click 1
    sleep 0.3
    xdotool type --delay 10 "$1"
    xdotool key Return
}

# choose_until CONDITION X Y KEYS...: clicks at X Y in the editor and types
# the keys into the menu that opens, until the condition holds (within 3 s of
# a try). A menu takes the keys only once it is up, which under load can take
# longer than the pause after the click; one still open is closed before
# trying again.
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

#==============================================================================
# The virtual unit, through its control socket ($TQ9_VIRTUAL_UNIT_SOCKET). Its
# state is a line that ends "mode M brightness B", then "values" and the
# device value of each control by number (the right channel's from 17).
unit() { "$unit_tool" "$@"; }

unit_value() {
    unit state 2>/dev/null \
        | awk -v n="$1" '/values/ { for (i = 1; i <= NF; ++i) if ($i == "values") { print $(i + 1 + n); exit } }'
}
unit_values() { unit state 2>/dev/null | sed -n 2p; }
unit_mode() {
    unit state 2>/dev/null | head -n 1 | awk '{ for (i = 1; i < NF; ++i) if ($i == "mode") print $(i + 1) }'
}
value_is() { [ "$(unit_value "$1")" = "$2" ]; }
mode_is() { [ "$(unit_mode)" = "$1" ]; }

# expect_unit CONTROL VALUE WHAT: the unit's control comes to the device value
# within 4 s.
expect_unit() {
    eventually 4 value_is "$1" "$2" || fail "$3: control $1 is $(unit_value "$1") on the unit, expected $2"
}

# Reports the unit received since the last "unit clear", as "control value" lines.
received() { unit record | awk '$2 == "ms" { print $4, $5 }'; }

#==============================================================================
# logs_are_clean LOG...: no framework assertion, leak, sanitizer report or
# crash in the logs.
logs_are_clean() {
    ! grep -q "JUCE Assertion failure\|Leaked objects\|Sanitizer\|runtime error\|Segmentation" "$@"
}

# expect_clean_logs LOG...: fails with the logs when they are not clean.
expect_clean_logs() { logs_are_clean "$@" || fail "$(cat "$@")"; }
