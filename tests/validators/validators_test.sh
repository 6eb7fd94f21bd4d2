#!/usr/bin/env bash
# The validators studios run on plug-ins, on a built bundle: pluginval at its
# strictest (on a VST3 with Steinberg's validator inside it), or Steinberg's
# validator alone with its extended tests. Each runs under an Xvfb of its own,
# as an unprivileged user when started as root, on a copy of the bundle, with
# home, XDG and temporary folders of the run's own, removed at the end.
#   validators_test.sh --tool pluginval|vst3-validator --bundle DIR [--uri URI]
#                      [--tools DIR] [--look-in DIR]...
# URI is an LV2 bundle's plug-in URI, by which an installed copy is found.
# --tools names the tools' folder (TQ9_PLUGIN_VALIDATORS in the environment
# wins over it), and the test fails when they are not there; without it the first
# --look-in folder holding them is taken, and with none the test is skipped
# (exit status 77): a clone without the tools has nothing to run.
set -euo pipefail

source "$(dirname "$0")/../xvfb_helpers.sh"

tool=""
bundle=""
uri=""
tools="${TQ9_PLUGIN_VALIDATORS:-}"
look_in=()
while [ $# -gt 0 ]; do
    case "$1" in
        --tool) tool="$2"; shift 2 ;;
        --bundle) bundle="$2"; shift 2 ;;
        --uri) uri="$2"; shift 2 ;;
        --tools) [ -n "$tools" ] || tools="$2"; shift 2 ;;
        --look-in) look_in+=("$2"); shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
case "$tool" in
    pluginval|vst3-validator) ;;
    *) echo "usage: $0 --tool pluginval|vst3-validator --bundle DIR [--tools DIR] [--look-in DIR]..." >&2; exit 2 ;;
esac
[ -d "$bundle" ] || { echo "FAILED no bundle at $bundle" >&2; exit 1; }

has_tools() { [ -x "$1/pluginval" ] && [ -x "$1/vst3-validator" ] && [ -x "$1/vst3-validator-bundle" ]; }
if [ -n "$tools" ]; then
    has_tools "$tools" || { echo "FAILED no pluginval, vst3-validator and vst3-validator-bundle in $tools" >&2; exit 1; }
else
    for folder in "${look_in[@]}"; do
        if has_tools "$folder"; then
            tools="$folder"
            break
        fi
    done
    if [ -z "$tools" ]; then
        echo "SKIPPED: no plug-in validators in ${look_in[*]} (set TQ9_PLUGIN_VALIDATORS)"
        exit 77
    fi
fi
tools="$(cd "$tools" && pwd)"
echo "validators from $tools"

# pluginval's LV2 host also loads the bundles in /usr/local/lib/lv2 and
# /usr/lib/lv2, where an installed copy of this plug-in makes it report a
# duplicate instead of testing the build (the scratch home covers ~/.lv2).
if [ -n "$uri" ]; then
    for system in /usr/local/lib/lv2 /usr/lib/lv2; do
        if installed="$(grep -lF "<$uri>" "$system"/*/manifest.ttl 2>/dev/null)"; then
            echo "FAILED an installed copy of the plug-in is in the way: $installed" >&2
            exit 1
        fi
    done
fi

started=$(date +%s)
scratch="$(mktemp -d /tmp/tq9-validators-test.XXXXXX)"
trap 'stop_xvfb; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/plugins" "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" \
         "$scratch/runtime" "$scratch/tmp"
cp -r "$bundle" "$scratch/plugins/"
copy="$scratch/plugins/$(basename "$bundle")"
user_scratch "$scratch"
chmod 700 "$scratch/runtime"
start_xvfb 1600x1000

command=()
case "$tool" in
    pluginval)
        command=("$tools/pluginval" --strictness-level 10 --validate "$copy")
        if [ "${bundle%.vst3}" != "$bundle" ]; then
            command+=(--vst3validator "$tools/vst3-validator-bundle")
        else
            # The LV2 host announces the longest block it will send, and the
            # framework's LV2 wrapper asserts when a host sends a longer one,
            # as this test does; pluginval leaves it out for VST3, which
            # forbids it likewise.
            echo "Process called with a larger than prepared block size" >"$scratch/disabled-tests"
            command+=(--disabled-tests "$scratch/disabled-tests")
        fi
        ;;
    vst3-validator)
        command=("$tools/vst3-validator" -e "$copy")
        ;;
esac

status=0
(cd "$scratch" && exec_as_user env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$scratch/home" \
    XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
    XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp" "${command[@]}") || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAILED $tool on $(basename "$bundle"): exit status $status" >&2
    exit 1
fi
echo "$tool on $(basename "$bundle"): passed in $(( $(date +%s) - started )) s"
