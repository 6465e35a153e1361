#!/bin/sh
# jalv, a small LV2 host written by others, runs the plug-in on a JACK server of this test's own (the dummy
# driver, no sound card) with a sine from jack_simple_client at its inputs; jack_rec records the
# source and the plug-in's outputs in one file, frame by frame. Through jalv's console, commands on
# its standard input (a FIFO here):
#   - with -c DryWetMix=0 the output is the input, bit for bit;
#   - after `set DryWetMix 100` it is the effect, clearly unlike the input;
#   - `presets` lists the sixteen factory presets of the bundle, and `preset URI` applies one:
#     `controls` then shows its values, also of the controls set otherwise on the command line;
#   - -l DIR loads DIR/state.ttl, written here as the LV2 state format holds a saved instance (port
#     values and the seed), and its values apply: `controls` shows them and the output is the input
#     at its DryWetMix 0. The seed cannot be seen through jalv; a wrong one would not stop the load.
# The released plug-in (PLUGIN_URI) has no MIDI input, so jalv gives it no MIDI port; the one that
# takes notes (NOTES_URI) has the atom input `notes`, which jalv gives a JACK MIDI port: notes from
# jack_midiseq there play a gesture (a roll, as wet as its velocity says), so that the output at
# DryWetMix 0 is no longer the input.
# jalv 1.6.6's console cannot save a state (its help lists no such command), so the state is
# written by hand. Its `preset` command reads a URI only as far as letters, digits and _:/-.# go,
# which is why the presets' URIs write a space in a name as '_'.
# Skipped where jalv or JACK's tools are missing, except under CI=true, where that fails.
#     jalv-test.sh BUNDLE_FOLDER PLUGIN_URI WAV_CHECK NOTES_URI
set -u
bundle="$1"
uri="$2"
check="$3"
notes_uri="$4"

. "${0%/*}/../support/other-programs.sh"
require_programs jalv-test "scripts/setup installs jalv and jackd2" \
    jackd jack_wait jack_lsp jack_connect jack_rec jack_simple_client jack_midiseq jalv

# Absolute, as the test works in a folder of its own.
check="$(cd "$(dirname "$check")" && pwd)/$(basename "$check")"
work="$(mktemp -d)"
mkdir "$work/home" "$work/state"
LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)"
presets_ttl="$(cd "$bundle" && pwd)/presets.ttl"
# A server of this run's own, and a home that keeps jalv and the plug-in away from the user's.
JACK_DEFAULT_SERVER="quobble-jalv-test-$$"
HOME="$work/home"
export LV2_PATH JACK_DEFAULT_SERVER HOME
cd "$work" || exit 1

jackd_pid=""
source_pid=""
jalv_pid=""
notes_pid=""
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    exec 3>&-
    stop_process "$jalv_pid"
    stop_process "$notes_pid"
    stop_process "$source_pid"
    stop_process "$jackd_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP PIPE

failed=0
fail() {
    echo "jalv-test: FAILED: $*"
    failed=1
}
# Shows a log and ends the test.
give_up() { # what went wrong, log files
    what="$1"
    shift
    cat "$@" 2> /dev/null
    echo "jalv-test: FAILED: $what"
    exit 1
}

# A loaded machine may take a while to bring a server up: a few tries, each given generous time.
for _ in 1 2 3; do
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -t 5000 -d dummy -r 48000 -p 1024 > jackd.log 2>&1 &
    jackd_pid=$!
    if timeout 30 jack_wait -w -t 20 > jack_wait.log 2>&1 && timeout 10 jack_lsp > /dev/null 2>&1; then
        break
    fi
    stop_process "$jackd_pid"
    jackd_pid=""
done
[ -n "$jackd_pid" ] || give_up "no JACK server came up in three tries" jackd.log jack_wait.log

wait_for_port() { # port, the process that makes it
    waited=0
    until timeout 10 jack_lsp 2> /dev/null | grep -Fqx "$1"; do
        kill -0 "$2" 2> /dev/null || return 1
        waited=$((waited + 1))
        [ "$waited" -lt 150 ] || return 1
        sleep 0.2
    done
}

jack_simple_client source > source.log 2>&1 &
source_pid=$!
wait_for_port source:output2 "$source_pid" || give_up "the sine's ports did not appear" source.log

