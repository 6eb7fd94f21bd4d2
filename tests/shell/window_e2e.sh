#!/usr/bin/env bash
# End to end: the program under Xvfb with an empty home folder.
#   window_e2e.sh <program> <settings probe>
set -euo pipefail

program="$1" probe="$2"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_folders
start_xvfb 1600x1000

# start LOG: the program started; sets window, and x y w h, its place and size.
start() {
    start_program "$program" "$1"
    window="$(wait_for_window "$title")"
    read -r x y w h < <(window_geometry "$window")
}

# 1. First start: centred on the screen.
start "$work/run1.log"
echo "first start: ${w}x${h} at $x,$y"
expect_near "centred x" "$x" $(( (1600 - w) / 2 )) 4
expect_near "centred y" "$y" $(( (1000 - h) / 2 )) 4

# 2. Move it, then close it with the mouse on its close button (top right).
xdotool windowmove "$window" 123 145
sleep 0.5
read -r x y w h < <(window_geometry "$window")
xdotool mousemove --window "$window" $(( w - 20 )) 14 click 1
wait_for_exit 20
probe_out="$("$probe" "$settings")"
echo "after close: $probe_out"
expect_equal "saved state" "$probe_out" "windowX=$x windowY=$y root=Lyrasene params=35 device=1"

# 3. Second start: at the stored position. The saved state is removed first
# so that step 4 shows it written again.
sed -i '/name="filterState"/d' "$settings"
start_program "$program" "$work/run2.log"
window="$(wait_for_window "$title")"
read -r x2 y2 w2 h2 < <(window_geometry "$window")
echo "second start: at $x2,$y2"
expect_equal "stored position" "$x2,$y2" "$x,$y"

# 4. SIGTERM: the state is still saved.
kill -TERM "$program_pid"
wait_for_exit 20
probe_out="$("$probe" "$settings")"
echo "after SIGTERM: $probe_out"
expect_equal "state saved on SIGTERM" "$probe_out" "windowX=$x windowY=$y root=Lyrasene params=35 device=1"

# 5. A corrupt settings file: the program still starts, centred.
printf '<?xml version="1.0"?><PROPERTIES><VALUE name="windowX" val=' > "$settings"
start "$work/run3.log"
echo "corrupt settings: at $x,$y"
expect_near "centred x with corrupt settings" "$x" $(( (1600 - w) / 2 )) 4
expect_near "centred y with corrupt settings" "$y" $(( (1000 - h) / 2 )) 4
xdotool mousemove --window "$window" $(( w - 20 )) 14 click 1
wait_for_exit 20

# 6. A settings folder that cannot be written (a file stands in its place):
# the program starts centred and quits cleanly.
rm -rf "$(dirname "$settings")"
touch "$(dirname "$settings")"
start "$work/run4.log"
echo "unwritable settings folder: at $x,$y"
expect_near "centred x without a settings folder" "$x" $(( (1600 - w) / 2 )) 4
xdotool mousemove --window "$window" $(( w - 20 )) 14 click 1
wait_for_exit 20

echo "end to end: passed"
