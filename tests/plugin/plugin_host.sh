#!/usr/bin/env bash
# The plug-in host test under Xvfb, with a virtual unit preloaded in place of
# the HID library, so that a plug-in never reaches real hardware and the test
# can drive the unit through its socket. Home, runtime and temporary folders
# are the run's own and removed at the end.
#   plugin_host.sh <test program> <virtual unit library> <test arguments>...
set -euo pipefail

program="$1" preload="$2"
shift 2
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_folders
# The plug-ins find their folders in the home, as in a host of a user's own.
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
use_virtual_unit VU000001

start_xvfb 1600x1000

status=0
LD_PRELOAD="$preload" "$program" "$@" || status=$?
exit "$status"