# jalv's console: its answer to each command ends with the prompt "> " before it reads the next
# line, so an answer is whole once another prompt has come. Unbuffered, the prompt is seen at once.
start_jalv() { # jalv's options
    rm -f commands console.out console.err
    mkfifo commands
    stdbuf -o0 jalv -n quobble "$@" < commands > console.out 2> console.err &
    jalv_pid=$!
    # Kept open, so that jalv never reads the end of its input.
    exec 3> commands
    wait_for_port quobble:audio_out_2 "$jalv_pid" || give_up "jalv's ports did not appear" console.out console.err
    wait_for_prompts 1 || give_up "jalv's console did not start" console.out console.err
    if ! timeout 10 jack_connect source:output1 quobble:audio_in_1 ||
        ! timeout 10 jack_connect source:output2 quobble:audio_in_2; then
        give_up "cannot connect the sine to jalv" console.out console.err
    fi
}
# Ends jalv, which must have said nothing of an error, a warning or a failure until then (JACK's
# client library may report the end itself as one).
stop_jalv() {
    if grep -Eiq "error|warn|fail" console.err; then
        fail "jalv complained:
$(cat console.err)"
    fi
    exec 3>&-
    stop_process "$jalv_pid"
    jalv_pid=""
}
prompts() { tr -cd '>' < console.out | wc -c; }
wait_for_prompts() { # count
    waited=0
    until [ "$(prompts)" -ge "$1" ]; do
        kill -0 "$jalv_pid" 2> /dev/null || return 1
        waited=$((waited + 1))
        [ "$waited" -lt 150 ] || return 1
        sleep 0.2
    done
}
# Sends a command and leaves jalv's answer in `answer`, one line each, without prompts.
ask() { # command
    size=$(wc -c < console.out)
    count=$(prompts)
    printf '%s\n' "$1" >&3
    wait_for_prompts $((count + 1)) || give_up "jalv did not answer '$1'" console.out console.err
    tail -c +$((size + 1)) console.out | sed 's/^\(> \)*//' | grep -v '^$' > answer
}
# Records the sine and the plug-in's outputs for three seconds, channels 1 and 2 the source's, 3
# and 4 the plug-in's, and compares each output with its input by `check` (same-channels or
# differ-channels and what follows the channels), leaving out the first second, while jack_rec
# connects its ports one by one. A take that fails while the server reported a client unfinished at
# a cycle's end (the machine was busy) may be out of step; it is taken again, up to three times.
from=48000
take() { # file, check, its last arguments
    file="$1"
    kind="$2"
    shift 2
    takes=0
    while :; do
        takes=$((takes + 1))
        logged=$(wc -c < jackd.log)
        timeout 30 jack_rec -f "$file" -d 3 -b 32 source:output1 source:output2 quobble:audio_out_1 \
            quobble:audio_out_2 > record.log 2>&1 || give_up "jack_rec could not record $file" record.log
        status=0
        for channel in 1 2; do
            "$check" "$kind" "$file" "$channel" $((channel + 2)) "$from" "$@" > "check$channel.log" 2>&1 || status=1
        done
        [ "$status" -eq 0 ] && return 0
        tail -c +$((logged + 1)) jackd.log | grep -q XRun || return 1
        [ "$takes" -lt 3 ] || return 1
    done
}
# Each control's value in an answer of `controls`, "SYMBOL VALUE" a line, the ports' only.
control_values() { sed -n 's/^\([A-Za-z]*\) = \([-0-9.]*\)$/\1 \2/p' answer | sort; }
# The values of the preset `uri` in the bundle, in the same form.
preset_values() { # uri
    awk -v subject="<$1>" '$0 == subject { inside = 1 } inside && /^$/ { exit }
        inside && /lv2:symbol/ { gsub(/"/, "", $3); print $3, $6 }' "$presets_ttl" | sort
}
same_values() { # expected, actual: "SYMBOL VALUE" lines; every expected symbol at its value
    printf '%s\n' "$1" | while read -r symbol value; do
        printf '%s\n' "$2" | awk -v s="$symbol" -v v="$value" \
            '$1 == s && $2 - v <= 1e-4 && v - $2 <= 1e-4 { found = 1 } END { exit found ? 0 : 1 }' || exit 1
    done
}

# 1. Settings on the command line, each unlike the preset's applied below.
start_jalv -c DryWetMix=0 -c Pitch=7 -c RateDenominator=8 -c Divisions=2 -c Sync=1 -c Tone=-40 "$uri"
take dry.wav same-channels || fail "at DryWetMix 0 the outputs are not the inputs: $(cat check1.log check2.log)"
timeout 10 jack_lsp -t quobble 2> /dev/null | grep -q midi && fail "jalv gave the released plug-in a MIDI port"

ask "set DryWetMix 100"
grep -qx "DryWetMix = 100.000000" answer || fail "set DryWetMix 100 answered: $(cat answer)"
# The mix glides to its new value within a few hundred milliseconds.
sleep 0.5
take wet.wav differ-channels 0.3 || fail "at DryWetMix 100 the outputs are too like the inputs: $(cat check1.log check2.log)"

ask presets
listed="$(sed -n 's/^\([^ ]*\) (.*)$/\1/p' answer | sort)"
expected="$(sed -n 's/^<\(.*\)>$/\1/p' "$presets_ttl" | sort)"
[ "$(printf '%s\n' "$expected" | grep -c .)" -eq 16 ] || fail "the bundle does not hold sixteen presets: $expected"
[ "$listed" = "$expected" ] || fail "presets listed:
$listed
instead of:
$expected"

chosen="$(sed -n 's/^<\(.*:preset:Dense_Roll_32\)>$/\1/p' "$presets_ttl")"
ask "preset $chosen"
ask controls
wanted="$(preset_values "$chosen")"
shown="$(control_values)"
[ "$(printf '%s\n' "$wanted" | grep -c .)" -eq 15 ] || fail "the preset Dense Roll 32 does not hold fifteen values: $wanted"
same_values "$wanted" "$shown" || fail "after preset $chosen the controls show:
$shown
instead of:
$wanted"
stop_jalv

# 2. A saved state, loaded with -l.
cat > state/state.ttl << EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<>
    a pset:Preset ;
    lv2:appliesTo <$uri> ;
    lv2:port
        [ lv2:symbol "DryWetMix" ; pset:value 0.0 ] ,
        [ lv2:symbol "RateDenominator" ; pset:value 8.0 ] ,
        [ lv2:symbol "Pitch" ; pset:value -3.0 ] ,
        [ lv2:symbol "Tone" ; pset:value 50.0 ] ,
        [ lv2:symbol "Stereo" ; pset:value 1.0 ] ;
    state:state [
        <$uri#seed> "18446744073709551615"
    ] .
EOF
start_jalv -l "$work/state"
ask controls
same_values "DryWetMix 0
RateDenominator 8
Pitch -3
Tone 50
Stereo 1" "$(control_values)" || fail "after loading the state the controls show:
$(control_values)"
take state.wav same-channels ||
    fail "at the state's DryWetMix 0 the outputs are not the inputs: $(cat check1.log check2.log)"
stop_jalv

# 3. Notes on the MIDI port jalv makes for `notes`: a 1/32 roll held for all but the last 1000
# frames of every two seconds, pitched repeats mixed in at its velocity.
start_jalv -c DryWetMix=0 -c Pitch=7 "$notes_uri"
timeout 10 jack_lsp -t quobble:notes 2> /dev/null | grep -q midi || fail "jalv gave the input 'notes' no MIDI port"
take before-notes.wav same-channels ||
    fail "at DryWetMix 0 without notes the outputs are not the inputs: $(cat check1.log check2.log)"
jack_midiseq sequencer 96000 0 42 95000 > notes.log 2>&1 &
notes_pid=$!
wait_for_port sequencer:out "$notes_pid" || give_up "the sequencer's port did not appear" notes.log
timeout 10 jack_connect sequencer:out quobble:notes || give_up "cannot connect the notes to jalv" notes.log
# The roll waits for its grid, and the mix glides to the roll's.
sleep 0.5
take notes.wav differ-channels 0.2 ||
    fail "with a roll's notes the outputs are too like the inputs: $(cat check1.log check2.log)"
stop_jalv
stop_process "$notes_pid"
notes_pid=""

[ "$failed" -eq 0 ] && echo "jalv-test: jalv plays the plug-in on JACK: dry at DryWetMix 0, the effect after set, sixteen presets listed and one applied, a state loaded, notes played"
exit "$failed"
