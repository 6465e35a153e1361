# shellcheck shell=bash
# Reads a configured build tree's CMake cache; sourced by the scripts that name their products
# after the version, which project() in CMakeLists.txt declares and CMake records there.
cache_value() { # build tree, cache entry; nothing where the tree has no cache
    [ ! -f "$1/CMakeCache.txt" ] || sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

project_version() { # build tree
    cache_value "$1" CMAKE_PROJECT_VERSION
}
