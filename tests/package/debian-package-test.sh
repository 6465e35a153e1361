#!/bin/sh
# Unpacks the Debian package into a scratch root, as dpkg would install it, and uses what it
# installed: the host tests load its VST3 and LV2 bundles, and with an empty home the preset arrows
# in the VST3's window step from Default through the factory presets that the package installed;
# its quobble-render renders, and its quobble-install-presets fills an empty home and then keeps a
# preset the user changed.
# usage: debian-package-test.sh PACKAGE.deb HOST_TESTS VERSION
set -eu
package="$1"
host_tests="$2"
version="$3"
with_display="$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/with-display"

fail() { echo "debian-package-test: $*" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"

for field in "Package: quobble" "Architecture: amd64" "Version: $version"; do
    dpkg-deb -I "$package" control | grep -qx " *$field" || fail "control has no '$field'"
done
depends="$(dpkg-deb -f "$package" Depends)"
for library in libc6 libstdc++6 libfreetype6 libasound2 libx11-6; do
    echo "$depends" | grep -q "\\b$library\\b" || fail "Depends lacks $library: $depends"
done

dpkg -x "$package" "$root"
for piece in usr/lib/vst3/VandrellQuobble2.vst3/Contents/x86_64-linux/VandrellQuobble2.so \
             usr/lib/lv2/VandrellQuobble2.lv2/manifest.ttl usr/bin/VandrellQuobble2 usr/bin/quobble-render \
             usr/bin/quobble-install-presets usr/share/quobble/presets/Factory/Default.qp \
             usr/share/doc/quobble/copyright usr/share/doc/quobble/changelog.gz \
             usr/share/applications/vandrell-quobble2.desktop usr/share/icons/hicolor/scalable/apps/vandrell-quobble2.svg; do
    [ -e "$root/$piece" ] || fail "the package does not install /$piece"
done

# PackagedPresetStrip clicks the plug-in's preset arrows in its window, with an empty home: it needs
# a display, and gets a virtual one when there is none.
QUOBBLE_VST3_BUNDLE="$root/usr/lib/vst3/VandrellQuobble2.vst3" \
QUOBBLE_LV2_BUNDLE="$root/usr/lib/lv2/VandrellQuobble2.lv2" \
    "$with_display" "$host_tests" --gtest_filter='PluginHostVst3.*:PluginHostLv2.*:Vst3Factory.*:PackagedPresetStrip.*' \
    --gtest_brief=1 || fail "the host tests failed on the installed bundles"

"$root/usr/bin/quobble-render" --seconds 0.2 "$scratch/render.wav" > /dev/null 2>&1 \
    || fail "the installed quobble-render failed"
[ -s "$scratch/render.wav" ] || fail "the installed quobble-render wrote nothing"

home="$scratch/home"
presets="$home/.local/share/Vandrell/Quobble v2/Presets"
mkdir -p "$home"
HOME="$home" "$root/usr/bin/quobble-install-presets" > /dev/null || fail "quobble-install-presets failed"
[ -d "$presets/User" ] || fail "no User preset folder"
diff -r "$root/usr/share/quobble/presets/Factory" "$presets/Factory" || fail "the factory presets were not copied"

echo "changed by the user" > "$presets/Factory/Default.qp"
rm "$presets/Factory/Rare Breaks.qp"
HOME="$home" "$root/usr/bin/quobble-install-presets" > /dev/null || fail "quobble-install-presets failed again"
[ "$(cat "$presets/Factory/Default.qp")" = "changed by the user" ] || fail "a preset the user changed was replaced"
[ -f "$presets/Factory/Rare Breaks.qp" ] || fail "a missing factory preset was not put back"
echo "debian-package-test: the package installs, loads, renders and installs presets"
