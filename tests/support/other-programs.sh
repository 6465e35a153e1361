# shellcheck shell=sh
# Sourced by the tests that drive programs someone else wrote (Ardour, lintian, lilv's tools, jalv,
# JACK, Audacity). Only shell built-ins here: tests/ci/missing-tool-test.sh runs them with an empty
# PATH.

# Ends the test where a program it needs cannot run: skipped (77) on a developer's machine, failed
# under CI=true (as .ci/run sets), so that a CI run never passes without it.
# usage: cannot_run TEST_NAME REASON
cannot_run() {
    if [ "${CI:-}" = true ]; then
        echo "$1: FAILED: $2, and CI=true"
        exit 1
    fi
    echo "$1: skipped: $2"
    exit 77
}

# usage: require_programs TEST_NAME HOW_TO_GET_THEM PROGRAM...
require_programs() {
    test_name="$1"
    how="$2"
    shift 2
    for program in "$@"; do
        command -v "$program" > /dev/null 2>&1 || cannot_run "$test_name" "$program is missing ($how)"
    done
}

# Ends a process the test started, killing it after five seconds, and waits for it.
# usage: stop_process PID (nothing for an empty PID)
stop_process() {
    [ -n "$1" ] || return 0
    kill "$1" 2> /dev/null
    waited=0
    while kill -0 "$1" 2> /dev/null && [ "$waited" -lt 50 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -9 "$1" 2> /dev/null
    wait "$1" 2> /dev/null
}
