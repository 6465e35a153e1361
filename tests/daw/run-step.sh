# Sourced by the Ardour tests: runs one step of a Lua session script in its own ardour7-lua process.
# usage: run_step SCRIPT LOG STEP PREPARE...   (PREPARE: a command that sets up the session folder
#                                               for the step; it runs again before each retry)
#
# ardour7-lua 7.3 itself dies from heap corruption in runs that export, with or without a plug-in:
# about one in seven here, about one in three on a loaded machine (several crashes in a row were
# seen). A step whose process died from a signal therefore runs again from its starting point, up
# to eight times; wrong audio, lost values, a hang or eight crashes in a row fail the test.
crashes_allowed=8

run_step() {
    script="$1"
    log="$2"
    step="$3"
    shift 3
    crashes=0
    while :; do
        "$@"
        status=0
        # The scripts share ardour-common.lua, beside them.
        QUOBBLE_DAW_COMMON="$(dirname "$script")/ardour-common.lua" QUOBBLE_STEP="$step" timeout 120 ardour7-lua "$script" > "$log" 2>&1 || status=$?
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
        echo "ardour-test: Ardour died from signal $((status - 128)) in the $step step ($crashes of $crashes_allowed)"
        if [ "$crashes" -eq "$crashes_allowed" ]; then
            tail -n 30 "$log"
            echo "ardour-test: Ardour crashed $crashes_allowed times in a row"
            exit 1
        fi
    done
}
