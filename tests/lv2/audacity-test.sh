#!/bin/sh
# Audacity 3.2 (Debian's), driven through its mod-script-pipe module on a virtual display of this
# test's own, applies the LV2 to a file (Import2, the effect, Export2 as 32-bit float) and writes
# the same samples, bit for bit, as the render tool playing a song from its start at 120 BPM
# (--transport playing --tempo 120): Audacity reports a playing transport with neither tempo nor
# musical position, which the plug-in takes as a song from its first sample at its default tempo.
# Audacity runs the plug-in in blocks of 8192 frames (the last one shorter); the render tool is
# given the same, though it writes the same file at every block size. Each case plays noise from a
# float WAV through both; the last case is one whose sound the seed decides, which must differ.
# The settings of the other cases are ones no random draw decides (see lv2apply-render-test.sh).
#
# What Audacity 3.2.4 needs:
#   - It ignores the parameters given to an LV2 effect by a script command and plays the effect's
#     stored settings; a user preset works: each case's settings are written into
#     pluginsettings.cfg as a preset, every input control port by its name with ' ' and '/' as '_',
#     and the command names it (Use_Preset="User Preset:NAME").
#   - A start that finds plug-ins not yet registered checks them in a second process
#     (audacity --host), which loads the pipe module as well, takes the pipes' names over and
#     crashes, so that no command is ever answered. Audacity is started once to register the
#     plug-ins, ended, and started again for the commands.
#   - It searches the LV2 folder "lv2" relative to its working folder besides $HOME/.lv2, and
#     crashes in lilv on a bundle found there: it runs in an empty folder, and finds the bundle
#     through a link in its own $HOME/.lv2 (LV2_PATH is unset, so that no other copy is found).
#   - Its temporary folder, where a project it did not close waits for recovery, is the test's own,
#     and emptied between the starts: a recovery dialog would hold the commands.
#   - The pipes are named by user (/tmp/audacity_script_pipe.to.UID): one Audacity per user.
# Skipped where Audacity, its pipe module or Xvfb is missing, or another Audacity of this user
# runs, except under CI=true, where that fails.
#     audacity-test.sh BUNDLE_FOLDER PLUGIN_URI RENDER_TOOL WAV_CHECK
set -u
bundle="$1"
uri="$2"
render="$3"
check="$4"

. "${0%/*}/../support/other-programs.sh"
skip() { # reason
    cannot_run audacity-test "$1"
}
require_programs audacity-test "scripts/setup installs audacity and xvfb" audacity Xvfb
module=""
audacity_lib="$(dirname "$(readlink -f "$(command -v audacity)")")/../lib/audacity"
for candidate in "$audacity_lib/modules/mod-script-pipe.so" /usr/lib/audacity/modules/mod-script-pipe.so; do
    [ -f "$candidate" ] && module="$(readlink -f "$candidate")" && break
done
[ -n "$module" ] || skip "Audacity's mod-script-pipe module is missing"
uid="$(id -u)"
if pgrep -u "$uid" -x audacity > /dev/null 2>&1; then
    skip "another Audacity of this user runs, and the script pipes are one per user"
fi
to_pipe="/tmp/audacity_script_pipe.to.$uid"
from_pipe="/tmp/audacity_script_pipe.from.$uid"

# Absolute, as the test works in a folder of its own.
bundle="$(cd "$bundle" && pwd)"
render="$(cd "$(dirname "$render")" && pwd)/$(basename "$render")"
check="$(cd "$(dirname "$check")" && pwd)/$(basename "$check")"
work="$(mktemp -d)"
mkdir "$work/home" "$work/tmp" "$work/run" "$work/files"
HOME="$work/home"
TMPDIR="$work/tmp"
XDG_CONFIG_HOME="$HOME/.config"
XDG_DATA_HOME="$HOME/.local/share"
XDG_CACHE_HOME="$HOME/.cache"
export HOME TMPDIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
unset LV2_PATH
mkdir -p "$XDG_CONFIG_HOME/audacity" "$HOME/.lv2"
ln -s "$bundle" "$HOME/.lv2/$(basename "$bundle")"
config="$XDG_CONFIG_HOME/audacity"
files="$work/files"
cd "$work/files" || exit 1

xvfb_pid=""
audacity_pid=""
relay_pids=""
# The pipes of an Audacity that has ended; a client would wait on them for ever.
remove_pipes() {
    pgrep -u "$uid" -x audacity > /dev/null 2>&1 && return 0
    for pipe in "$to_pipe" "$from_pipe"; do
        [ -p "$pipe" ] && rm -f "$pipe"
    done
}
stop_audacity() {
    exec 3>&-
    for pid in $relay_pids; do stop_process "$pid"; done
    relay_pids=""
    stop_process "$audacity_pid"
    audacity_pid=""
    remove_pipes
}
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    stop_audacity
    stop_process "$xvfb_pid"
    cd / && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP PIPE

