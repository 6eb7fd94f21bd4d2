#!/usr/bin/env bash
# The Debian package as a user gets it: its control fields, lintian, the
# desktop entry, AppStream metadata and icons, the udev rule, the plug-in
# bundles, the maintainer scripts, and the packaged program started from the
# unpacked package by an unprivileged user under Xvfb.
#   package_test.sh --deb FILE --vendor-id ID [--version V] [--lv2-uri URI]
#   package_test.sh --build-dir DIR --vendor-id ID [--version V] [--lv2-uri URI]
# With --build-dir the package is made with CPack from that build tree.
# --lv2-uri, given when the plug-ins are built, checks their bundles.
# Nothing is written outside a scratch folder in /tmp.
set -euo pipefail

source "$(dirname "$0")/../xvfb_helpers.sh"

read_options deb build-dir vendor-id version lv2-uri -- "$@"
if [ -z "$vendor_id" ] || { [ -z "$deb" ] && [ -z "$build_dir" ]; }; then
    echo "usage: $0 (--deb FILE | --build-dir DIR) --vendor-id ID [--version V] [--lv2-uri URI]" >&2
    exit 2
fi

name="vostrel-tq9-control"
app_id="com.tamberlyn_audio.VostrelTQ9Control"
user=65534
started=$(date +%s)

expect_match() {
    if ! grep -Eq -- "$3" <<<"$2"; then
        echo "FAILED $1: '$2' does not match '$3'" >&2
        exit 1
    fi
}

# A fresh folder that the unprivileged user can enter: the checkout may sit
# in a folder that other users cannot, and its permissions stay as they are.
scratch="$(mktemp -d /tmp/tq9-package-test.XXXXXX)"
chmod 755 "$scratch"
trap 'stop_program; stop_xvfb; rm -rf "$scratch"' EXIT
as_user=(setpriv --reuid=$user --regid=$user --clear-groups)

if [ -n "$build_dir" ]; then
    # CPack's install step writes its list of installed files into the build
    # tree; what was there before is put back.
    manifest="$build_dir/install_manifest.txt"
    [ ! -e "$manifest" ] || cp -p "$manifest" "$scratch/install_manifest.txt"
    status=0
    cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 || status=$?
    rm -f "$manifest"
    [ ! -e "$scratch/install_manifest.txt" ] || mv "$scratch/install_manifest.txt" "$manifest"
    if [ "$status" -ne 0 ]; then
        cat "$scratch/cpack.log" >&2
        exit 1
    fi
    deb="$(echo "$scratch"/cpack/*.deb)"
fi
[ -f "$deb" ] || { echo "no package at $deb" >&2; exit 1; }
cp "$deb" "$scratch/package.deb"
chmod 644 "$scratch/package.deb"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

#------------------------------------------------------------------------------
# Control fields. Depends holds what dpkg-shlibdeps found in the binary
# (libc6, hidapi) and the X libraries the framework opens with dlopen.
architecture="$(dpkg --print-architecture)"
if [ -n "$version" ]; then
    expect_equal "file name" "$(basename "$deb")" "${name}_${version}_${architecture}.deb"
    expect_equal "Version" "$(dpkg-deb -f "$deb" Version)" "$version"
fi
expect_equal "Package" "$(dpkg-deb -f "$deb" Package)" "$name"
expect_equal "Architecture" "$(dpkg-deb -f "$deb" Architecture)" "$architecture"
expect_equal "Section" "$(dpkg-deb -f "$deb" Section)" "sound"
expect_match "Maintainer" "$(dpkg-deb -f "$deb" Maintainer)" '^[^<]+ <[^@>]+@[^>]+>$'
expect_match "Homepage" "$(dpkg-deb -f "$deb" Homepage)" '^https?://'
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libhidapi-hidraw0 libx11-6 libxext6; do
    expect_match "Depends" "$depends" "(^|, )$library( |,|$)"
done

