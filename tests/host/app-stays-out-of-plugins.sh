#!/bin/sh
# Fails when the Standalone app's player is in a plug-in binary, or when the binaries' symbols cannot
# be read at all (then the processor, which every binary holds, is missing from them too).
# usage: app-stays-out-of-plugins.sh STANDALONE PLUGIN_BINARY...
set -eu
standalone="$1"
shift
nm -C "$standalone" | grep -q 'vandrell::Player::process' \
    || { echo "app-stays-out-of-plugins: the player is not found in $standalone"; exit 1; }
for binary in "$@"; do
    symbols="$(nm -C "$binary")"
    echo "$symbols" | grep -q 'VandrellTemplateAudioProcessor::processBlock' \
        || { echo "app-stays-out-of-plugins: no symbols readable in $binary"; exit 1; }
    if echo "$symbols" | grep -q 'vandrell::\(Player\|Transport\|Exporter\|DeviceHost\|SourceLoader\|AppSettings\)::'; then
        echo "app-stays-out-of-plugins: $binary holds the app's code"
        exit 1
    fi
done
