# The Release build tree, the build that ships; sourced with $root set by scripts/install,
# scripts/package-deb and scripts/test, which all configure it the same way, so that one
# configuration and one build serve all three. Tests are configured in (that costs nothing to
# build): scripts/test builds and runs the engine's tests there as well.
release_tree="${QUOBBLE_RELEASE_BUILD_DIR:-$root/build/release}"

# What the packages and the install need.
release_products=(VandrellQuobble2_VST3 VandrellQuobble2_LV2 VandrellQuobble2_Standalone quobble-render)

configure_release_tree() {
    cmake -S "$root" -B "$release_tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUOBBLE_BUILD_TESTS=ON
}

# Builds the products and any further targets given, in one build so that they compile together.
build_release_tree() {
    cmake --build "$release_tree" --target "${release_products[@]}" "$@"
}
