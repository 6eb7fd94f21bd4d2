#!/usr/bin/env bash
# End to end: the display scale comes back with the window's position, and the
# window stays wholly on the screen whatever the scale and the screen. The real
# program under Xvfb, run as an ordinary user with a scratch home, on a large
# screen, then a smaller one, then one smaller than the window at 150 %.
#   window_scale_e2e.sh <program> <settings probe>
set -euo pipefail

program="$1" probe="$2"
source "$(dirname "$0")/../xvfb_helpers.sh"

scratch_session program
round=0

start() {
    round=$(( round + 1 ))
    exec_as_user "$program" >"$work/run$round.log" 2>&1 &
    program_pid=$!
    window="$(wait_for_window "$title")"
    geometry
}

# Sets x, y, w and h: the window's place and size on the screen, in pixels.
geometry() {
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    x="$X" y="$Y" w="$WIDTH" h="$HEIGHT"
}

# on_screen WIDTH HEIGHT: all of the window lies on a screen of that size.
on_screen() {
    geometry
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $(( x + w )) -le "$1" ] && [ $(( y + h )) -le "$2" ]
}

# A click a loaded machine's server lost is made again; a program that does
# not quit on a click it got fails all the same.
close_window() {
    for _ in 1 2; do
        xdotool mousemove --window "$window" $(( w - 20 )) 14 click 1
        for _ in $(seq 1 50); do
            kill -0 "$program_pid" 2>/dev/null || break 2
            sleep 0.1
        done
    done
    wait_for_exit 20
}

stored() { sed -n "s|.*<VALUE name=\"$1\" val=\"\([^\"]*\)\"/>.*|\1|p" "$settings"; }

# store KEY VALUE: as another version of the program, or a damaged file, might have left it.
store() { sed -i "s|<VALUE name=\"$1\" val=\"[^\"]*\"/>|<VALUE name=\"$1\" val=\"$2\"/>|" "$settings"; }

# 1. At 100 % on a large screen, near its right and bottom edges.
start_xvfb 2560x1440
start
full_w="$w" full_h="$h"
xdotool windowmove "$window" 1400 700
eventually 3 on_screen 2560 1440 || fail "the window moved to 1400,700 is not wholly on the screen"
geometry
echo "100 %: ${w}x$h at $x,$y"
expect_equal "moved near the edges" "$x,$y" "1400,700"

# 2. 150 % chosen in the scaling box: the window grows and is moved back so
# that all of it stays on the screen.
editor_origin
xdotool mousemove $(( ox + editor_width - 35 )) $(( oy + editor_height - 17 )) click 1
sleep 0.8
for _ in 1 2 3 4 5; do
    xdotool key Down
    sleep 0.1
done
xdotool key Return
grown() { geometry; [ "$w" -gt $(( full_w * 14 / 10 )) ]; }
eventually 5 grown || fail "the window did not grow to 150 %: ${w}x$h"
eventually 3 on_screen 2560 1440 || fail "at 150 % the window is not wholly on the screen: ${w}x$h at $x,$y"
echo "150 % chosen: ${w}x$h at $x,$y"
expect_near "width at 150 %" "$w" $(( full_w * 3 / 2 )) 3
expect_near "height at 150 %" "$h" $(( full_h * 3 / 2 )) 3
scaled_w="$w" scaled_h="$h"

# 3. Closed: the scale is stored beside the position, which is in the
# program's own coordinates at that scale (pixels divided by 1.5).
close_window
echo "stored: $("$probe" "$settings") windowScale=$(stored windowScale)"
expect_equal "stored scale" "$(stored windowScale)" "150"
expect_near "stored x" "$(stored windowX)" $(( x * 2 / 3 )) 1
expect_near "stored y" "$(stored windowY)" $(( y * 2 / 3 )) 1

# 4. A smaller screen, on which the stored place puts the window past the
# right edge: at 150 % again, and wholly on the screen.
stop_xvfb
start_xvfb 1920x1200
[ $(( $(stored windowX) * 3 / 2 + scaled_w )) -gt 1920 ] || fail "the stored place fits the smaller screen; nothing is shown"
start
echo "smaller screen: ${w}x$h at $x,$y"
expect_near "width at 150 % on the smaller screen" "$w" "$scaled_w" 3
expect_near "height at 150 % on the smaller screen" "$h" "$scaled_h" 3
on_screen 1920 1200 || fail "on the smaller screen the window is not wholly on it: ${w}x$h at $x,$y"
close_window

# 5. A damaged scale and a place far off every screen: 100 %, wholly on it.
store windowScale 1000
store windowX 5000
store windowY -3000
start
echo "scale 1000 stored: ${w}x$h at $x,$y"
expect_near "width with a damaged scale" "$w" "$full_w" 3
on_screen 1920 1200 || fail "with a damaged scale the window is not wholly on the screen: ${w}x$h at $x,$y"
close_window
expect_equal "scale stored after a damaged one" "$(stored windowScale)" "100"

# 6. A screen smaller than the window at 150 %, stored near its right edge:
# the window keeps its size and its top-left is on the screen, so that its
# title bar can be reached.
stop_xvfb
start_xvfb 1024x768
store windowScale 150
store windowX 600
store windowY 400
start
echo "screen smaller than the window: ${w}x$h at $x,$y"
expect_near "width at 150 % on the small screen" "$w" "$scaled_w" 3
expect_equal "top-left on the small screen" "$x,$y" "0,0"
# Its close button is off the screen: the desktop's way of asking it to quit.
kill -TERM "$program_pid"
wait_for_exit 20
expect_equal "scale stored on the small screen" "$(stored windowScale)" "150"

echo "end to end: passed"
