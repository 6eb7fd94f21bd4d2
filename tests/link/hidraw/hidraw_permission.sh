#!/usr/bin/env bash
# Runs one case of the hidraw suite as an ordinary user, with scratch home,
# temporary and runtime folders: as root a missing permission goes unnoticed.
#   hidraw_permission.sh <hidraw suite> <run-preloaded> <test name>
set -euo pipefail

suite="$1" wrapper="$2" test_name="$3"
source "$(dirname "$0")/../../xvfb_helpers.sh"

scratch_session suite wrapper

status=0
(cd "$work" && exec_as_user "$wrapper" "$suite" --gtest_filter="$test_name") >"$work/log" 2>&1 || status=$?
cat "$work/log"

if [ "$status" -ne 0 ]; then
    echo "FAILED $test_name exited with $status" >&2
    exit 1
fi

# A skip would pass without having tried the node.
grep -q "^\[  PASSED  \] 1 test" "$work/log" || { echo "FAILED $test_name did not run" >&2; exit 1; }
grep -q "SKIPPED" "$work/log" && { echo "FAILED $test_name was skipped" >&2; exit 1; }
exit 0
