#!/usr/bin/env bash
# The Windows installer under Wine in Xvfb, in a scratch Wine prefix: it
# installs silently, the program starts and draws its editor (compared with
# the Linux screenshot in broad strokes), and every way Windows closes a
# program ends it within 10 s with its session saved where Windows keeps it,
# read back at the next start: the close button, Alt+F4, WM_CLOSE to the
# framework's hidden message window alone, taskkill, and the end of the
# session. The program runs on Wine's virtual desktop, where its windows are
# Wine's own rather than X windows: clicks and keys reach them without a
# window manager. tq9-send-message (TQ9_WINTOOLS names its folder) finds the
# program's windows and sends them what Windows would.
# Exits 77 (skipped) when Wine itself cannot start here.
#   wine_installer_test.sh <installer> <Linux screenshot>
set -euo pipefail

installer="$1"
reference="$2"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -f "$installer" ]; then
    echo "FAILED no installer at $installer (scripts/package windows makes it)" >&2
    exit 1
fi
send_message_exe="${TQ9_WINTOOLS:-}/tq9-send-message.exe"
if [ ! -f "$send_message_exe" ]; then
    echo "FAILED no tq9-send-message.exe in TQ9_WINTOOLS (${TQ9_WINTOOLS:-unset}); the Windows build makes it" >&2
    exit 1
fi
source "$here/../xvfb_helpers.sh"

