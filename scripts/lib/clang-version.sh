# shellcheck shell=bash
# The one clang release every clang tool of the project comes from: the compilers of the sanitizer
# and fuzzer trees, clang-format, clang-tidy and the packages scripts/setup installs for them.
clang_version=14
