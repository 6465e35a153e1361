#!/bin/sh
# Runs lintian on the package and fails on any error it reports. Skipped where lintian is missing;
# under CI=true (as .ci/run sets) that fails instead.
# usage: lintian-test.sh PACKAGE.deb
set -eu
. "${0%/*}/../support/other-programs.sh"
require_programs lintian-test "scripts/setup installs lintian" lintian
exec lintian --fail-on error "$1"
