#!/bin/sh
# Loads the plug-in in Ardour, a DAW someone else wrote, through Debian's headless Lua session
# runner: a 48 kHz session with two stereo tracks of test signal, an instance of the plug-in on each
# at settings of its own and an automation lane on one parameter, saved, exported, reloaded (the
# values back in Ardour's controls) and exported twice more, the second time after waiting, and
# exported from bar 3; the exports must agree, and the lane must play from its point
# (ardour-session.lua does each step). VST3 and LV2 are held to the same checks.
# With --notes, a session of an audio track carrying the plug-in and a MIDI track of notes routed
# to the plug-in's MIDI input instead: exported twice, reloaded and exported, and exported with the
# MIDI track muted and with its notes removed (ardour-notes.lua does each step).
# usage: ardour-test.sh [--notes] VST3|LV2 BUNDLE PLUGIN WORK_FOLDER
#   PLUGIN: the VST3 name or the LV2 URI
#
# Each step runs in its own process from a known starting point (run-step.sh says why).
set -eu
steps=ardour-session.lua
if [ "$1" = --notes ]; then
    steps=ardour-notes.lua
    shift
fi
format="$1"
bundle="$2"
plugin="$3"
work="$4"

# Skipped where Ardour is missing; under CI=true (as .ci/run sets) that fails instead.
. "${0%/*}/../support/other-programs.sh"
require_programs ardour-test "scripts/setup installs the ardour package" ardour7-lua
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

. "$here/run-step.sh"
fresh() { rm -rf "$work/session"; }
from_made() { rm -rf "$work/session" && cp -R "$work/made" "$work/session"; }
session_step() { # step, then what prepares the session folder for it
    name="$1"
    shift
    run_step "$here/$steps" "$work/$name.log" "$name" "$@"
}

session_step make fresh
cp -R "$work/session" "$work/made"
session_step insert from_made
if [ "$steps" = ardour-notes.lua ]; then
    cp -R "$work/session" "$work/inserted"
    from_inserted() { rm -rf "$work/session" && cp -R "$work/inserted" "$work/session"; }
    session_step route from_inserted
    cp -R "$work/session" "$work/saved"
    from_saved() { rm -rf "$work/session" && cp -R "$work/saved" "$work/session"; }
    session_step without from_saved
    session_step reload from_saved
else
    session_step reload true
    session_step later true
fi
session_step compare true
echo "ardour-test: $format passed"
