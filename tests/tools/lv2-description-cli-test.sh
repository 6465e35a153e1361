#!/bin/sh
# The LV2 description tool writes all of its files or none: when a write fails it says why, exits
# non-zero and leaves the folder as it was, without a half-written or temporary file.
#     lv2-description-cli-test.sh TOOL WORK_FOLDER
set -u
export LC_ALL=C # the order ls lists files in
tool="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"

failed=0
fail() {
    echo "lv2-description-cli-test: FAILED: $*"
    failed=1
}

# Runs the tool; sets `status` and `message` (its stderr).
run() { # arguments
    status=0
    "$tool" "$@" > "$work/out" 2> "$work/err" || status=$?
    message="$(cat "$work/err")"
}

# Writes succeed: the three files, nothing else.
run "$work/written"
[ "$status" -eq 0 ] || fail "a plain write exited $status: $message"
[ "$(ls -A "$work/written" | tr '\n' ' ')" = "VandrellQuobble2.ttl manifest.ttl presets.ttl " ] \
    || fail "a plain write left: $(ls -A "$work/written")"

# A write that fails part-way, as on a full disk: files may grow only as large as manifest.ttl, the
# first and smallest, and the signal that would end the tool is ignored, so the next write fails.
# What the folder held stays as it was, and the finished manifest is removed with the rest.
limit="$(wc -c < "$work/written/manifest.ttl")"
[ "$limit" -lt "$(wc -c < "$work/written/VandrellQuobble2.ttl")" ] || fail "manifest.ttl is not the smaller file"
mkdir "$work/full"
echo "what was there" > "$work/full/manifest.ttl"
status=0
(trap '' XFSZ; exec prlimit --fsize="$limit" "$tool" "$work/full") > "$work/out" 2> "$work/err" || status=$?
message="$(cat "$work/err")"
[ "$status" -ne 0 ] || fail "a failed write exited 0"
echo "$message" | grep -q "cannot write .*VandrellQuobble2.ttl.*File too large" || fail "a failed write said: '$message'"
[ "$(ls -A "$work/full")" = "manifest.ttl" ] || fail "a failed write left: $(ls -A "$work/full" | tr '\n' ' ')"
[ "$(cat "$work/full/manifest.ttl")" = "what was there" ] || fail "a failed write changed manifest.ttl"

# A folder that cannot be made: its parent is a file.
touch "$work/file"
run "$work/file/bundle.lv2"
[ "$status" -ne 0 ] || fail "a folder inside a file exited 0"
echo "$message" | grep -q "cannot create the folder" || fail "a folder inside a file said: '$message'"

# A folder without the right to write, where permissions apply (not to root).
if [ "$(id -u)" -ne 0 ]; then
    mkdir "$work/locked"
    chmod a-w "$work/locked"
    run "$work/locked"
    chmod u+w "$work/locked"
    [ "$status" -ne 0 ] || fail "a locked folder exited 0"
    echo "$message" | grep -q "cannot create .*Permission denied" || fail "a locked folder said: '$message'"
    [ -z "$(ls -A "$work/locked")" ] || fail "a locked folder got: $(ls -A "$work/locked")"
fi

# Presets it cannot read stop it before anything is written.
mkdir "$work/presets" "$work/bad"
echo "not a preset" > "$work/presets/Broken.qp"
run "$work/bad" "$work/presets"
[ "$status" -ne 0 ] || fail "an unreadable preset exited 0"
echo "$message" | grep -q "cannot read the preset .*Broken.qp" || fail "an unreadable preset said: '$message'"
[ -z "$(ls -A "$work/bad")" ] || fail "an unreadable preset left: $(ls -A "$work/bad")"

# Wrong use.
run
[ "$status" -eq 2 ] || fail "no arguments exited $status"
echo "$message" | grep -q "^usage: " || fail "no arguments said: '$message'"

[ "$failed" -eq 0 ] && echo "lv2-description-cli-test: writes all files or none, and says why"
exit "$failed"
