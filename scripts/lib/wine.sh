# shellcheck shell=bash
# Wine as the Windows checks run it; sourced by scripts/build-windows and
# tests/installer/test-windows-installer.

# Uses the wine prefix given, quietly and without the Mono and Gecko installers wine would offer.
use_wine_prefix() { # folder
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

wine_prefix_made() {
    [ -f "$WINEPREFIX/system.reg" ]
}

make_wine_prefix() {
    wineboot -i > /dev/null 2>&1
}
