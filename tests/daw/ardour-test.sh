#!/bin/sh
# Loads the plug-in in Ardour, a DAW someone else wrote, through Debian's headless Lua session
# runner: a 48 kHz session with two stereo tracks of test signal, an instance of the plug-in on each
# at settings of its own, saved, exported, reloaded and exported again, exported from bar 3; the
# exports must agree (ardour-session.lua does each step).
# usage: ardour-test.sh VST3|LV2 BUNDLE PLUGIN WORK_FOLDER   (PLUGIN: the VST3 name or the LV2 URI)
#
# ardour7-lua 7.3 itself dies from heap corruption in about a third of the runs that export, with
# or without a plug-in. So each step runs in its own process from a known starting point, and a
# step whose process died from a signal runs again, up to three times; wrong audio, lost values or
# three crashes in a row fail the test.
set -eu
format="$1"
bundle="$2"
plugin="$3"
work="$4"

# Skipped where Ardour is missing; under CI=true (as .ci/run sets) that fails instead.
if ! command -v ardour7-lua > /dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
        echo "ardour-test: FAILED: ardour7-lua is not installed (scripts/setup installs the ardour package), and CI=true"
        exit 1
    fi
    echo "ardour-test: skipped: ardour7-lua is not installed (scripts/setup installs the ardour package)"
    exit 77
fi
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/export" "$work/plugins" "$work/none"
# Ardour, its caches and the plug-in's own settings stay away from the real home.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
cp "$here/quobble-test.format" "$here/quobble-test.preset" "$work/home/.config/ardour7/export/"
cp -R "$bundle" "$work/plugins/"

export QUOBBLE_FORMAT="$format" QUOBBLE_PLUGIN="$plugin" QUOBBLE_SESSION="$work/session"
export QUOBBLE_EXPORT_PRESET="$(sed -n 's/.*<ExportPreset id="\([^"]*\)".*/\1/p' "$here/quobble-test.preset")"
case "$format" in
    VST3)
        export VST3_PATH="$work/plugins" LV2_PATH="$work/none"
        # Ardour trusts a scan only when it is newer than the module; a bundle copied in the same
        # second as its scan would silently not be found.
        find "$work/plugins" -exec touch -d '1 hour ago' {} +
        if ! LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f \
                "$work/plugins/$(basename "$bundle")" > "$work/scan.log" 2>&1; then
            cat "$work/scan.log"
            echo "ardour-test: Ardour's VST3 scanner refused the bundle"
            exit 1
        fi
        ;;
    LV2) export LV2_PATH="$work/plugins" VST3_PATH="$work/none" ;;
    *) echo "ardour-test: unknown format $format (VST3 or LV2)"; exit 2 ;;
esac

run_step() {
    step="$1"
    crashes=0
    while :; do
        case "$step" in
            make) rm -rf "$work/session" ;;
            insert) rm -rf "$work/session" && cp -R "$work/made" "$work/session" ;;
        esac
        log="$work/$step.log"
        status=0
        QUOBBLE_STEP="$step" timeout 120 ardour7-lua "$here/ardour-session.lua" > "$log" 2>&1 || status=$?
        grep -a '^ardour-test: ' "$log" || true
        if grep -aq '^ardour-test: FAILED' "$log"; then
            exit 1
        fi
        if [ "$status" -eq 0 ] && grep -aq "^ardour-test: $step done" "$log"; then
            return 0
        fi
        if [ "$status" -le 128 ]; then
            tail -n 30 "$log"
            echo "ardour-test: the $step step ended with status $status and no result (124: it hung)"
            exit 1
        fi
        crashes=$((crashes + 1))
        echo "ardour-test: Ardour died from signal $((status - 128)) in the $step step ($crashes of 3)"
        if [ "$crashes" -eq 3 ]; then
            tail -n 30 "$log"
            echo "ardour-test: Ardour crashed three times in a row"
            exit 1
        fi
    done
}

run_step make
cp -R "$work/session" "$work/made"
run_step insert
run_step reload
run_step later
run_step compare
echo "ardour-test: $format passed"
