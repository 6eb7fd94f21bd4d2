#!/usr/bin/env bash
# The plug-in host test under Xvfb, with a virtual unit preloaded in place of
# the HID library, so that a plug-in never reaches real hardware and the test
# can drive the unit through its socket. Home, runtime and temporary folders
# are the run's own and removed at the end.
#   plugin_host.sh <test program> <virtual unit library> <test arguments>...
set -euo pipefail

program="$1"
preload="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../xvfb_helpers.sh"

work="$(mktemp -d)"
trap 'stop_xvfb; rm -rf "$work"' EXIT
export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/runtime"
export TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
export TQ9_VIRTUAL_UNITS=VU000001
export TQ9_VIRTUAL_UNIT_SOCKET="$work/unit.sock"

start_xvfb 1600x1000

status=0
LD_PRELOAD="$preload" "$program" "$@" || status=$?
exit "$status"
