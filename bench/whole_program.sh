#!/usr/bin/env bash
# The whole program under Xvfb against a minimal window built from the same
# framework library: start-up to first paint, peak memory, idle CPU with and
# without a connected virtual unit, and a front-panel flood.
#   bench/whole_program.sh BUILD_DIR [idle seconds] [start-up runs] [flood seconds]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
idle_seconds="${2:-10}"
runs="${3:-5}"
flood_seconds="${4:-10}"
flood_rate=1000
program="$build/bin/vostrel-tq9-control"
minimal="$build/bin/tq9-minimal-window"
shim="$build/lib/libtq9_first_paint.so"

work="$(mktemp -d)"
source "$root/bench/program_helpers.sh"
trap 'stop_program; stop_xvfb; rm -rf "$work"' EXIT
# Without -noreset the server resets whenever its last client leaves, and a
# start that follows a quick exit waits for that reset: the order of the runs
# would decide the figures.
start_xvfb 1600x1000 -noreset

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a == "n/a" || b == "n/a" || b + 0 == 0) print "n/a"; else printf "%.2f\n", a / b }'
}

row() {
    printf "%-44s %10s %10s %9s   %s\n" "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"
}

# One start: milliseconds from launch to the first image put on the screen,
# the processor milliseconds used by then, and the peak resident memory once
# the window has settled.
start_once() {
    local binary="$1" window_title="$2" paint="$work/first-paint"
    rm -f "$paint"
    new_home
    export TQ9_FIRST_PAINT_FILE="$paint"
    export TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock"
    ( TQ9_LAUNCH_TIME="$EPOCHREALTIME" LD_PRELOAD="$shim:$build/lib/libtq9_virtual_unit_preload.so" exec "$binary" ) \
        >"$work/start.log" 2>&1 &
    program_pid=$!
    wait_for_window "$window_title" >/dev/null
    for _ in $(seq 1 50); do
        [ -s "$paint" ] && break
        sleep 0.1
    done
    sleep 1
    echo "$(cat "$paint" 2>/dev/null || echo n/a n/a) $(peak_rss_kb "$program_pid")"
    kill -TERM "$program_pid"
    wait_for_exit 20
}

: >"$work/program.starts"
: >"$work/minimal.starts"
for _ in $(seq 1 "$runs"); do
    start_once "$program" "$title" >>"$work/program.starts"
    start_once "$minimal" "Minimal Window" >>"$work/minimal.starts"
done
program_paint="$(cut -d' ' -f1 "$work/program.starts" | grep -v n/a | median)"
minimal_paint="$(cut -d' ' -f1 "$work/minimal.starts" | grep -v n/a | median)"
program_paint_cpu="$(cut -d' ' -f2 "$work/program.starts" | grep -v n/a | median)"
minimal_paint_cpu="$(cut -d' ' -f2 "$work/minimal.starts" | grep -v n/a | median)"
program_peak="$(cut -d' ' -f3 "$work/program.starts" | median)"
minimal_peak="$(cut -d' ' -f3 "$work/minimal.starts" | median)"

# Idle CPU of the whole process, measured after a settling pause.
idle_cpu() {
    local before after
    sleep 2
    before="$(cpu_seconds "$program_pid")"
    sleep "$idle_seconds"
    after="$(cpu_seconds "$program_pid")"
    awk -v a="$after" -v b="$before" -v s="$idle_seconds" 'BEGIN { printf "%.4f\n", (a - b) / s }'
}

# No unit at all.
new_home
start_with_unit "$program" "$work/none.log" ","
wait_for_window "$title" >/dev/null
cpu_none="$(idle_cpu)"
kill -TERM "$program_pid"
wait_for_exit 20

# The minimal window idling, for reference.
new_home
start_with_unit "$minimal" "$work/minimal.log" ","
wait_for_window "Minimal Window" >/dev/null
cpu_minimal="$(idle_cpu)"
kill -TERM "$program_pid"
wait_for_exit 20

