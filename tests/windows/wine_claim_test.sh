#!/usr/bin/env bash
# One writer per unit across processes on Windows: two processes that claim
# one serial under Wine (tq9-claim-probe, which claims as the link does). The
# second is refused while the first holds the unit, and claims it once the
# first has given it up, ended, or been killed; a serial that differs only in
# a character the claim's name cannot hold is another unit. Exits 77
# (skipped) when Wine itself cannot start here.
#   wine_claim_test.sh <tq9-claim-probe.exe>
set -euo pipefail

probe="$1"
here="$(cd "$(dirname "$0")" && pwd)"
[ -f "$probe" ] || { echo "FAILED no probe at $probe" >&2; exit 1; }
source "$here/../xvfb_helpers.sh"

work="$(mktemp -d)"
holder_pid=""
stop_holder() { if [ -n "$holder_pid" ]; then kill -KILL "$holder_pid" 2>/dev/null || true; fi; }
stop_wine() { if [ -d "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi; }
trap 'stop_holder; stop_wine; stop_xvfb; rm -rf "$work"' EXIT

export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
mkdir -p "$HOME"
cp "$probe" "$work/probe.exe"

start_xvfb 640x480

if ! timeout 300 wine wineboot --init >"$work/wineboot.log" 2>&1 || ! timeout 60 wineserver -w; then
    echo "SKIPPED: Wine cannot start here: $(tail -n 3 "$work/wineboot.log" | tr '\n' ' ')"
    exit 77
fi

serial="TQ9-0001.a"

# claim SERIAL: a probe that answers and ends at once; prints its answer.
claim() {
    timeout 60 wine "$work/probe.exe" "$1" </dev/null 2>/dev/null | tr -d '\r' || true
}

# start_holder SERIAL: a probe that claims and holds until its input closes.
start_holder() {
    rm -f "$work/hold" "$work/holder.out"
    mkfifo "$work/hold"
    wine "$work/probe.exe" "$1" 120 <"$work/hold" >"$work/holder.out" 2>/dev/null &
    holder_pid=$!
    exec 5>"$work/hold"
    eventually 60 grep -q claimed "$work/holder.out" || fail "the first probe did not claim $1: $(cat "$work/holder.out")"
}

wait_for_holder() {
    for _ in $(seq 1 100); do
        if ! kill -0 "$holder_pid" 2>/dev/null; then
            wait "$holder_pid" 2>/dev/null || true
            holder_pid=""
            return 0
        fi
        sleep 0.1
    done
    fail "the first probe did not end"
}

# 1. Held, then given up: the probe's input closes, it releases and ends.
start_holder "$serial"
expect_equal "a second claim while the first holds" "$(claim "$serial")" "refused"
expect_equal "another serial with the same letters and digits" "$(claim "TQ9-0001:a")" "claimed"
exec 5>&-
wait_for_holder
expect_equal "a claim after the first gave up" "$(claim "$serial")" "claimed"

# 2. Held, then killed: the system drops the claim with its holder.
start_holder "$serial"
expect_equal "a second claim while the first holds" "$(claim "$serial")" "refused"
wine taskkill /f /im probe.exe >/dev/null 2>&1
wait_for_holder
exec 5>&-
expect_equal "a claim after the first was killed" "$(claim "$serial")" "claimed"

echo "unit claim across processes under Wine: passed"