# Every file root's, directories and the program 0755, the rest 0644.
while read -r mode owner _ _ _ path; do
    case "$mode" in
        d*) expected="drwxr-xr-x" ;;
        *) [[ "$path" == ./usr/bin/* ]] && expected="-rwxr-xr-x" || expected="-rw-r--r--" ;;
    esac
    expect_equal "mode of $path" "$mode" "$expected"
    expect_equal "owner of $path" "$owner" "root/root"
done < <(dpkg-deb -c "$deb")

#------------------------------------------------------------------------------
# Lintian as an unprivileged user, as its authors advise. Errors fail the test;
# warnings and notes are shown.
mkdir -p "$scratch/lintian"
chown $user:$user "$scratch/lintian"
echo "--- lintian"
if ! "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$scratch/lintian" TMPDIR="$scratch/lintian" \
        lintian --fail-on error --display-info "$scratch/package.deb"; then
    echo "FAILED lintian reports errors" >&2
    exit 1
fi
echo "---"

#------------------------------------------------------------------------------
# The unpacked package.
root="$scratch/root"
mkdir -m 755 "$root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"
program="$root/usr/bin/$name"
desktop="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"

# Clean means no word from either validator: desktop-file-validate exits 0
# on some errors, and appstreamcli passes notes (I:) such as a missing
# content rating. Pedantic remarks (P:) are allowed. The tree check also
# resolves the metainfo's launchable to the desktop entry.
report="$(desktop-file-validate "$desktop" 2>&1)" || true
if [ -n "$report" ]; then
    echo "FAILED desktop-file-validate: $report" >&2
    exit 1
fi
status=0
report="$(appstreamcli validate-tree --no-net "$root" 2>&1)" || status=$?
echo "$report"
if [ "$status" -ne 0 ] || grep -Eq '^ *[EWI]: ' <<<"$report"; then
    echo "FAILED appstreamcli validate-tree" >&2
    exit 1
fi

# The desktop entry starts what the package installs, with an icon it installs.
expect_equal "desktop Exec" "$(sed -n '/^\[Desktop Entry\]/,/^\[/ s/^Exec=//p' "$desktop")" "$name"
# Its menu offers the demo, for a first look without the hardware.
expect_equal "desktop action" "$(sed -n 's/^Actions=//p' "$desktop")" "demo;"
expect_equal "the demo's Exec" "$(sed -n '/^\[Desktop Action demo\]/,$ s/^Exec=//p' "$desktop")" "$name --demo"
expect_equal "desktop Icon" "$(sed -n 's/^Icon=//p' "$desktop")" "$app_id"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || { echo "FAILED no scalable icon" >&2; exit 1; }
for size in 16 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -f "$png" ] || { echo "FAILED no ${size}x${size} icon" >&2; exit 1; }
    expect_equal "pixels of the ${size}x${size} icon" "$(identify -format '%wx%h' "$png")" "${size}x${size}"
done

# No RPATH that could send the loader into the build tree (lintian only
# warns of one).
if readelf -d "$program" | grep -Eq 'RPATH|RUNPATH'; then
    echo "FAILED the program has an RPATH" >&2
    exit 1
fi

# The udev rule matches the vendor id the way sysfs writes it.
rule_vendor="$(printf '%04x' $(( vendor_id )))"
rule="SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"$rule_vendor\", TAG+=\"uaccess\""
rules_file="$root/usr/lib/udev/rules.d/70-vostrel-tq9.rules"
if ! grep -qxF "$rule" "$rules_file"; then
    echo "FAILED the udev rule has no line: $rule" >&2
    cat "$rules_file" >&2
    exit 1
fi

# The manual page documents the command line, and bash completes it from the
# program's own usage: the completion file loads and offers the verbs and ids.
manual="$(zcat "$root/usr/share/man/man1/$name.1.gz")"
for section in COMMANDS OPTIONS FILES ENVIRONMENT "EXIT STATUS" TROUBLESHOOTING; do
    grep -qx "\.SH $section" <<<"$manual" || { echo "FAILED the manual page has no $section section" >&2; exit 1; }
done
grep -q '^\.BR tq9\\-unit (1)' <<<"$manual" || { echo "FAILED the manual page's SEE ALSO has no tq9-unit" >&2; exit 1; }

# tq9-unit, which turns the demo's front panel, with its own short manual
# page; it runs from the package and says where it looked for a unit.
unit_tool="$root/usr/bin/tq9-unit"
[ -x "$unit_tool" ] || { echo "FAILED no tq9-unit" >&2; exit 1; }
unit_manual="$(zcat "$root/usr/share/man/man1/tq9-unit.1.gz")"
grep -q '^\.B TQ9_VIRTUAL_UNIT_SOCKET$' <<<"$unit_manual" || { echo "FAILED tq9-unit's manual page has no TQ9_VIRTUAL_UNIT_SOCKET" >&2; exit 1; }
status=0
report="$("${as_user[@]}" env -i PATH=/usr/bin:/bin TQ9_VIRTUAL_UNIT_SOCKET="$scratch/no-unit.sock" "$unit_tool" state 2>&1)" || status=$?
expect_equal "exit status of tq9-unit without a unit" "$status" "1"
expect_match "tq9-unit without a unit" "$report" "no virtual unit at $scratch/no-unit.sock"

completion="$root/usr/share/bash-completion/completions/$name"
[ -f "$completion" ] || { echo "FAILED no bash completion file" >&2; exit 1; }
offered="$(env -u DISPLAY bash -c 'source "$1"; COMP_WORDS=("$2" ""); COMP_CWORD=1; _vostrel_tq9_control; echo "${COMPREPLY[*]}"
                                   COMP_WORDS=("$2" get gain_lo_l); COMP_CWORD=2; _vostrel_tq9_control; echo "${COMPREPLY[*]}"
                                   COMP_WORDS=("$2" set gain_lo_l); COMP_CWORD=2; _vostrel_tq9_control; echo "${COMPREPLY[*]}"
                                   COMP_WORDS=("$2" demo-panel mode=0 gain_lo_l); COMP_CWORD=3; _vostrel_tq9_control; echo "${COMPREPLY[*]}"' \
           _ "$completion" "$program")"
expect_equal "completion of the verbs" "$(sed -n 1p <<<"$offered")" "list get set load-preset save-preset dump apply presets import-preset export-preset rename-preset delete-preset demo-panel"
expect_equal "completion of an id after get" "$(sed -n 2p <<<"$offered")" "gain_lo_left"
expect_equal "completion of an id after set" "$(sed -n 3p <<<"$offered")" "gain_lo_left="
expect_equal "completion of an id after demo-panel" "$(sed -n 4p <<<"$offered")" "gain_lo_left="

#------------------------------------------------------------------------------
# The plug-in bundles, in the folders hosts search (/usr/lib/vst3 and
# /usr/lib/lv2, not a multiarch folder) and nowhere else. Their modules load
# for an unprivileged user with every library and symbol found (ldd -r binds
# them all), export the entry points hosts call, and lv2info reads the LV2
# description from the unpacked package without a complaint.
if [ -n "$lv2_uri" ]; then
    vst3_module="usr/lib/vst3/$title.vst3/Contents/x86_64-linux/$title.so"
    lv2_bundle="usr/lib/lv2/$title.lv2"
    expected="$(printf '%s\n' "$vst3_module" "$lv2_bundle/dsp.ttl" "$lv2_bundle/libVostrel TQ9 Control.so" \
                    "$lv2_bundle/manifest.ttl" "$lv2_bundle/ui.ttl" | sort)"
    expect_equal "plug-in files" \
        "$(dpkg-deb -c "$deb" | sed -n 's|^[^.]*\./||p' | grep -E '\.(vst3|lv2)/|\.so$' | grep -v '/$' | sort)" \
        "$expected"
    for entry in "$vst3_module GetPluginFactory ModuleEntry ModuleExit" \
                 "$lv2_bundle/libVostrel TQ9 Control.so lv2_descriptor lv2ui_descriptor"; do
        module="$root/${entry%%.so *}.so"
        report="$("${as_user[@]}" env -i PATH=/usr/bin:/bin ldd -r "$module" 2>&1)" || true
        if grep -Eq 'not found|undefined symbol|not a dynamic' <<<"$report" || ! grep -q 'libc\.so' <<<"$report"; then
            echo "FAILED $module does not load: $report" >&2
            exit 1
        fi
        exported="$(nm -D --defined-only "$module" | awk '{ print $NF }')"
        for symbol in ${entry#*.so }; do
            grep -qx "$symbol" <<<"$exported" || { echo "FAILED $module exports no $symbol" >&2; exit 1; }
        done
        echo "loads: ${module#"$root"/}"
    done
    mkdir -m 755 "$scratch/lv2home"
    chown $user:$user "$scratch/lv2home"
    status=0
    report="$("${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$scratch/lv2home" LV2_PATH="$root/usr/lib/lv2" \
                  lv2info "$lv2_uri" 2>"$scratch/lv2info.err")" || status=$?
    if [ "$status" -ne 0 ] || [ -s "$scratch/lv2info.err" ]; then
        cat "$scratch/lv2info.err" >&2
        echo "FAILED lv2info on the packaged bundle (status $status)" >&2
        exit 1
    fi
    expect_equal "packaged LV2 binary" "$(sed -n 's/^\tBinary: *//p' <<<"$report")" \
        "file://${root// /%20}/usr/lib/lv2/Vostrel%20TQ9%20Control.lv2/libVostrel%20TQ9%20Control.so"
    grep -E $'^\t(Name|Binary|Required Features):' <<<"$report"
fi

#------------------------------------------------------------------------------
# The maintainer scripts reload and trigger udev where it runs and never fail
# an install where it does not (a container: udevadm present but no daemon,
# or no udevadm at all). A stand-in udevadm records its calls.
fakebin="$scratch/fakebin"
mkdir "$fakebin" "$scratch/nobin"
cat >"$fakebin/udevadm" <<'EOF'
#!/bin/sh
echo "$*" >>"$UDEVADM_LOG"
case "$1" in
    control) exit "$CONTROL_STATUS" ;;
    *) exit "$TRIGGER_STATUS" ;;
