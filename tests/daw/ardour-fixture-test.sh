#!/bin/sh
# Opens a session saved with a released Quobble in Ardour with the plug-in built here: its settings
# and its automation must come back, the plug-in must take the same seed on every load (the one
# its saved state holds, or, where that holds none, one derived from the state), and its export
# must be the recorded one, bit for bit, on every load; saved again and reopened, the session must
# export it too.
# usage: ardour-fixture-test.sh FIXTURE VST3|LV2 BUNDLE PLUGIN WORK_FOLDER
#   FIXTURE: a folder of fixtures/ (session20, session21); PLUGIN: the VST3 name or the LV2 URI
#
# A fixture folder holds one session per format (vst3/, lv2/: the session file and the LV2
# state), what they were made with (fixture.lua: the release, the values, the automation lanes and
# the seed, if the release saves one), the input (input-L.wav, input-R.wav, or another fixture's,
# named in fixture.lua) and the SHA-256 of the input and of the recorded exports (export.sha256).
# A fixture is made once, with the release it stands for, and never again by a later version:
#   ardour-fixture-test.sh --make FIXTURE VST3_BUNDLE LV2_BUNDLE LV2_URI WORK_FOLDER
# With an input of its own, it records one stereo track of four seconds in a 48 kHz session at
# 120 BPM and puts the input signal of ardour-fixture.lua (plucked sixteenths, 16-bit) into its
# take (input-L.wav, input-R.wav); with another fixture's input, it takes that fixture's VST3
# session (the same track, take and tempo) and removes the plug-in from it. Then it inserts the
# plug-in at the values of fixture.lua with its lanes in Play, once as a VST3 (vst3/) and once as
# an LV2 (lv2/), checks that the plug-in's saved state holds a seed if fixture.lua names one and
# none otherwise, gives that state the seed fixture.lua names, opens the session with the same
# plug-in and saves it again (the plug-in's state must then hold that seed), keeps only the session
# files and the LV2 state, and records the SHA-256 of the input in export.sha256.
#
# fixtures/session20 was made with the released 2.0.0 (b3ad636, the last commit before the one that
# added the seed; its changelog's newest entry is 2.0.0), with an input of its own: Rate 1/8,
# Probability 75 %, Through and Stereo on, Divisions 6, Scatter 37.5 %, Mix 87.5 %, a Swing lane of
# four points; its states hold no seed.
# fixtures/session21 was made with the released 2.1.0 (92ef6c6, "README: the cold CI time of
# 2.1.0"; its changelog's newest entry is 2.1.0), a Release build of its VST3 and of its LV2 (JUCE's
# LV2 wrapper), from session20's input: Rate 3/16, Probability 87.5 %, Stereo on, Divisions 4,
# Scatter 25 %, Mix 75 %, Decay 37.5 %, Pitch -3 st, Reverse 62.5 %, Tone HP 25 % (Hold off), the
# Swing lane of session20 and a Tone lane of four points, and the seed 12345678901234567890 in the
# plug-in's state.
#
# The recorded exports are those the plug-in built here makes, not the releases' own. 2.0.0 drew its
# decisions from the process-wide rand, so its exports differed from run to run and no later build
# can make them again. session20's were recorded with the engine whose grid counts on from the
# host's placing of it (so a Swing change takes effect at the next pair, as in every block size)
# and whose transport start clears the glides of Scatter and Mix. session21's were recorded with
# 2.2.0's engine, whose pitched repeats are read band-limited and so differ from 2.1.0's. They may
# be recorded again only for a change of the sound made on purpose, with its reason here, by one
# command in a configured build tree:
#   cmake --build BUILD_DIR --target quobble_record_session20   (or quobble_record_session21)
# which runs
#   ardour-fixture-test.sh --record FIXTURE VST3_BUNDLE LV2_BUNDLE LV2_URI WORK_FOLDER
# with that tree's bundles: it opens each session twice as this test does (both must export alike)
# and records the SHA-256 of the exports' audio data in export.sha256. The audio data is the WAV data chunk (32-bit float, stereo, 48 kHz): the exported
# file as a whole also holds the time it was written (libsndfile's PEAK chunk).
#
# Each step runs in its own process from a fresh copy (run-step.sh says why Ardour may need more
# than one try).
set -eu

# Skipped where Ardour is missing; under CI=true (as .ci/run sets) that fails instead.
. "${0%/*}/../support/other-programs.sh"
require_programs ardour-test "scripts/setup installs the ardour package" ardour7-lua
here="$(cd "$(dirname "$0")" && pwd)"

