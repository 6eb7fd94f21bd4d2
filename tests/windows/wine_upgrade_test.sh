#!/usr/bin/env bash
# The Windows installer's upgrades and its uninstaller under Wine in Xvfb, in
# a scratch Wine prefix: the program's icon and version strings; an upgrade
# over a running copy replaces the program or fails, never reports success
# with the old file left; an upgrade finds a custom install folder by itself;
# the silent uninstaller keeps the user's data unless given /REMOVEUSERDATA,
# and leaves no registry key behind. Exits 77 (skipped) when Wine itself
# cannot start here.
#   wine_upgrade_test.sh <installer> <the program's version>
set -euo pipefail

installer="$1"
version="$2"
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
title="Vostrel TQ9 Control"
default_folder="$drive/Program Files/$title"
custom_folder="$drive/Custom Place/TQ9"
vst3="$drive/Program Files/Common Files/VST3/$title.vst3"
user="$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')"
roaming="$drive/users/$user/AppData/Roaming"
settings="$roaming/$title/$title.settings"
preset="$drive/users/Public/Documents/Tamberlyn_Audio/Vostrel_TQ9_Control/Warm.tq9preset"
log="$roaming/logs/lyrasene_log2024-05-01_10-00-00.txt"
other_log="$roaming/logs/another-program.log"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vostrel TQ9 Control'
vendor_key='HKLM\Software\Tamberlyn Audio'

# run_installer ARGUMENTS...: a silent install; sets status to its exit code.
run_installer() {
    status=0
    timeout 180 wine "$installer" /S "$@" || status=$?
    timeout 60 wineserver -w
}

# The uninstaller copies itself away and returns at once; wineserver -w
# waits for the copy.
run_uninstaller() {
    timeout 120 wine "$1/Uninstall.exe" /S "${@:2}"
    timeout 120 wineserver -w
}

registry_value() {
    wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v name="$1" '$1 == name { print $NF }'
}

has_key() { wine reg query "$1" >/dev/null 2>&1; }

# 1. A silent install, its entry in the list of installed programs, and the
# program's resources: its icon first, at the sizes Windows shows, and its
# names and version.
run_installer
expect_equal "exit code of the first install" "$status" 0
program="$default_folder/bin/vostrel-tq9-control.exe"
[ -f "$program" ] || fail "no program at $program"
[ -d "$vst3" ] || fail "no VST3 bundle in Common Files\\VST3"
pristine="$(sha256sum <"$program")"

wine reg query "$uninstall_key" /v DisplayIcon | grep -qF 'C:\Program Files\Vostrel TQ9 Control\bin\vostrel-tq9-control.exe' \
    || fail "DisplayIcon does not name the program: $(wine reg query "$uninstall_key" /v DisplayIcon)"
# Both copies of the VST3 bundle count in the size Windows shows; the
# uninstaller, written by the install, does not.
estimated_kib=$(( $(registry_value EstimatedSize) ))
installed_bytes=$(find "$default_folder" "$vst3" -type f ! -name Uninstall.exe -printf '%s\n' | awk '{ sum += $1 } END { print sum }')
(( estimated_kib * 1024 >= installed_bytes )) || fail "EstimatedSize $estimated_kib KiB is less than the $installed_bytes bytes installed"
(( estimated_kib * 1024 < installed_bytes + 1024 * 1024 )) || fail "EstimatedSize $estimated_kib KiB is far more than the $installed_bytes bytes installed"

wrestool -x --raw --type=16 "$program" | strings -el >"$work/version.txt"
for pair in "CompanyName=Tamberlyn Audio" "FileDescription=$title" "ProductName=$title" \
            "FileVersion=$version" "ProductVersion=$version" \
            "OriginalFilename=vostrel-tq9-control.exe"; do
    grep -A1 -x "${pair%%=*}" "$work/version.txt" | tail -n 1 | grep -qx "${pair#*=}" \
        || fail "the version resource has no $pair: $(tr '\n' ' ' <"$work/version.txt")"
done
first_group="$(wrestool -l --type=14 "$program" | head -n 1 | grep -oP -- '--name=\K[^ ]+')"
wrestool -x --type=14 --name="$first_group" "$program" >"$work/program.ico"
for size in 16 32 48 256; do
    icotool -l "$work/program.ico" | grep -q -- "--width=$size --height=$size" || fail "the program's icon has no ${size}x$size image"
