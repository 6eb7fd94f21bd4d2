#!/usr/bin/env bash
# The Windows installer under Wine in Xvfb, in a scratch Wine prefix: it
# installs silently, the program starts and draws its editor (compared with
# the Linux screenshot in broad strokes), closing it saves its settings where
# Windows keeps them, and a second start reads them back. Wine draws a first
# frame but stalls on later repaints, so only start-up and closing are checked.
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

start_program_in_wine() {
    (cd "$folder/bin" && exec wine "$program" >"$1" 2>&1) &
    program_pid=$!
}

# As Windows closes a program from its taskbar: WM_CLOSE to its windows. The
# mouse on the close button does not reach it, since Wine stalls after the
# first frame. Under Wine the program takes about 11 s to end once closed,
# far longer on a loaded machine.
close_program() {
    wine taskkill /im vostrel-tq9-control.exe >/dev/null
    wait_for_exit 120
}

# 2. First start: the window with the editor drawn. Settings saved while it
# runs are removed, so that closing it must write them.
start_program_in_wine "$work/run1.log"
window="$(wait_for_window "$title")"
read -r x y w h < <(window_geometry "$window")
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
# second of a change (the first start's included); closing keeps it there.
sleep 4
[ -f "$settings" ] || fail "no settings file at $settings while the program runs"
close_program
[ -f "$settings" ] || fail "no settings file at $settings"
for key in windowX windowY filterState; do
    grep -q "name=\"$key\"" "$settings" || fail "the settings have no $key: $(cat "$settings")"
done
[ -d "$drive/users/Public/Documents/Tamberlyn_Audio/Vostrel_TQ9_Control" ] || fail "no preset folder in the public documents"
[ -d "$drive/users/$user/AppData/Roaming/logs" ] || fail "no log folder in the application data"
echo "closed: settings saved"

# 3. Second start: at a position written into the saved settings.
sed -i -e 's/name="windowX" val="[^"]*"/name="windowX" val="137"/' \
       -e 's/name="windowY" val="[^"]*"/name="windowY" val="151"/' "$settings"
start_program_in_wine "$work/run2.log"
window="$(wait_for_window "$title")"
read -r x y w h < <(window_geometry "$window")
echo "second start: at $x,$y"
expect_equal "position read back" "$x,$y" "137,151"
close_program
grep -q 'name="windowX" val="137"' "$settings" || fail "the position was not kept: $(cat "$settings")"

echo "Windows installer under Wine: passed"
