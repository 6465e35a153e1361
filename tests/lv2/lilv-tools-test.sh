#!/bin/sh
# lilv's own tools read the bundle as hosts do: lv2ls lists both plug-ins, lv2info describes each
# without a word on stderr (lilv reports every error and warning of a description there), and
# lv2apply, a host that offers no features and leaves the control port unconnected, plays a file
# through it with parameters set by their symbols. Skipped where lilv-utils is missing, except
# under CI=true, where that fails.
#     lilv-tools-test.sh BUNDLE_FOLDER PLUGIN_URI NOTES_URI
set -u
bundle="$1"
uri="$2"
notes_uri="$3"

. "${0%/*}/../support/other-programs.sh"
require_programs lilv-tools-test "scripts/setup installs lilv-utils" lv2ls lv2info lv2apply

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Only this bundle: what other plug-ins on the machine report is not this one's. Absolute, as lilv
# takes a relative folder for a URI it cannot read.
LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)"
export LV2_PATH

failed=0
if ! lv2ls > "$work/ls.out" 2> "$work/ls.err"; then
    echo "lilv-tools-test: FAILED: lv2ls exited with an error"
    failed=1
fi
for plugin in "$uri" "$notes_uri"; do
    if ! grep -Fqx "$plugin" "$work/ls.out"; then
        echo "lilv-tools-test: FAILED: lv2ls does not list $plugin; it lists:"
        cat "$work/ls.out"
        failed=1
    fi

    status=0
    lv2info "$plugin" > "$work/info.out" 2> "$work/info.err" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "lilv-tools-test: FAILED: lv2info $plugin exited $status"
        failed=1
    fi
    for log in ls info; do
        if [ -s "$work/$log.err" ]; then
            echo "lilv-tools-test: FAILED: lv2$log wrote to stderr:"
            cat "$work/$log.err"
            failed=1
        fi
    done
    # lv2info found the description itself, not just the manifest's entry.
    if ! grep -q "Symbol: *audio_in_1" "$work/info.out"; then
        echo "lilv-tools-test: FAILED: lv2info $plugin shows no ports:"
        cat "$work/info.out"
        failed=1
    fi
    # Only the plug-in that takes notes has their input.
    expected=0
    [ "$plugin" = "$notes_uri" ] && expected=1
    if [ "$(grep -c "Symbol: *notes\$" "$work/info.out")" -ne "$expected" ]; then
        echo "lilv-tools-test: FAILED: lv2info $plugin shows the port notes other than $expected times"
        failed=1
    fi
done

# A stereo 16-bit 48 kHz WAV of 4800 frames of noise: 19200 bytes of samples.
{
    printf 'RIFF\044\113\000\000WAVEfmt \020\000\000\000\001\000\002\000'
    printf '\200\273\000\000\000\356\002\000\004\000\020\000data\000\113\000\000'
    head -c 19200 /dev/urandom
} > "$work/in.wav"
status=0
lv2apply -i "$work/in.wav" -o "$work/out.wav" -c DryWetMix 50 -c Tone -25 -c RateDenominator 8 "$uri" \
    > "$work/apply.out" 2> "$work/apply.err" || status=$?
if [ "$status" -ne 0 ]; then
    echo "lilv-tools-test: FAILED: lv2apply exited $status:"
    cat "$work/apply.out" "$work/apply.err"
    failed=1
elif [ "$(wc -c < "$work/out.wav")" -ne "$(wc -c < "$work/in.wav")" ]; then
    echo "lilv-tools-test: FAILED: lv2apply wrote $(wc -c < "$work/out.wav") bytes for $(wc -c < "$work/in.wav")"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "lilv-tools-test: lv2ls lists $uri and $notes_uri, lv2info describes them without complaint, lv2apply plays the first"
exit "$failed"