# A virtual unit, connected through the device box.
new_home
start_with_unit "$program" "$work/unit.log" VU000001
window="$(wait_for_window "$title")"
wait_for_unit_socket
cpu_connected="n/a"
flood_lines=()
if connect_unit "$window"; then
    cpu_connected="$(idle_cpu)"

    # Front-panel flood in Dual Mono, where every control stands alone.
    unit press dual >/dev/null
    sleep 3
    unit clear >/dev/null
    rss_before="$(rss_kb "$program_pid")"
    cpu_before="$(cpu_seconds "$program_pid")"
    flood_out="$("$build/bin/tq9-panel-flood" --socket "$TQ9_VIRTUAL_UNIT_SOCKET" \
                     --rate "$flood_rate" --seconds "$flood_seconds" --seed 7 || true)"
    # Echoes would be written within the link's 2 s memory; wait past it.
    sleep 3
    cpu_after="$(cpu_seconds "$program_pid")"
    rss_after="$(rss_kb "$program_pid")"
    # Anything written for a channel control or mode button is an echo; the
    # notifier's messages (38, 40) and brightness (37) are not.
    echoes="$(unit record | awk '$3 == 2 && $4 <= 36' | wc -l)"
    unit_state="$(unit state)"
    close_window "$window" 20
    saved="$("$build/bin/tq9-state-probe" "$(settings_file)" || true)"
    unit_mode="$(sed -n 's/.* mode \([0-9]*\) .*/\1/p' <<<"$unit_state")"
    unit_values="$(grep '^values' <<<"$unit_state")"
    saved_mode="$(sed -n 's/^mode //p' <<<"$saved")"
    saved_values="$(grep '^values' <<<"$saved" || true)"
    matching="no"
    if [ "$unit_mode" = "$saved_mode" ] && [ "$unit_values" = "$saved_values" ]; then
        matching="yes"
    fi
    flood_lines+=("front-panel flood: $flood_out (asked $flood_rate per s for $flood_seconds s)")
    flood_lines+=("$(printf "%-44s %10s" "echoes written back to the unit" "$echoes")")
    flood_lines+=("$(printf "%-44s %10s" "saved parameters equal the unit's values" "$matching")")
    if [ "$matching" = "no" ]; then
        flood_lines+=("  unit:  mode $unit_mode $unit_values")
        flood_lines+=("  saved: mode $saved_mode $saved_values")
    fi
    flood_lines+=("$(printf "%-44s %10s %10s %9s   %s" "RSS at end / start of flood" "$rss_after" "$rss_before" \
                        "$(ratio "$rss_after" "$rss_before")" "kB")")
    flood_lines+=("$(printf "%-44s %10s" "CPU during flood and drain" \
                        "$(awk -v a="$cpu_after" -v b="$cpu_before" -v s="$(( flood_seconds + 3 ))" 'BEGIN { printf "%.3f", (a - b) / s }')")   CPU s per s")
else
    flood_lines+=("front-panel flood: not run, the program offers no device box to connect with")
    kill -TERM "$program_pid"
    wait_for_exit 20
fi

printf "\n%-44s %10s %10s %9s\n" "" "program" "minimal" "ratio"
row "start-up to first paint, median of $runs" "$program_paint" "$minimal_paint" "ms"
row "processor time to first paint, median of $runs" "$program_paint_cpu" "$minimal_paint_cpu" "ms"
row "peak memory (max RSS), median of $runs" "$program_peak" "$minimal_peak" "kB"
row "idle CPU, no unit, $idle_seconds s" "$cpu_none" "$cpu_minimal" "CPU s per s"
row "idle CPU, unit connected, $idle_seconds s" "$cpu_connected" "$cpu_minimal" "CPU s per s"
row "idle CPU, unit connected, against the target" "$cpu_connected" "0.0100" "CPU s per s (target: under 1 % of a core)"
printf "%s\n" "${flood_lines[@]}"
