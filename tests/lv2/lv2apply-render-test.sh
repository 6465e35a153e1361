#!/bin/sh
# lv2apply, lilv's host that offers no features, so that the plug-in hears no transport and keeps
# no state, plays the LV2 exactly as the render tool plays the processor as a host without a
# transport (--transport none) at one frame per block, as lv2apply runs it: the same 32-bit float
# samples, bit for bit. Each case plays noise from a float WAV through both, with parameters set
# by their symbols (lv2apply -c) and IDs (--set); the mono case is a mono file, which lv2apply
# plays into both inputs and the render tool into a mono-in, stereo-out layout.
#
# lv2apply cannot be given the seed, and every instance takes a fresh one, so the cases keep to
# settings whose sound no random draw decides: Probability 100 fires every sub-step (and Stereo's
# second voice with it); Sync at Divisions 2 repeats each sub-step twice, its table's first entry
# whatever the draw; Scatter 0 scales the drawn pan to nothing; Reverse 0 draws nothing. Rate,
# Swing, Through, Decay, Pitch, Tone, Hold and the mix draw nothing. The last case is one whose
# sound the seed decides (Probability 50), which must differ: the comparison sees the seed.
# Skipped where lilv-utils is missing, except under CI=true, where that fails.
#     lv2apply-render-test.sh BUNDLE_FOLDER PLUGIN_URI RENDER_TOOL WAV_CHECK
set -u
bundle="$1"
uri="$2"
render="$3"
check="$4"

. "${0%/*}/../support/other-programs.sh"
require_programs lv2apply-render-test "scripts/setup installs lilv-utils" lv2apply

# Absolute, as the test works in a folder of its own.
render="$(cd "$(dirname "$render")" && pwd)/$(basename "$render")"
check="$(cd "$(dirname "$check")" && pwd)/$(basename "$check")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)"
export LV2_PATH
cd "$work" || exit 1

if ! "$check" noise stereo.wav 2 2 11 > noise.log 2>&1 || ! "$check" noise mono.wav 1 2 12 >> noise.log 2>&1; then
    cat noise.log
    echo "lv2apply-render-test: FAILED: cannot write the input files"
    exit 1
fi

failed=0
agreeing=0
# Each case: the input, whether both must agree, and the settings as ID=VALUE.
while read -r input expected settings; do
    controls=""
    sets=""
    for setting in $settings; do
        controls="$controls -c ${setting%%=*} ${setting#*=}"
        sets="$sets --set $setting"
    done
    rm -f host.wav tool.wav
    # shellcheck disable=SC2086 # the settings are words
    if ! lv2apply -i "$input" -o host.wav $controls "$uri" > host.log 2>&1; then
        cat host.log
        echo "lv2apply-render-test: FAILED: lv2apply exited with an error for $input $settings"
        failed=1
        continue
    fi
    # shellcheck disable=SC2086
    if ! "$render" --input "$input" --transport none --block 1 --bits 32 $sets tool.wav > tool.log 2>&1; then
        cat tool.log
        echo "lv2apply-render-test: FAILED: the render tool exited with an error for $input $settings"
        failed=1
        continue
    fi
    status=0
    "$check" same host.wav tool.wav > check.log 2>&1 || status=$?
    [ "$expected" = same ] && [ "$status" -eq 0 ] && agreeing=$((agreeing + 1))
    if [ "$expected" = same ] && [ "$status" -ne 0 ]; then
        cat check.log
        echo "lv2apply-render-test: FAILED: lv2apply and the render tool differ for $input $settings"
        failed=1
    elif [ "$expected" = differ ] && [ "$status" -ne 1 ]; then
        cat check.log
        echo "lv2apply-render-test: FAILED: with a sound the seed decides ($settings), two instances agree"
        failed=1
    fi
done << EOF
stereo.wav same Probability=100 Sync=1 Divisions=2 RateNumerator=3 RateDenominator=16 Swing=62 Decay=40 Pitch=-5 Tone=-30 DryWetMix=70
stereo.wav same Probability=100 Sync=1 Divisions=2 Stereo=1 Hold=1 Through=1 RateNumerator=5 RateDenominator=12 Swing=25 Decay=15 Pitch=3.5 Tone=80 DryWetMix=55
mono.wav same Probability=100 Sync=1 Divisions=2 Stereo=1 Through=1 RateDenominator=32 Swing=71.3 Decay=90 Pitch=12 Tone=-100 DryWetMix=33.3
stereo.wav differ Probability=50 Sync=1 Divisions=2
EOF

[ "$failed" -eq 0 ] && echo "lv2apply-render-test: lv2apply and quobble-render --transport none agree bit for bit in $agreeing cases, a mono one among them, and differ where the seed decides"
exit "$failed"
