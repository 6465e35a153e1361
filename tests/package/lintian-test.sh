#!/bin/sh
# Runs lintian on the package and fails on any error it reports. Skipped where lintian is missing;
# under CI=true (as .ci/run sets) that fails instead.
# usage: lintian-test.sh PACKAGE.deb
set -eu
if ! command -v lintian > /dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
        echo "lintian-test: FAILED: lintian is not installed (scripts/setup installs it), and CI=true"
        exit 1
    fi
    echo "lintian-test: skipped: lintian is not installed (scripts/setup installs it)"
    exit 77
fi
exec lintian --fail-on error "$1"
