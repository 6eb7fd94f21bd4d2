# Helpers for end-to-end tests of the real program under Xvfb.
# Source it; it defines start_xvfb, stop_xvfb, start_program, stop_program,
# wait_for_window, window_gone, answer_window, window_geometry, wait_for_exit,
# wait_for_exit_code, expect_equal, expect_near, fail, eventually, read_options,
# and the helpers that run the program as an ordinary user: scratch_folders,
# scratch_session, user_scratch, user_copy, exec_as_user. It sources
# program_helpers.sh, the helpers for this program's window, unit and logs.

xvfb_pid=""
program_pid=""

# start_xvfb SIZE [Xvfb options...]: a private server; DISPLAY names it.
start_xvfb() {
    local size="$1"
    shift
    local fifo
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" 3>"$fifo" 2>/dev/null &
    xvfb_pid=$!
    local number
    read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
    rm -f "$fifo"
    export DISPLAY=":$number"
}

stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}

start_program() {
    local program="$1" log="$2"
    "$program" >"$log" 2>&1 &
    program_pid=$!
}

stop_program() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null || true
    fi
    program_pid=""
}

wait_for_window() {
    local title="$1"
    local id=""
    for _ in $(seq 1 200); do
        id="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)"
        if [ -n "$id" ]; then
            sleep 0.3
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window titled '$title'" >&2
    exit 1
}

# window_gone TITLE: no window of that title is on the screen.
window_gone() { [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }

# answer_window TITLE KEY WHAT: waits for the window of that title (a message
# or a question), presses the key and fails unless the window is gone within
# 3 s, naming it WHAT.
answer_window() {
    wait_for_window "$1" >/dev/null
    xdotool key "$2"
    eventually 3 window_gone "$1" || fail "the $3 stays on screen after $2"
}

# Prints: x y width height
window_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF }
        /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF }
        /Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# wait_for_exit SECONDS: as wait_for_exit_code, for a caller that does not
# look at the exit status.
wait_for_exit() { wait_for_exit_code "$1"; }

expect_equal() {
    if [ "$2" != "$3" ]; then
        echo "FAILED $1: got '$2', expected '$3'" >&2
        exit 1
    fi
}

fail() { echo "FAILED $*" >&2; exit 1; }

# eventually SECONDS COMMAND...: polls the command until it succeeds, for up
# to SECONDS; fails (returns 1) when it never does.
eventually() {
    local seconds="$1"; shift
    for _ in $(seq 1 $(( seconds * 5 ))); do
        if "$@"; then return 0; fi
        sleep 0.2
    done
    return 1
}

# read_options NAME... -- ARGUMENTS...: each "--NAME VALUE" among the
# arguments sets the variable NAME (a dash in NAME is an underscore in the
# variable); a NAME not given is empty. Any other argument ends the script
# with status 2.
read_options() {
    local names=() option known
    while [ "$1" != "--" ]; do
        names+=("$1")
        printf -v "${1//-/_}" '%s' ""
        shift
    done
    shift
    while [ $# -gt 0 ]; do
        known=""
        for option in "${names[@]}"; do
            if [ "$1" = "--$option" ]; then known="$option"; fi
        done
        if [ -z "$known" ]; then echo "unknown argument: $1" >&2; exit 2; fi
        printf -v "${known//-/_}" '%s' "$2"
        shift 2
    done
}

expect_near() {
    local difference=$(( $2 - $3 ))
    if [ "${difference#-}" -gt "$4" ]; then
        echo "FAILED $1: got $2, expected $3 (within $4)" >&2
        exit 1
    fi
}

# The program runs as an ordinary user, as people run it: as root a missing
# permission would go unnoticed. Tests run as root (as in CI) hand it to the
# unprivileged user "nobody"; run as anyone else, the program runs as them.
test_user_id=65534

running_as_root() { [ "$(id -u)" -eq 0 ]; }

# user_scratch DIR: a scratch folder the program's user owns (DIR itself).
user_scratch() {
    chmod 755 "$1"
    if running_as_root; then chown -R "$test_user_id:$test_user_id" "$1"; fi
}

# user_copy DIR FILE: a copy of FILE in DIR/bin, which the program's user can
# run even when the checkout is in a folder it cannot enter. Prints its path.
user_copy() {
    local bin="$1/bin"
    mkdir -p "$bin"
    chmod 755 "$bin"
    cp "$2" "$bin/"
    chmod 755 "$bin/$(basename "$2")"
    echo "$bin/$(basename "$2")"
}

# exec_as_user COMMAND...: becomes the command, run as the program's user.
# It replaces the calling shell: start it in the background with &, so that
# $! is the program's own process id.
exec_as_user() {
    if running_as_root; then
        exec setpriv --reuid="$test_user_id" --regid="$test_user_id" --clear-groups -- "$@"
    else
        exec "$@"
    fi
}

# wait_for_exit_code SECONDS: waits for the program to end and sets exit_code
# to its exit status (128 + the signal's number when a signal ended it); the
# script fails when it has not ended within SECONDS.
wait_for_exit_code() {
    local seconds="$1"
    for _ in $(seq 1 $(( seconds * 10 ))); do
        if ! kill -0 "$program_pid" 2>/dev/null; then
            exit_code=0
            wait "$program_pid" 2>/dev/null || exit_code=$?
            program_pid=""
            return 0
        fi
        sleep 0.1
    done
    echo "the program did not quit within $seconds s" >&2
    exit 1
}

# scratch_folders: a scratch folder, $work, removed on exit with the program
# and the X server, holding the program's user's home ($HOME), data folder
# ($XDG_DATA_HOME), temporary folder ($TMPDIR) and runtime folder
# ($XDG_RUNTIME_DIR, private as a runtime folder is). Sets settings and
# preset_folder, where the program keeps its session and its presets.
scratch_folders() {
    work="$(mktemp -d)"
    trap 'stop_program; stop_xvfb; rm -rf "$work"' EXIT
    export HOME="$work/home"
    export XDG_DATA_HOME="$work/data"
    export XDG_RUNTIME_DIR="$work/run"
    export TMPDIR="$work/tmp"
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$TMPDIR"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    settings="$HOME/.config/$title/$title.settings"
    preset_folder="$XDG_DATA_HOME/Tamberlyn_Audio/Vostrel_TQ9_Control"
}

# scratch_session [VARIABLE...]: scratch_folders, owned by the program's user.
# Each VARIABLE holds the path of a program or library; it is copied where the
# program's user can run it, and the variable then holds the copy's path.
scratch_session() {
    scratch_folders
    local variable
    for variable in "$@"; do
        printf -v "$variable" '%s' "$(user_copy "$work" "${!variable}")"
    done
    user_scratch "$work"
}

# The folder of the tests, this file's.
tests_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$tests_dir/program_helpers.sh"