work="$(mktemp -d)"
stop_wine() { if [ -d "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi; }
trap 'stop_program; stop_wine; stop_xvfb; rm -rf "$work"' EXIT

# Everything Wine writes stays in the scratch folder: its prefix, and the
# menu entries and caches it would otherwise put in the home folder.
export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No desktop menu entries, and no offer to download Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
mkdir -p "$HOME"

start_xvfb 1600x1000

if ! timeout 300 wine wineboot --init >"$work/wineboot.log" 2>&1 || ! timeout 60 wineserver -w; then
    echo "SKIPPED: Wine cannot start here: $(tail -n 3 "$work/wineboot.log" | tr '\n' ' ')"
    exit 77
fi
# Every program of the prefix on one virtual desktop the size of the screen.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1600x1000 /f >/dev/null 2>&1
timeout 60 wineserver -w
cp "$send_message_exe" "$work/send-message.exe"

drive="$WINEPREFIX/drive_c"
folder="$drive/Program Files/Vostrel TQ9 Control"
program="$folder/bin/vostrel-tq9-control.exe"
user="$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')"
settings="$drive/users/$user/AppData/Roaming/Vostrel TQ9 Control/Vostrel TQ9 Control.settings"
title="Vostrel TQ9 Control"

# 1. A silent install: the program, the VST3 bundle where hosts look, a
# Start-menu entry.
timeout 120 wine "$installer" /S
timeout 60 wineserver -w
[ -f "$program" ] || fail "no program at $program"
[ -d "$drive/Program Files/Common Files/VST3/Vostrel TQ9 Control.vst3" ] || fail "no VST3 bundle in Common Files\\VST3"
[ -n "$(find "$drive" -path '*Start Menu*' -name "$title.lnk")" ] || fail "no Start-menu entry"
echo "installed: $(du -sh "$folder" | cut -f1)"

# The rows where the editor's horizontal rules are, counted from the
# window's bottom edge, and its background colour: from a column near the
# left edge, where nothing else is drawn between the title bar and the
# status line. The two rules span the editor's width.
#   editor_outline IMAGE X Y HEIGHT  prints: background rule-row rule-row
editor_outline() {
    convert "$1" -crop "1x$4+$2+$3" +repage -depth 8 txt:- | awk -v height="$4" '
        NR > 1 { split ($1, at, "[,:]"); colour[at[2]] = $3; count[$3]++ }
        END {
            for (c in count) if (count[c] > most) { most = count[c]; background = c }
            # Where rows that differ from the background begin, below the
            # title bar; a one-pixel rule on a half-pixel boundary covers two.
            line = background
            for (row = 40; row < height - 10; row++)
                if (colour[row] != background && colour[row - 1] == background) line = line " " (height - row)
            print line
        }'
}

read -r want_background want_rules < <(editor_outline "$reference" 3 0 "$(identify -format '%h' "$reference")")
echo "the Linux screenshot: background $want_background, rules at ${want_rules// /, } px above the bottom edge"

image="vostrel-tq9-control.exe"

start_program_in_wine() {
    (cd "$folder/bin" && exec wine "$program" >"$1" 2>&1) &
    program_pid=$!
}

send_message() {
    wine "$work/send-message.exe" "$@" 2>/dev/null | tr -d '\r'
}

# Prints the main window's "x y width height" on the screen once it is there
# with its size (the framework makes it empty first).
wait_for_program_window() {
    local x y w h
    for _ in $(seq 1 150); do
        read -r x y w h < <(send_message where "$image" "$title") || true
        if [ "${w:-0}" -gt 0 ] && [ "${h:-0}" -gt 0 ]; then
            sleep 0.3
            send_message where "$image" "$title"
            return 0
        fi
        sleep 0.2
    done
    fail "no window titled '$title'"
}

setting() {
    sed -n "s/.*name=\"$1\" val=\"\([^\"]*\)\".*/\1/p" "$settings"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# 2. First start: the window with the editor drawn.
start_program_in_wine "$work/run1.log"
read -r x y w h < <(wait_for_program_window)
echo "first start: ${w}x${h} at $x,$y"
# The first frame may follow the window by a moment.
for _ in $(seq 1 20); do
    import -window root "$work/screen.png"
    read -r background rules < <(editor_outline "$work/screen.png" $(( x + 3 )) "$y" "$h")
    [ "$background $rules" != "$want_background $want_rules" ] || break
    sleep 0.5
done
echo "under Wine: background $background, rules at ${rules// /, } px above the bottom edge"
expect_equal "background colour" "$background" "$want_background"
read -r want_top want_bottom <<<"$want_rules"
read -r top bottom <<<"$rules"
expect_near "upper rule" "${top:-0}" "$want_top" 2
expect_near "lower rule" "${bottom:-0}" "$want_bottom" 2

# The program keeps its session on disk while it runs, written within about a
# second of a change (the first start's included).
sleep 4
[ -f "$settings" ] || fail "no settings file at $settings while the program runs"
[ -d "$drive/users/Public/Documents/Tamberlyn_Audio/Vostrel_TQ9_Control" ] || fail "no preset folder in the public documents"
[ -d "$drive/users/$user/AppData/Roaming/logs" ] || fail "no log folder in the application data"

# 3. Each way Windows closes a program, from a start where the last one left
# the window. Just before the request the window goes to a place of its own
# and the settings file is removed, so the file found after the end was
# written since, with that place. Only the 10 s bound is asserted; the times
# are printed.
close_button() {
    # The framework's close button: the title bar's rightmost, 26 px high.
    xdotool mousemove $(( $1 + $3 - 14 )) $(( $2 + 13 )) click 1
}
alt_f4() {
    xdotool mousemove $(( $1 + $3 / 2 )) $(( $2 + $4 / 2 )) key alt+F4
}
close_message_window() {
    send_message close "$image" JUCEWindow >/dev/null
}
taskkill_close() {
    wine taskkill /im "$image" >/dev/null 2>&1
}
end_session() {
    send_message endsession "$image" >"$work/endsession.log"
    grep -q "the session ends" "$work/endsession.log" || fail "the program did not let the session end: $(cat "$work/endsession.log")"
}

closes=(close_button alt_f4 close_message_window taskkill_close end_session)
names=("the close button" "Alt+F4" "WM_CLOSE to the hidden message window" "taskkill" "the end of the session")
previous=""
for i in "${!closes[@]}"; do
    if [ "$i" -gt 0 ]; then
        start_program_in_wine "$work/run-$i.log"
        read -r x y w h < <(wait_for_program_window)
        expect_equal "the position read back before ${names[$i]}" "$x,$y" "$previous"
    fi
    # A moment for the session saver's first look, so that only the move
    # remains to be saved.
    sleep 2
    x=$(( 60 + 40 * i )) y=$(( 50 + 30 * i ))
    rm -f "$settings"
    send_message move "$image" "$title" "$x" "$y" >/dev/null || fail "cannot move the window"
    started="$(now_ms)"
    "${closes[$i]}" "$x" "$y" "$w" "$h"
    wait_for_exit_code 10
    elapsed=$(( $(now_ms) - started ))
    printf 'closed by %s: ended in %d.%02d s, exit code %d\n' "${names[$i]}" $(( elapsed / 1000 )) $(( elapsed % 1000 / 10 )) "$exit_code"
    expect_equal "the exit code after ${names[$i]}" "$exit_code" 0
    [ -f "$settings" ] || fail "no settings written on ${names[$i]}"
    for key in filterState windowScale; do
        [ -n "$(setting "$key")" ] || fail "the settings have no $key after ${names[$i]}: $(cat "$settings")"
    done
    expect_equal "the position saved on ${names[$i]}" "$(setting windowX),$(setting windowY)" "$x,$y"
    previous="$x,$y"
done

echo "Windows installer under Wine: passed"
