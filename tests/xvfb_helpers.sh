# Helpers for end-to-end tests of the real program under Xvfb.
# Source it; it defines start_xvfb, stop_xvfb, start_program, stop_program,
# wait_for_window, window_geometry, wait_for_exit, expect_equal, expect_near.

xvfb_pid=""
program_pid=""

start_xvfb() {
    local size="$1"
    local fifo
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" 2>/dev/null &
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

# Prints: x y width height
window_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF }
        /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF }
        /Height:/ { h = $NF }
        END { print x, y, w, h }'
}

wait_for_exit() {
    local seconds="$1"
    for _ in $(seq 1 $(( seconds * 10 ))); do
        if ! kill -0 "$program_pid" 2>/dev/null; then
            wait "$program_pid" 2>/dev/null || true
            program_pid=""
            return 0
        fi
        sleep 0.1
    done
    echo "the program did not quit within $seconds s" >&2
    exit 1
}

expect_equal() {
    if [ "$2" != "$3" ]; then
        echo "FAILED $1: got '$2', expected '$3'" >&2
        exit 1
    fi
}

expect_near() {
    local difference=$(( $2 - $3 ))
    if [ "${difference#-}" -gt "$4" ]; then
        echo "FAILED $1: got $2, expected $3 (within $4)" >&2
        exit 1
    fi
}
