# shellcheck shell=bash
# The clang build trees of the sanitizer runs; sourced by scripts/sanitize and scripts/fuzz with
# $root set. The fuzzers and the tests share one AddressSanitizer + UndefinedBehaviorSanitizer
# tree, so JUCE is compiled once for both; ThreadSanitizer needs a tree of its own.
source "$root/scripts/lib/clang-version.sh"
asan_tree="${QUOBBLE_ASAN_BUILD_DIR:-$root/build/asan}"
tsan_tree="${QUOBBLE_TSAN_BUILD_DIR:-$root/build/tsan}"

# -O1 with line tables only: what the sanitizers recommend, and far quicker to compile JUCE with
# than -O2 with full debug information. Warnings are errors, as in every build CI makes.
configure_clang_tree() { # folder, sanitizers, further cache settings
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
        -DCMAKE_C_COMPILER="clang-$clang_version" -DCMAKE_CXX_COMPILER="clang++-$clang_version" \
        -DQUOBBLE_WARNINGS_AS_ERRORS=ON -DQUOBBLE_SANITIZE="$2" -DQUOBBLE_BUILD_TESTS=ON "${@:3}" >/dev/null
}

configure_asan_tree() { configure_clang_tree "$asan_tree" address,undefined -DQUOBBLE_BUILD_FUZZERS=ON; }
configure_tsan_tree() { configure_clang_tree "$tsan_tree" thread -DQUOBBLE_BUILD_FUZZERS=OFF; }
