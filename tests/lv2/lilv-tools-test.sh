#!/bin/sh
# lilv's own tools read the bundle as hosts do: lv2ls lists the plug-in and lv2info describes it
# without a word on stderr (lilv reports every error and warning of a description there). Skipped
# where lilv-utils is missing, except under CI=true, where that fails.
#     lilv-tools-test.sh BUNDLE_FOLDER PLUGIN_URI
set -u
bundle="$1"
uri="$2"

if ! command -v lv2ls > /dev/null 2>&1 || ! command -v lv2info > /dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
        echo "lilv-tools-test: FAILED: lv2ls or lv2info is missing (scripts/setup installs lilv-utils), and CI=true"
        exit 1
    fi
    echo "lilv-tools-test: skipped: lv2ls or lv2info is missing (scripts/setup installs lilv-utils)"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Only this bundle: what other plug-ins on the machine report is not this one's.
LV2_PATH="$(dirname "$bundle")"
export LV2_PATH

failed=0
if ! lv2ls > "$work/ls.out" 2> "$work/ls.err"; then
    echo "lilv-tools-test: FAILED: lv2ls exited with an error"
    failed=1
fi
if ! grep -Fqx "$uri" "$work/ls.out"; then
    echo "lilv-tools-test: FAILED: lv2ls does not list $uri; it lists:"
    cat "$work/ls.out"
    failed=1
fi

status=0
lv2info "$uri" > "$work/info.out" 2> "$work/info.err" || status=$?
if [ "$status" -ne 0 ]; then
    echo "lilv-tools-test: FAILED: lv2info $uri exited $status"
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
    echo "lilv-tools-test: FAILED: lv2info shows no ports:"
    cat "$work/info.out"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "lilv-tools-test: lv2ls lists $uri and lv2info describes it without complaint"
exit "$failed"
