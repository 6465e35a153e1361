# shellcheck shell=bash
# The Release build tree, the build that ships; sourced with $root set by scripts/install,
# scripts/package-deb and scripts/test, which all configure and build it here, so that one
# configuration and one build serve all three. A new tree leaves the tests out, so that installing
# needs none of the test packages (scripts/setup build); scripts/test turns them on and builds and
# runs the engine's tests there as well.
release_tree="${QUOBBLE_RELEASE_BUILD_DIR:-$root/build/release}"

# What the packages and the install need.
release_products=(VandrellQuobble2_VST3 quobble_lv2 VandrellQuobble2_Standalone quobble-render)

# Configures the tree with the cache settings given first (-DNAME=VALUE), then builds the products
# and any further targets given after them, in one build so that they compile together. A setting
# stays in the tree's cache, so a later run without it changes nothing there.
build_release_tree() {
    local settings=()
    while [ $# -gt 0 ] && [[ "$1" == -D* ]]; do
        settings+=("$1")
        shift
    done
    [ -f "$release_tree/CMakeCache.txt" ] || settings=(-DQUOBBLE_BUILD_TESTS=OFF "${settings[@]}")
    cmake -S "$root" -B "$release_tree" -G Ninja -DCMAKE_BUILD_TYPE=Release "${settings[@]}"
    cmake --build "$release_tree" --target "${release_products[@]}" "$@"
}
