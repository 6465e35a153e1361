#!/usr/bin/env bash
# Each script installs the package groups it needs and no others: scripts/install only what
# building and installing need, the test scripts the test tools too, scripts/build-windows the
# cross-build's, .ci/run all of them once, after which no script installs again. Runs each script
# on a machine where no package is installed, with apt-get recording what it is asked for, and a
# cmake and clang-format that fail, so that each script stops right after setting up.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/clang-version.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
stub() { # name, body
    printf '#!/bin/sh\n%s\n' "$2" > "$work/bin/$1"
    chmod +x "$work/bin/$1"
}
stub dpkg-query 'exit 1'
stub apt-get 'if [ "$1" = install ]; then shift 3; echo "$@" >> "$QUOBBLE_APT_LOG"; fi'
stub apt-cache 'exit 1'
stub sudo 'exec "$@"'
stub cmake 'echo "$@" >> "$QUOBBLE_CMAKE_LOG"; exit 1'
stub "clang-format-$clang_version" 'exit 1'

build=(cmake ninja-build g++ juce-modules-source lv2-dev libsoxr-dev)
tests=(libgtest-dev valgrind lintian ardour liblilv-dev lilv-utils jalv jackd2 xvfb libxtst-dev "clang-$clang_version" "libclang-rt-$clang_version-dev"
       "clang-format-$clang_version" "clang-tidy-$clang_version")
windows=(mingw-w64 wine nsis)

failed=0
fail() {
    echo "setup-groups-test: FAILED: $*"
    failed=1
}

# Runs a script as CI or a person would; sets `asked` to the packages apt-get was asked to install.
run() { # QUOBBLE_SETUP_DONE, script and its arguments
    local done="$1"
    shift
    export QUOBBLE_APT_LOG="$work/apt.log" QUOBBLE_CMAKE_LOG="$work/cmake.log"
    : > "$QUOBBLE_APT_LOG"
    : > "$QUOBBLE_CMAKE_LOG"
    env -u QUOBBLE_SETUP_DONE ${done:+QUOBBLE_SETUP_DONE="$done"} PATH="$work/bin:$PATH" \
        QUOBBLE_RELEASE_BUILD_DIR="$work/release" QUOBBLE_TEST_BUILD_DIR="$work/test" \
        QUOBBLE_ASAN_BUILD_DIR="$work/asan" QUOBBLE_TSAN_BUILD_DIR="$work/tsan" \
        QUOBBLE_WINDOWS_BUILD_DIR="$work/windows" "$@" > "$work/run.log" 2>&1
    asked=" $(tr '\n' ' ' < "$QUOBBLE_APT_LOG")"
}

expect() { # what: "asks for" or "leaves out", the script's name, packages
    local what="$1" name="$2" package
    shift 2
    for package in "$@"; do
        if [ "$what" = "asks for" ] && [[ "$asked" != *" $package "* ]]; then
            fail "$name does not install $package; it asked for:$asked"
        elif [ "$what" = "leaves out" ] && [[ "$asked" == *" $package "* ]]; then
            fail "$name installs $package, which it does not need"
        fi
    done
}

run "" "$root/scripts/install"
expect "asks for" scripts/install "${build[@]}"
expect "leaves out" scripts/install "${tests[@]}" "${windows[@]}"
# Without the test packages, a new tree is configured without the tests.
grep -q -- "-DQUOBBLE_BUILD_TESTS=OFF" "$QUOBBLE_CMAKE_LOG" ||
    fail "scripts/install configures a new tree with the tests: $(cat "$QUOBBLE_CMAKE_LOG")"
run "" "$root/scripts/package-deb"
expect "asks for" scripts/package-deb "${build[@]}"
expect "leaves out" scripts/package-deb "${tests[@]}" "${windows[@]}"

for script in test sanitize fuzz; do
    run "" "$root/scripts/$script"
    expect "asks for" "scripts/$script" "${build[@]}" "${tests[@]}"
    expect "leaves out" "scripts/$script" "${windows[@]}"
done

run "" "$root/scripts/build-windows"
expect "asks for" scripts/build-windows "${build[@]}" "${windows[@]}" libgtest-dev
expect "leaves out" scripts/build-windows ardour lintian valgrind "clang-$clang_version"

run "" "$root/.ci/run"
expect "asks for" .ci/run "${build[@]}" "${tests[@]}" "${windows[@]}"
[ "$(wc -l < "$QUOBBLE_APT_LOG")" -eq 1 ] || fail ".ci/run installed more than once: $(cat "$QUOBBLE_APT_LOG")"

# What .ci/run says it set up covers each script; a group not set up yet is installed.
for case in "test windows:$root/scripts/test" "test windows:$root/scripts/build-windows" \
        "test:$root/scripts/install" "windows:$root/scripts/install"; do
    run "${case%%:*}" "${case#*:}"
    [ "$asked" = " " ] || fail "$(basename "${case#*:}") installed$asked after QUOBBLE_SETUP_DONE='${case%%:*}'"
done
run build "$root/scripts/test"
expect "asks for" "scripts/test after QUOBBLE_SETUP_DONE=build" "${tests[@]}"
run windows "$root/scripts/setup" test
expect "asks for" "scripts/setup test after QUOBBLE_SETUP_DONE=windows" "${tests[@]}"

[ "$failed" -eq 0 ] && echo "setup-groups-test: each script installs the groups it needs"
exit "$failed"