failed=0
fail() {
    echo "audacity-test: FAILED: $*"
    failed=1
}
# Shows logs and ends the test.
give_up() { # what went wrong, log files
    what="$1"
    shift
    for log in "$@"; do
        [ -s "$log" ] && echo "--- $log" && tail -n 40 "$log"
    done
    echo "audacity-test: FAILED: $what"
    exit 1
}
# Waits up to SECONDS for a command to succeed.
wait_for() { # seconds, command...
    limit=$(($1 * 5))
    shift
    waited=0
    until "$@"; do
        waited=$((waited + 1))
        [ "$waited" -lt "$limit" ] || return 1
        sleep 0.2
    done
}

# A display of its own: nothing opens on the user's, and no other test's windows get in the way.
Xvfb -displayfd 4 -nolisten tcp -screen 0 1280x1024x24 4> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# shellcheck disable=SC2317 # run through wait_for
display_known() { grep -q '^[0-9][0-9]*$' "$work/display" 2> /dev/null; }
wait_for 30 display_known || give_up "Xvfb did not start" "$work/xvfb.log"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# Settings Audacity keeps: no splash screen, the pipe module enabled (its time must be the file's,
# or Audacity asks), float WAV export (libsndfile's SF_FORMAT_FLOAT for SF_FORMAT_WAV).
cat > "$config/audacity.cfg" << EOF
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Update]
DefaultUpdatesChecking=0
[Directories]
TempDir=$work/tmp
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
EOF