done
wrestool -x --type=14 "$installer" >"$work/installer.ico"
expect_equal "the installer's icon" "$(icotool -l "$work/installer.ico" | sort)" "$(icotool -l "$work/program.ico" | sort)"
echo "installed: $(du -sh "$default_folder" | cut -f1), EstimatedSize $estimated_kib KiB; icon and version resources present"

# 2. An upgrade over a running copy: it closes the program and replaces its
# file, or fails; it never reports success with the old file left. The old
# file is told apart by a byte added at its end, which Windows ignores.
printf 'x' >>"$program"
(cd "$default_folder/bin" && exec wine "$program" >"$work/run.log" 2>&1) &
program_pid=$!
wait_for_window "$title" >/dev/null
run_installer
if [ "$status" -eq 0 ]; then
    expect_equal "the program after an upgrade that succeeded" "$(sha256sum <"$program")" "$pristine"
    wait_for_exit 60
    echo "upgrade over the running program: closed it and replaced it"
else
    echo "upgrade over the running program: failed with exit code $status"
    stop_program
    timeout 60 wineserver -w || true
fi

# 3. The silent uninstaller keeps the user's data, without /REMOVEUSERDATA,
# and removes everything it installed, registry keys included.
mkdir -p "$(dirname "$settings")" "$(dirname "$preset")" "$(dirname "$log")"
echo '<?xml version="1.0" encoding="UTF-8"?><PROPERTIES/>' >"$settings"
echo '<TQ9Preset/>' >"$preset"
echo 'imported' >"$log"
echo 'not ours' >"$other_log"
run_uninstaller "$default_folder"
[ ! -e "$default_folder" ] || fail "the uninstaller left $(find "$default_folder" | tr '\n' ' ')"
[ ! -e "$vst3" ] || fail "the uninstaller left the VST3 bundle"
[ -z "$(find "$drive" -path '*Start Menu*' -name "*$title*")" ] || fail "the uninstaller left the Start-menu entries"
! has_key "$uninstall_key" || fail "the uninstaller left $uninstall_key"
! has_key "$vendor_key" || fail "the uninstaller left $vendor_key"
for file in "$settings" "$preset" "$log" "$other_log"; do
    [ -f "$file" ] || fail "the uninstaller removed $file without /REMOVEUSERDATA"
done
echo "uninstalled: the user's data kept"

# 4. An install into a folder of the user's choice; the upgrade, without /D,
# goes there too and puts nothing in the default folder.
run_installer /D=C:\\Custom Place\\TQ9
expect_equal "exit code of the install into a custom folder" "$status" 0
program="$custom_folder/bin/vostrel-tq9-control.exe"
[ -f "$program" ] || fail "no program at $program"
printf 'x' >>"$program"
run_installer
expect_equal "exit code of the upgrade in the custom folder" "$status" 0
expect_equal "the program after the upgrade in the custom folder" "$(sha256sum <"$program")" "$pristine"
[ ! -e "$default_folder" ] || fail "the upgrade put files in the default folder: $(find "$default_folder" | tr '\n' ' ')"
wine reg query "$uninstall_key" /v InstallLocation | grep -qF 'C:\Custom Place\TQ9' || fail "the uninstall entry does not name the custom folder"
echo "upgrade in the custom folder: in place"

# 5. /REMOVEUSERDATA takes the settings, presets and the program's logs,
# and leaves other programs' logs.
run_uninstaller "$custom_folder" /REMOVEUSERDATA
[ ! -e "$custom_folder" ] || fail "the uninstaller left $(find "$custom_folder" | tr '\n' ' ')"
! has_key "$uninstall_key" || fail "the uninstaller left $uninstall_key"
for file in "$settings" "$preset" "$log"; do
    [ ! -e "$file" ] || fail "the uninstaller left $file with /REMOVEUSERDATA"
done
[ ! -e "$(dirname "$preset")" ] || fail "the uninstaller left the preset folder"
[ -f "$other_log" ] || fail "the uninstaller removed another program's log"
echo "uninstalled with /REMOVEUSERDATA: the user's data removed"

echo "Windows installer upgrades and uninstall under Wine: passed"
