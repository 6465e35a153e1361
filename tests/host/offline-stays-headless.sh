#!/bin/sh
# Fails when the library the app and the render tool share holds or calls window or audio device
# code, or when the render tool holds the app's player, export, device or window; also when the
# symbols cannot be read at all.
# usage: offline-stays-headless.sh OFFLINE_LIBRARY RENDER_TOOL
set -eu
library="$1"
tool="$2"
symbols="$(nm -C "$library")"
echo "$symbols" | grep -q 'vandrell::renderOffline' \
    || { echo "offline-stays-headless: no symbols readable in $library"; exit 1; }
found="$(echo "$symbols" | grep 'juce::\(Component\|Graphics\|Desktop\|LookAndFeel\|Image\|AudioIODevice\|AudioDeviceManager\|AudioProcessorEditor\)\b' || true)"
if [ -n "$found" ]; then
    echo "offline-stays-headless: $library uses window or device code:"
    echo "$found" | head -5
    exit 1
fi
tool_symbols="$(nm -C "$tool")"
echo "$tool_symbols" | grep -q 'vandrell::renderOffline' \
    || { echo "offline-stays-headless: no symbols readable in $tool"; exit 1; }
if echo "$tool_symbols" | grep -q 'vandrell::\(Player\|Exporter\|ExportProgress\|DeviceHost\|SourceLoader\|AppSettings\|PlayerComponent\|TransportBar\)::'; then
    echo "offline-stays-headless: $tool holds the app's code"
    exit 1
fi
