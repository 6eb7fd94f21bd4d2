#!/usr/bin/env bash
# The LV2 plug-in in hosts we did not write, Debian's: lv2info reads its
# description, jalv runs it on a private dummy JACK server with parameters set
# and lists them, and stereo noise sent through jalv comes back unchanged, bit
# for bit. Hosts and server run as an unprivileged user when started as root.
# The plug-in opens an X display even with no window (":0" when DISPLAY is
# unset), so the test gives it an Xvfb of its own.
#   lv2hosts_test.sh --bundle DIR --uri URI --loop PROGRAM --lv2-core DIR
# DIR is the bundle ("Vostrel TQ9 Control.lv2"), PROGRAM tq9_jack_loop, and
# --lv2-core the LV2 core bundle, which defines the plug-in
# classes hosts file plug-ins by.
set -euo pipefail

source "$(dirname "$0")/../xvfb_helpers.sh"

read_options bundle uri loop lv2-core -- "$@"
if [ -z "$bundle" ] || [ -z "$uri" ] || [ -z "$loop" ] || [ -z "$lv2_core" ]; then
    echo "usage: $0 --bundle DIR --uri URI --loop PROGRAM --lv2-core DIR" >&2
    exit 2
fi
for tool in lv2info jalv jackd jack_wait jack_lsp; do
    command -v "$tool" >/dev/null || { echo "FAILED $tool is missing: run scripts/setup" >&2; exit 1; }
done

client="tq9-lv2hosts"
parameter_count=35
# Two seconds of audio at 48 kHz.
frames=96000
started=$(date +%s)

scratch="$(mktemp -d /tmp/tq9-lv2hosts-test.XXXXXX)"
server="tq9-lv2hosts-$$"
jackd_pid=""
jalv_pid=""
stop_hosts() {
    exec 7>&- 2>/dev/null || true
    local pid
    for pid in $jalv_pid $jackd_pid; do
        kill -TERM "$pid" 2>/dev/null || continue
        # jackd removes its shared memory when it ends by itself.
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    jalv_pid="" jackd_pid=""
    # What a killed server or client leaves in /dev/shm, found by the
    # server's private name.
    rm -f /dev/shm/jack_sem.*_"${server}"_* /dev/shm/jack_"${server}"_*
}
trap 'stop_hosts; stop_xvfb; rm -rf "$scratch"' EXIT

# A copy of the bundle and the loop program the unprivileged user can read,
# whatever folder the build is in; a home, runtime folder and JACK server
# name of the test's own.
mkdir -p "$scratch/lv2" "$scratch/home" "$scratch/runtime" "$scratch/tmp"
cp -r "$bundle" "$scratch/lv2/"
cp -r "$lv2_core" "$scratch/lv2/lv2core.lv2"
loop="$(user_copy "$scratch" "$loop")"
user_scratch "$scratch"
chmod 700 "$scratch/runtime"
start_xvfb 640x480
user_env=(env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
          TMPDIR="$scratch/tmp" LV2_PATH="$scratch/lv2" JACK_DEFAULT_SERVER="$server")
as_user() { (exec_as_user "${user_env[@]}" "$@"); }

#------------------------------------------------------------------------------
# lv2info: the description as hosts read it, without a word on stderr.
echo "--- lv2info"
status=0
as_user timeout 30 lv2info "$uri" >"$scratch/lv2info.out" 2>"$scratch/lv2info.err" || status=$?
cat "$scratch/lv2info.out"
if [ "$status" -ne 0 ] || [ -s "$scratch/lv2info.err" ]; then
    cat "$scratch/lv2info.err" >&2
    echo "FAILED lv2info: status $status or complaints on stderr" >&2
    exit 1
fi
expect_equal "plug-in found" "$(head -n 1 "$scratch/lv2info.out")" "$uri"
expect_equal "name" "$(sed -n 's/^\tName: *//p' "$scratch/lv2info.out")" "Vostrel TQ9 Control"
expect_equal "binary" "$(sed -n 's/^\tBinary: *//p' "$scratch/lv2info.out")" \
    "file://$scratch/lv2/Vostrel%20TQ9%20Control.lv2/libVostrel%20TQ9%20Control.so"
# Filed among the equalisers, as the VST3 is; its one preset has a name.
expect_equal "class" "$(sed -n 's/^\tClass: *//p' "$scratch/lv2info.out")" "Equaliser Plugin"
expect_equal "presets" "$(sed -n '/^\tPresets:/,/^$/ { /^\t  */ { s/^\t *//; /./p } }' "$scratch/lv2info.out")" \
    "Vostrel TQ9 Control"
