#!/bin/sh
# Where Ardour, lintian, lilv's tools, jalv or JACK are missing, their tests skip (exit 77) on a developer's
# machine but fail under CI=true, so that a CI run never passes without them. Runs each with a PATH
# that has none of them.
set -u
tests="$(cd "$(dirname "$0")/.." && pwd)"
empty="$(mktemp -d)"
trap 'rm -rf "$empty"' EXIT

failed=0
expect() { # status, CI value, test script and its arguments
    expected="$1"
    ci="$2"
    shift 2
    status=0
    env CI="$ci" PATH="$empty" /bin/sh "$@" > "$empty.log" 2>&1 || status=$?
    if [ "$status" -ne "$expected" ]; then
        cat "$empty.log"
        echo "missing-tool-test: with CI='$ci', $(basename "$1") exited $status instead of $expected"
        failed=1
    fi
    rm -f "$empty.log"
}

for script in "daw/ardour-test.sh VST3 $empty/bundle plugin $empty/work" \
        "daw/ardour-test.sh --notes VST3 $empty/bundle plugin $empty/work" \
        "daw/ardour-fixture-test.sh session20 VST3 $empty/bundle plugin $empty/work" "package/lintian-test.sh $empty/none.deb" \
        "lv2/lilv-tools-test.sh $empty/bundle.lv2 urn:plugin urn:plugin#notes" \
        "lv2/lv2apply-render-test.sh $empty/bundle.lv2 urn:plugin $empty/render $empty/check" \
        "lv2/jalv-test.sh $empty/bundle.lv2 urn:plugin $empty/check urn:plugin#notes"; do
    # shellcheck disable=SC2086 # the script and its arguments
    set -- $script
    script="$tests/$1"
    shift
    expect 77 "" "$script" "$@"
    expect 77 false "$script" "$@"
    expect 1 true "$script" "$@"
done
[ "$failed" -eq 0 ] && echo "missing-tool-test: skipped without CI=true, failed with it"
exit "$failed"