start_audacity() { # log
    rm -f "$work"/tmp/*.aup3unsaved*
    (cd "$work/run" && exec nice -n 10 audacity) > "$1" 2>&1 &
    audacity_pid=$!
}

# 1. A start that registers the plug-ins, ended once the plug-in is registered as valid and the
# process that checked the plug-ins has ended.
# shellcheck disable=SC2317 # run through wait_for
registered() {
    grep -A 12 -Fx "Path=$uri" "$config/pluginregistry.cfg" 2> /dev/null | grep -qx "Valid=1"
}
# shellcheck disable=SC2317 # run through wait_for
no_children() { ! pgrep -P "$audacity_pid" > /dev/null 2>&1; }
remove_pipes
start_audacity "$work/register.log"
wait_for 90 registered || give_up "Audacity did not register $uri" "$work/register.log"
wait_for 30 no_children || give_up "Audacity's plug-in check did not end" "$work/register.log"
stop_audacity

# The registry's entry of the plug-in: its name, and the ID under which Audacity keeps its
# settings (the registry's ID without the plug-in's path), in wxFileConfig's escaping.
section="$(awk -v path="Path=$uri" '/^\[/ { head = $0 } $0 == path { print head; exit }' "$config/pluginregistry.cfg")"
name="$(grep -A 12 -Fx "Path=$uri" "$config/pluginregistry.cfg" | sed -n 's/^Name=//p' | head -n 1)"
encoded="$(printf '%s\n' "$section" | sed -n 's/^\[pluginregistry\/Effect\/base64\\:\(.*\)\]$/\1/p' | sed 's/\\=/=/g')"
id="$(printf '%s' "$encoded" | base64 -d 2> /dev/null)"
case "$id" in
    *"_$uri") settings_id="${id%"_$uri"}" ;;
    *) give_up "the registry entry of $uri is not as expected: $section" "$config/pluginregistry.cfg" ;;
esac
settings_group="pluginsettings/base64\\:$(printf '%s' "$settings_id" | base64 -w 0 | sed 's/=/\\=/g')"

# Every input control port of the bundle: its symbol, its name as Audacity keys it, its default.
awk '
    /a lv2:InputPort , lv2:ControlPort/ { inside = 1; symbol = ""; name = ""; value = ""; next }
    inside && /lv2:symbol/ { symbol = $0; sub(/^[^"]*"/, "", symbol); sub(/".*$/, "", symbol) }
    inside && /lv2:name/ { name = $0; sub(/^[^"]*"/, "", name); sub(/".*$/, "", name) }
    inside && /lv2:default/ { value = $2 }
    inside && /^ *\]/ { gsub(/[ \/\\:=]/, "_", name); print symbol, name, value; inside = 0 }
' "$bundle"/*.ttl > ports
[ "$(wc -l < ports)" -ge 17 ] || give_up "the bundle's description lists too few control inputs" ports

# Each case: whether both must agree, and the settings as ID=VALUE.
cat > cases << EOF
same Probability=100 Sync=1 Divisions=2 RateNumerator=3 RateDenominator=16 Swing=62 Decay=40 Pitch=-5 Tone=-30 DryWetMix=70
same Probability=100 Sync=1 Divisions=2 Stereo=1 Hold=1 Through=1 RateNumerator=5 RateDenominator=12 Swing=25 Decay=15 Pitch=3.5 Tone=80 DryWetMix=55
same Probability=100 Sync=1 Divisions=2 Stereo=1 Through=1 RateDenominator=32 Swing=71.3 Decay=90 Pitch=12 Tone=-100 DryWetMix=33.3
differ Probability=50 Sync=1 Divisions=2
EOF

# A user preset for each case, every port at the case's value or its default.
number=0
while read -r expected settings; do
    number=$((number + 1))
    line=""
    while read -r symbol key value; do
        for setting in $settings; do
            [ "${setting%%=*}" = "$symbol" ] && value="${setting#*=}"
        done
        line="$line $key=\"$value\""
    done < ports
    printf '[%s/private/UserPresets/case%s]\nParameters=%s\n' "$settings_group" "$number" "${line# }" \
        >> "$config/pluginsettings.cfg"
done < cases

# 2. The start that takes the commands. A relay writes them into Audacity's pipe and another
# copies its answers into a file, so that no step of the test waits on a pipe without a limit.
start_audacity "$work/audacity.log"
# shellcheck disable=SC2317 # run through wait_for
pipes_made() { [ -p "$to_pipe" ] && [ -p "$from_pipe" ]; }
wait_for 60 pipes_made || give_up "Audacity made no script pipes" "$work/audacity.log"
rm -f commands answers
mkfifo commands
: > answers
cat < commands > "$to_pipe" &
relay_pids="$!"
cat "$from_pipe" > answers &
relay_pids="$relay_pids $!"
exec 3> commands

# Sends a command and waits for its answer, which ends with "BatchCommand finished: OK" (or
# "Failed!"); the answer's lines, that one included, are left in `answer`.
# shellcheck disable=SC2317 # run through wait_for
finished() { [ "$(grep -c '^BatchCommand finished:' answers)" -gt "$count" ]; }
ask() { # command, seconds
    count="$(grep -c '^BatchCommand finished:' answers)"
    lines="$(wc -l < answers)"
    printf '%s\n' "$1" >&3
    wait_for "${2:-30}" finished || give_up "Audacity did not answer '$1'" answers "$work/audacity.log"
    tail -n +$((lines + 1)) answers | grep -v '^$' > answer
    grep -qx "BatchCommand finished: OK" answer || give_up "Audacity failed '$1':
$(cat answer)" "$work/audacity.log"
}

# Audacity makes its pipes before it can run a command: one sent too early is answered with an
# empty line and lost. Messages go until one comes back with its closing line.
# shellcheck disable=SC2317 # run through wait_for
echoed() { tail -n 3 answers | grep -v '^$' | tr '\n' ' ' | grep -qx "ready-$probe BatchCommand finished: OK "; }
probe=0
while :; do
    probe=$((probe + 1))
    [ "$probe" -le 30 ] || give_up "Audacity answered none of 30 messages" answers "$work/audacity.log"
    printf 'Message: Text=ready-%s\n' "$probe" >&3
    wait_for 2 echoed && break
done

ask "GetInfo: Type=Commands Format=Brief" 60
# A line of the list: "ID" "Name" "URL" "tip".
command_id="$(awk -F '"' -v name="$name" '$4 == name { print $2; exit }' answer)"
[ -n "$command_id" ] || give_up "Audacity lists no command for '$name'" answer

"$check" noise stereo.wav 2 2 11 > noise.log 2>&1 || give_up "cannot write the input file" noise.log

agreeing=0
number=0
while read -r expected settings; do
    number=$((number + 1))
    rm -f host.wav tool.wav
    ask "SelectAll:"
    ask "RemoveTracks:"
    ask "Import2: Filename=$files/stereo.wav"
    ask "SelectAll:"
    ask "$command_id: Use_Preset=\"User Preset:case$number\"" 60
    ask "Export2: Filename=$files/host.wav NumChannels=2" 60
    sets=""
    for setting in $settings; do
        sets="$sets --set $setting"
    done
    # shellcheck disable=SC2086 # the settings are words
    if ! timeout 120 "$render" --input stereo.wav --transport playing --tempo 120 --block 8192 --bits 32 $sets \
        tool.wav < /dev/null > tool.log 2>&1; then
        cat tool.log
        fail "the render tool exited with an error for $settings"
        continue
    fi
    status=0
    timeout 60 "$check" same host.wav tool.wav < /dev/null > check.log 2>&1 || status=$?
    [ "$expected" = same ] && [ "$status" -eq 0 ] && agreeing=$((agreeing + 1))
    if [ "$expected" = same ] && [ "$status" -ne 0 ]; then
        cat check.log
        fail "Audacity and the render tool differ for $settings"
    elif [ "$expected" = differ ] && [ "$status" -ne 1 ]; then
        cat check.log
        fail "with a sound the seed decides ($settings), two instances agree"
    fi
done < cases

[ "$failed" -eq 0 ] && echo "audacity-test: Audacity and quobble-render --transport playing agree bit for bit in $agreeing cases, and differ where the seed decides"
exit "$failed"
