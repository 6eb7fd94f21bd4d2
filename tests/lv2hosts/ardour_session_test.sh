#!/usr/bin/env bash
# Both plug-in formats in Ardour's session scripting (ardour7-lua, no window,
# dummy audio engine): inserted on tracks, Mode set, the session saved and
# loaded again, and the plug-ins back with that Mode; the LV2, its state
# pointed at a virtual unit (preloaded into Ardour), sends the unit the loaded
# session and takes a turn of the unit's knob (ardour_session.lua).
# Ardour finds VST3 plug-ins only once its scanner has indexed them; the
# test indexes its own copy. Run as an unprivileged user when started as root,
# with an Xvfb of its own for the plug-ins, which open an X display even with
# no window.
#   ardour_session_test.sh --vst3 BUNDLE --lv2 BUNDLE --uri URI --preload LIBRARY --unit-tool TQ9_UNIT
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../xvfb_helpers.sh"

read_options vst3 lv2 uri preload unit-tool -- "$@"
if [ -z "$vst3" ] || [ -z "$lv2" ] || [ -z "$uri" ] || [ -z "$preload" ] || [ -z "$unit_tool" ]; then
    echo "usage: $0 --vst3 BUNDLE --lv2 BUNDLE --uri URI --preload LIBRARY --unit-tool TQ9_UNIT" >&2
    exit 2
fi
ardour_libraries=/usr/lib/ardour7
if ! command -v ardour7-lua >/dev/null; then
    echo "ardour7-lua not found: scripts/setup installs it (package ardour)" >&2
    exit 1
fi
started=$(date +%s)

scratch="$(mktemp -d /tmp/tq9-ardour-test.XXXXXX)"
trap 'stop_xvfb; rm -rf "$scratch"' EXIT
# The user's own plug-in folders, where hosts look and a home install puts them.
home="$scratch/home"
mkdir -p "$home/.vst3" "$home/.lv2" "$scratch/runtime" "$scratch/tmp"
cp -r "$vst3" "$home/.vst3/"
cp -r "$lv2" "$home/.lv2/"
# Ardour takes the scanner's index for stale unless it is newer than the
# module, to the second.
touch -d "1 minute ago" "$home/.vst3/$(basename "$vst3")/Contents/"*/*.so
cp "$here/ardour_session.lua" "$scratch/"
preload="$(user_copy "$scratch" "$preload")"
unit_tool="$(user_copy "$scratch" "$unit_tool")"
user_scratch "$scratch"
chmod 700 "$scratch/runtime"
start_xvfb 640x480
user_env=(env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp")
as_user() { (exec_as_user "${user_env[@]}" "$@"); }

echo "--- ardour-vst3-scanner"
as_user env LD_LIBRARY_PATH="$ardour_libraries" timeout 60 "$ardour_libraries/ardour-vst3-scanner" \
    "$home/.vst3/$(basename "$vst3")"

echo "--- ardour7-lua"
status=0
# Only the plug-ins call the HID library, so only they meet the virtual unit.
as_user env TQ9_SESSION_DIR="$scratch/session" TQ9_LV2_URI="$uri" TQ9_UNIT_TOOL="$unit_tool" \
    TQ9_VIRTUAL_UNITS=VU000001 TQ9_VIRTUAL_UNIT_SOCKET="$scratch/unit.sock" LD_PRELOAD="$preload" \
    timeout 120 ardour7-lua "$scratch/ardour_session.lua" >"$scratch/ardour.log" 2>&1 || status=$?
cat "$scratch/ardour.log"
if [ "$status" -ne 0 ] || ! grep -qx "ardour: passed" "$scratch/ardour.log"; then
    echo "FAILED the session in Ardour (status $status)" >&2
    exit 1
fi
echo "ardour: passed in $(( $(date +%s) - started )) s"