esac
EOF
chmod 755 "$fakebin/udevadm"
reload="control --reload-rules"
trigger="trigger --subsystem-match=hidraw"
# script argument udev calls
cases=(
    "postinst configure running $reload|$trigger"
    "postinst configure no-daemon $reload"
    "postinst configure trigger-fails $reload|$trigger"
    "postinst configure absent -"
    "postrm remove running $reload|$trigger"
    "postrm purge no-daemon $reload"
    "postrm upgrade running -"
)
for entry in "${cases[@]}"; do
    read -r script argument udev calls <<<"$entry"
    path="$fakebin" control_status=0 trigger_status=0
    case "$udev" in
        no-daemon) control_status=1 ;;
        trigger-fails) trigger_status=1 ;;
        absent) path="$scratch/nobin" ;;
    esac
    log="$scratch/udevadm.log"
    : >"$log"
    if ! env -i PATH="$path" UDEVADM_LOG="$log" CONTROL_STATUS=$control_status TRIGGER_STATUS=$trigger_status \
            /bin/sh "$scratch/control/$script" "$argument"; then
        echo "FAILED $script $argument with udev $udev: non-zero exit" >&2
        exit 1
    fi
    expect_equal "udevadm calls of $script $argument with udev $udev" "$(paste -sd'|' "$log")" "${calls/#-/}"