# Ports: "symbol kind direction", kinds and directions in either order.
ports="$(awk '
    /^\tPort [0-9]+:/ { if (symbol != "") print symbol, kind, direction; symbol = kind = direction = "" }
    /#(AudioPort|AtomPort|ControlPort)$/ { sub(/.*#/, ""); kind = $0 }
    /#(InputPort|OutputPort)$/ { sub(/.*#/, ""); direction = $0 }
    /^\t\tSymbol:/ { symbol = $2 }
    END { if (symbol != "") print symbol, kind, direction }' "$scratch/lv2info.out")"
for port in "audio_in_1 AudioPort InputPort" "audio_in_2 AudioPort InputPort" \
            "audio_out_1 AudioPort OutputPort" "audio_out_2 AudioPort OutputPort" \
            "in AtomPort InputPort"; do
    grep -qxF "$port" <<<"$ports" || { echo "FAILED no port '$port' in:"$'\n'"$ports" >&2; exit 1; }
done
expect_equal "audio ports" "$(grep -c ' AudioPort ' <<<"$ports")" "4"

#------------------------------------------------------------------------------
# A dummy JACK server of the test's own: no sound card, the private name keeps
# it apart from any other server on the machine. Synchronous, so that every
# cycle waits for every client and what the plug-in returns arrives in the
# same cycle even on a busy machine; a long client timeout keeps a slow
# client in the graph.
echo "--- jackd"
exec_as_user "${user_env[@]}" jackd --sync --timeout 10000 --no-realtime -d dummy -r 48000 -p 256 \
    >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
if ! as_user jack_wait -w -t 10 >/dev/null 2>&1; then
    cat "$scratch/jackd.log" >&2
    echo "FAILED the dummy JACK server did not start" >&2
    exit 1
fi

#------------------------------------------------------------------------------
# jalv with parameters set on its command line: jalv 1.6 sends each as a
# patch:Set to the plug-in's control port (-d shows what it sends). Its
# console sets only control ports, none of which is a parameter; it lists
# the parameters ("controls") with the values it last heard from the plug-in,
# which reports none unless they change inside it.
echo "--- jalv"
mkfifo "$scratch/jalv.in"
chmod 666 "$scratch/jalv.in"
exec_as_user "${user_env[@]}" timeout 60 jalv -d -n "$client" -x \
    -c vostrel_tq9_control_mode=2 -c vostrel_tq9_control_gain_output_left=20 \
    "$uri" <"$scratch/jalv.in" >"$scratch/jalv.out" 2>"$scratch/jalv.err" &
jalv_pid=$!
# Held open until the end: jalv quits when its console input ends.
exec 7>"$scratch/jalv.in"
for _ in $(seq 1 200); do
    as_user jack_lsp 2>/dev/null | grep -qx "$client:audio_out_2" && break
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
if ! as_user jack_lsp 2>/dev/null | grep -qx "$client:audio_out_2"; then
    cat "$scratch/jalv.out" "$scratch/jalv.err" >&2
    echo "FAILED jalv did not bring up the plug-in's ports" >&2
    exit 1
fi

#------------------------------------------------------------------------------
# Audio through the plug-in in jalv, with those parameters set: the loop
# program plays noise into it and compares what comes back with what it sent.
echo "--- audio through jalv"
if ! as_user timeout 60 "$loop" "$client" audio_in_ audio_out_ "$frames" >"$scratch/loop.out" 2>&1; then
    cat "$scratch/loop.out" >&2
    echo "FAILED the audio did not pass through unaltered" >&2
    exit 1
fi
cat "$scratch/loop.out"
expect_equal "frames compared" "$(sed -n 's/^compared \([0-9]*\) frames x 2 channels.*/\1/p' "$scratch/loop.out")" "$frames"

echo "controls" >&7
sleep 1
exec 7>&-
status=0
wait "$jalv_pid" || status=$?
jalv_pid=""
cat "$scratch/jalv.out"
cat "$scratch/jalv.err"
expect_equal "jalv's exit status" "$status" "0"
if grep -Eiq "error|warning|unknown" "$scratch/jalv.err"; then
    echo "FAILED jalv complained" >&2
    exit 1
fi
for set in "mode 2.0" "gain_output_left 20.0"; do
    read -r name value <<<"$set"
    expect_equal "jalv sets $name" "$(grep -c "^vostrel_tq9_control_$name = ${value}00000\$" "$scratch/jalv.out")" "1"
    if ! grep -A1 -F "patch:property <$uri:$name>" "$scratch/jalv.out" | grep -qF "patch:value \"$value\"^^xsd:float"; then
        echo "FAILED no patch:Set of $name to $value sent to the plug-in" >&2
        exit 1
    fi
done
expect_equal "parameters listed" \
    "$(sed 's/^> //' "$scratch/jalv.out" | grep -o '^vostrel_tq9_control_[a-z_]* = ' | sort -u | wc -l)" \
    "$parameter_count"

echo "lv2hosts: passed in $(( $(date +%s) - started )) s"
