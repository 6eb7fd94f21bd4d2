# Helpers for running the whole program under Xvfb with a virtual unit.
# Source it after setting root (the checkout) and build (the build folder);
# it sources tests/xvfb_helpers.sh and defines:
#   new_home                          a fresh, empty HOME under $work
#   start_with_unit PROGRAM LOG [UNITS] [PRELOAD...]
#                                     the program with virtual units (default VU000001;
#                                     "," for none) on a private control socket
#   unit ARGS...                      tq9-unit on that socket
#   wait_for_unit_socket
#   connect_unit WINDOW               choose the first unit in the device box; true once connected
#   is_connected                      true when the unit has received anything
#   cpu_seconds PID                   user + system CPU seconds of a process
#   rss_kb PID / peak_rss_kb PID      resident and peak resident memory
#   close_window WINDOW SECONDS       the close button, then wait for the program to end
#   settings_file                     the program's settings file in $HOME
# Callers create $work (a scratch folder) and clean up with stop_program and stop_xvfb.

source "$root/tests/xvfb_helpers.sh"

title="Vostrel TQ9 Control"
editor_width=1110
editor_height=660
# The device box in editor coordinates: x y width height.
device_box=(480 5 160 25)

new_home() {
    export HOME XDG_DATA_HOME
    HOME="$(mktemp -d "$work/home.XXXXXX")"
    XDG_DATA_HOME="$HOME/.local/share"
}

settings_file() {
    echo "$HOME/.config/$title/$title.settings"
}

start_with_unit() {
    local program="$1" log="$2" units="${3:-VU000001}"
    shift 3 || shift $#
    local preload="$build/lib/libtq9_virtual_unit_preload.so"
    for library in "$@"; do
        preload="$library:$preload"
    done
    export TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock"
    rm -f "$TQ9_VIRTUAL_UNIT_SOCKET"
    TQ9_VIRTUAL_UNITS="$units" LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" "$program" >"$log" 2>&1 &
    program_pid=$!
}

unit() {
    "$build/bin/tq9-unit" --socket "$TQ9_VIRTUAL_UNIT_SOCKET" "$@"
}

wait_for_unit_socket() {
    for _ in $(seq 1 100); do
        [ -S "$TQ9_VIRTUAL_UNIT_SOCKET" ] && return 0
        sleep 0.1
    done
    echo "the virtual unit's control socket did not appear" >&2
    return 1
}

is_connected() {
    [ "$(unit record 2>/dev/null | head -n 1)" != "no reports" ] && [ -n "$(unit record 2>/dev/null)" ]
}

wait_until_connected() {
    for _ in $(seq 1 "$(( $1 * 10 ))"); do
        is_connected && return 0
        sleep 0.1
    done
    return 1
}

# The program connects only when a unit is chosen in its device box. Where
# the window holds no editor of the full size there is no device box to use.
connect_unit() {
    local window="$1" x y w h
    is_connected && return 0
    read -r x y w h < <(window_geometry "$window")
    if [ "$w" -lt "$editor_width" ] || [ "$h" -lt "$editor_height" ]; then
        return 1
    fi
    local left=$(( (w - editor_width) / 2 ))
    local top=$(( h - editor_height - left ))
    local box_x=$(( left + device_box[0] + device_box[2] / 2 ))
    local box_y=$(( top + device_box[1] + device_box[3] / 2 ))
    local below=$(( top + device_box[1] + device_box[3] ))
    # The box's list: "None", then the units, one box height each.
    xdotool mousemove --window "$window" "$box_x" "$box_y" click 1
    sleep 0.5
    xdotool mousemove --window "$window" "$box_x" $(( below + 2 + device_box[3] * 3 / 2 )) click 1
    wait_until_connected 5 && return 0
    # Then by keyboard, in case the list opened elsewhere.
    xdotool key Escape
    xdotool mousemove --window "$window" "$box_x" "$box_y" click 1
    sleep 0.5
    xdotool key Down Return
    wait_until_connected 5
}

cpu_seconds() {
    awk -v ticks="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / ticks }' "/proc/$1/stat"
}

rss_kb() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

peak_rss_kb() {
    awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}

close_window() {
    local window="$1" seconds="$2" x y w h
    read -r x y w h < <(window_geometry "$window")
    xdotool mousemove --window "$window" $(( w - 20 )) 14 click 1
    wait_for_exit "$seconds"
}