done

#------------------------------------------------------------------------------
# The packaged program, started by an unprivileged user with a home of its
# own: its window opens, and SIGTERM ends it with status 0.
home="$scratch/home"
mkdir -p "$home" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
chown $user:$user "$home" "$scratch/runtime" "$scratch/tmp"

start_xvfb 1600x1000
"${as_user[@]}" env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp" \
    "$program" >"$scratch/program.log" 2>&1 &
program_pid=$!
window="$(wait_for_window "$title")"
expect_equal "user running the program" "$(ps -o uid= -p "$program_pid" | tr -d ' ')" "$user"
echo "window $window of process $program_pid"

kill -TERM "$program_pid"
for _ in $(seq 1 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
    echo "FAILED the program did not quit within 10 s of SIGTERM" >&2
    exit 1
fi
status=0
wait "$program_pid" || status=$?
program_pid=""
cat "$scratch/program.log"
expect_equal "exit status" "$status" "0"
if grep -Eq "JUCE Assertion failure|Leaked objects detected" "$scratch/program.log"; then
    echo "FAILED the program reported an assertion or a leak" >&2
    exit 1
fi
settings="$home/.config/$title/$title.settings"
[ -f "$settings" ] || { echo "FAILED no settings saved in the user's home" >&2; exit 1; }

echo "package: passed in $(( $(date +%s) - started )) s"