mode="test"
if [ "$1" = --make ] || [ "$1" = --record ]; then
    mode="${1#--}"
    shift
fi
fixture_name="$1"
fixture="$here/fixtures/$fixture_name"
if [ "$mode" = test ]; then
    format="$2"
    bundle="$3"
    plugin="$4"
    work="$5"
else
    vst3_bundle="$2"
    lv2_bundle="$3"
    lv2_uri="$4"
    work="$5"
fi
if [ ! -f "$fixture/fixture.lua" ]; then
    echo "ardour-test: no fixture $fixture_name (a folder of $here/fixtures with a fixture.lua)"
    exit 2
fi
# The input is the fixture's own, or that of the fixture its fixture.lua names; export.sha256 names
# the files as seen from the fixture's folder.
lender="$(sed -n 's/^ *inputs = "\([a-z0-9]*\)",\{0,1\}$/\1/p' "$fixture/fixture.lua")"
input_prefix=""
[ -z "$lender" ] || input_prefix="../$lender/"

rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/export" "$work/none"
# Ardour, its caches and the plug-in's own settings stay away from the real home.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
cp "$here/quobble-test.format" "$here/quobble-test.preset" "$work/home/.config/ardour7/export/"
QUOBBLE_EXPORT_PRESET="$(sed -n 's/.*<ExportPreset id="\([^"]*\)".*/\1/p' "$here/quobble-test.preset")"
export QUOBBLE_EXPORT_PRESET QUOBBLE_SESSION="$work/session" QUOBBLE_DATA="$work/export.f32" \
    QUOBBLE_FIXTURE="$fixture"

use() { # format, bundle, plug-in: Ardour finds that bundle only
    case "$1" in
        VST3 | LV2) ;;
        *) echo "ardour-test: unknown format $1 (VST3 or LV2)"; exit 2 ;;
    esac
    export QUOBBLE_FORMAT="$1" QUOBBLE_PLUGIN="$3"
    folder="$work/plugins-$1"
    if [ ! -d "$folder" ]; then
        mkdir -p "$folder"
        cp -R "$2" "$folder/"
        if [ "$1" = VST3 ]; then
            # Ardour trusts a scan only when it is newer than the module; a bundle copied in the
            # same second as its scan would silently not be found.
            find "$folder" -exec touch -d '1 hour ago' {} +
            if ! LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f \
                    "$folder/$(basename "$2")" > "$work/scan.log" 2>&1; then
                cat "$work/scan.log"
                echo "ardour-test: Ardour's VST3 scanner refused the bundle"
                exit 1
            fi
        fi
    fi
    if [ "$1" = VST3 ]; then
        export VST3_PATH="$folder" LV2_PATH="$work/none"
    else
        export LV2_PATH="$folder" VST3_PATH="$work/none"
    fi
}

# The session of a fixture folder and format (vst3 or lv2) as saved, with the input in the files
# its take names.
open_session() {
    rm -rf "$work/session"
    cp -R "$1/$2" "$work/session"
    audio="$work/session/interchange/session/audiofiles"
    mkdir -p "$audio"
    for side in L R; do
        take="$(sed -n "s/.*<Source name=\"\([^\"]*%$side\.wav\)\".*/\1/p" "$work/session/quobble.ardour")"
        [ -n "$take" ] || { echo "ardour-test: FAILED: the session names no take for $side"; exit 1; }
        cp "$fixture/${input_prefix}input-$side.wav" "$audio/$take"
    done
}

. "$here/run-step.sh"
session_step() { # step, then what prepares the session folder for it
    name="$1"
    shift
    run_step "$here/ardour-fixture.lua" "$work/$name-$QUOBBLE_FORMAT.log" "$name" "$@"
}

fresh() { rm -rf "$work/session"; }
from_copy() { rm -rf "$work/session" && cp -R "$work/$1" "$work/session"; }

# The recorded SHA-256 of the named file of export.sha256.
recorded() {
    awk -v file="$1" '$2 == file && $1 ~ /^[0-9a-f]+$/ && length($1) == 64 { print $1 }' "$fixture/export.sha256"
}

# Opens the fixture of the current format afresh and exports it: sets `actual` to the SHA-256 of
# the export's audio data and `seed` to the seed the loaded plug-in took. The session is left as
# the check saved it again ("checked").
open_and_export() {
    session_step check open_session "$fixture" "$lower"
    actual="$(sha256sum < "$QUOBBLE_DATA" | cut -d' ' -f1)"
    seed="$(sed -n 's/^ardour-test: the loaded plug-in holds the values and the [a-z]* seed \([0-9]*\)$/\1/p' \
        "$work/check-$QUOBBLE_FORMAT.log")"
    [ -n "$seed" ] || { echo "ardour-test: FAILED: the loaded plug-in reported no seed"; exit 1; }
    cp -R "$work/session" "$work/checked"
}

