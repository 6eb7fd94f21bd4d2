#!/usr/bin/env bash
# The VST3 module exports the entry points hosts call and nothing else: the
# libraries linked into it (hidapi marks its functions for export) stay
# inside it.
#   vst3_exports_test.sh <module>
set -euo pipefail

module="$1"
[ -f "$module" ] || { echo "FAILED no VST3 module at $module" >&2; exit 1; }

# objdump lists the exported names under "[Ordinal/Name Pointer] Table".
exports="$(x86_64-w64-mingw32-objdump -p "$module" \
           | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')"
echo "exported: $exports"
if [ "$exports" != "ExitDll GetPluginFactory InitDll " ]; then
    echo "FAILED the module exports more or less than ExitDll, GetPluginFactory and InitDll" >&2
    exit 1
fi
echo "VST3 exports: passed"
