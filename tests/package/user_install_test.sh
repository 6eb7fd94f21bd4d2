#!/usr/bin/env bash
# Where `cmake --install` puts the plug-in bundles: ~/.vst3 and ~/.lv2 for a
# prefix in the home folder (hosts never look in ~/.local/lib), <prefix>/lib/
# vst3 and <prefix>/lib/lv2 for any other prefix and for a staged install
# (DESTDIR), as a package build makes. Homes and prefixes are scratch folders.
#   user_install_test.sh --build-dir DIR
set -euo pipefail

source "$(dirname "$0")/../xvfb_helpers.sh"

read_options build-dir -- "$@"
[ -n "$build_dir" ] || { echo "usage: $0 --build-dir DIR" >&2; exit 2; }

vst3_files=("$title.vst3/Contents/x86_64-linux/$title.so")
lv2_files=("$title.lv2/dsp.ttl" "$title.lv2/libVostrel TQ9 Control.so" "$title.lv2/manifest.ttl" "$title.lv2/ui.ttl")

scratch="$(mktemp -d /tmp/tq9-user-install-test.XXXXXX)"
# Installing writes its list of installed files into the build tree; what was
# there before is put back.
manifest="$build_dir/install_manifest.txt"
[ ! -e "$manifest" ] || cp -p "$manifest" "$scratch/install_manifest.txt"
restore_manifest() {
    rm -f "$manifest"
    [ ! -e "$scratch/install_manifest.txt" ] || mv "$scratch/install_manifest.txt" "$manifest"
}
trap 'restore_manifest; rm -rf "$scratch"' EXIT

# name HOME prefix DESTDIR: where the VST3 and LV2 bundles must land ('-' is
# none; @ stands for the case's scratch folder).
cases=(
    "home-local @/home @/home/.local - @/home/.vst3 @/home/.lv2"
    "home-itself @/home @/home - @/home/.vst3 @/home/.lv2"
    "outside-home @/home @/prefix - @/prefix/lib/vst3 @/prefix/lib/lv2"
    "home-staged @/home @/home/.local @/stage @/stage@/home/.local/lib/vst3 @/stage@/home/.local/lib/lv2"
)
for entry in "${cases[@]}"; do
    name="${entry%% *}"
    read -r _ home prefix destdir vst3 lv2 <<<"${entry//@/$scratch/$name}"
    mkdir -p "$home"
    environment=(env HOME="$home")
    [ "$destdir" = "-" ] || environment+=(DESTDIR="$destdir")
    if ! "${environment[@]}" cmake --install "$build_dir" --prefix "$prefix" >"$scratch/$name.log" 2>&1; then
        cat "$scratch/$name.log" >&2
        echo "FAILED $name: cmake --install" >&2
        exit 1
    fi
    # Every bundle file where it belongs, readable by all, and no other copy.
    expected="$( { printf "$vst3/%s\n" "${vst3_files[@]}"; printf "$lv2/%s\n" "${lv2_files[@]}"; } | sort)"
    expect_equal "$name: plug-in files" \
        "$(find "$scratch/$name" -type f \( -path '*.vst3/*' -o -path '*.lv2/*' \) | sort)" "$expected"
    while read -r file; do
        expect_equal "$name: mode of $file" "$(stat -c %a "$file")" "644"
    done <<<"$expected"
    echo "$name: VST3 in ${vst3#"$scratch/$name"/}, LV2 in ${lv2#"$scratch/$name"/}"
done
echo "user install: passed"