use_format() { # VST3 or LV2, as given on the command line
    lower="$(echo "$1" | tr '[:upper:]' '[:lower:]')"
    if [ "$1" = VST3 ]; then use VST3 "$vst3_bundle" "Quobble v2"; else use LV2 "$lv2_bundle" "$lv2_uri"; fi
}

if [ "$mode" = make ]; then
    rm -rf "$fixture/vst3" "$fixture/lv2" "$fixture/export.sha256"
    use VST3 "$vst3_bundle" "Quobble v2"
    if [ -z "$lender" ]; then
        rm -f "$fixture/input-L.wav" "$fixture/input-R.wav"
        session_step base fresh
        for side in L R; do
            cp "$work/session/interchange/session/audiofiles/"*"%$side.wav" "$fixture/input-$side.wav"
        done
    else
        session_step unplug open_session "$here/fixtures/$lender" vst3
    fi
    cp -R "$work/session" "$work/base"
    (cd "$fixture" && sha256sum "${input_prefix}input-L.wav" "${input_prefix}input-R.wav") > "$fixture/export.sha256"
    for format in VST3 LV2; do
        use_format "$format"
        session_step insert from_copy base
        cp -R "$work/session" "$work/inserted-$format"
        session_step seed from_copy "inserted-$format"
        mkdir -p "$fixture/$lower"
        cp "$work/session/quobble.ardour" "$fixture/$lower/"
        if [ -d "$work/session/plugins" ]; then cp -R "$work/session/plugins" "$fixture/$lower/"; fi
    done
    echo "ardour-test: made $fixture; record its exports with the current build (--record)"
    exit 0
fi

if [ "$mode" = record ]; then
    grep -v -- '-export.f32$' "$fixture/export.sha256" > "$work/export.sha256"
    for format in VST3 LV2; do
        use_format "$format"
        : > "$work/exports"
        for run in 1 2; do
            open_and_export
            echo "$actual $seed" >> "$work/exports"
        done
        if [ "$(sort -u "$work/exports" | wc -l)" -ne 1 ]; then
            echo "ardour-test: FAILED: two opens of the $format session exported differently:"
            cat "$work/exports"
            exit 1
        fi
        echo "$(cut -d' ' -f1 "$work/exports" | head -n 1)  $lower-export.f32" >> "$work/export.sha256"
    done
    cp "$work/export.sha256" "$fixture/export.sha256"
    cat "$fixture/export.sha256"
    echo "ardour-test: recorded the exports of $fixture"
    exit 0
fi

lower="$(echo "$format" | tr '[:upper:]' '[:lower:]')"
use "$format" "$bundle" "$plugin"
for side in L R; do
    input="${input_prefix}input-$side.wav"
    if [ "$(sha256sum < "$fixture/$input" | cut -d' ' -f1)" != "$(recorded "$input")" ]; then
        echo "ardour-test: FAILED: $fixture/$input is not the recorded input"
        exit 1
    fi
done
# The session opens twice: each load must give the plug-in the same seed and export the recorded
# audio. Then the session as the plug-in saved it again ("checked") must export it too.
expected="$(recorded "$lower-export.f32")"
[ -n "$expected" ] || { echo "ardour-test: FAILED: no export of $lower recorded"; exit 1; }
first_seed=""
for attempt in 1 2; do
    open_and_export
    [ -n "$first_seed" ] || first_seed="$seed"
    if [ "$seed" != "$first_seed" ]; then
        echo "ardour-test: FAILED: the plug-in took the seed $seed in run $attempt, $first_seed in the first"
        exit 1
    fi
    if [ "$actual" != "$expected" ]; then
        echo "ardour-test: FAILED: the export's audio data has SHA-256 $actual, not the recorded $expected (run $attempt)"
        exit 1
    fi
    echo "ardour-test: the export is the recorded one (audio data SHA-256 $actual; run $attempt)"
done
session_step reopen from_copy checked
actual="$(sha256sum < "$QUOBBLE_DATA" | cut -d' ' -f1)"
if [ "$actual" != "$expected" ]; then
    echo "ardour-test: FAILED: saved again and reopened, the session exports audio data of SHA-256 $actual, not the recorded $expected"
    exit 1
fi
echo "ardour-test: saved again and reopened, the session exports the recorded audio"
echo "ardour-test: $format session of $fixture_name passed: seed $seed on every load"
