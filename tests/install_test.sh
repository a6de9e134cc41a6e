#!/usr/bin/env bash
# cmake --install into a fresh prefix: the programs answer --version, and
# the desktop entry, the metainfo, the icons and the man pages are where a
# desktop looks for them and pass their validators.
# Arguments: the build folder.
set -euo pipefail
build=$1
source "$(dirname "$0")/cli/test_common.sh"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null
share=$prefix/share
for f in bin/vornix bin/vornix-cli share/applications/org.vornix.Vornix.desktop \
    share/metainfo/org.vornix.Vornix.metainfo.xml share/icons/hicolor/scalable/apps/org.vornix.Vornix.svg \
    share/icons/hicolor/48x48/apps/org.vornix.Vornix.png share/icons/hicolor/256x256/apps/org.vornix.Vornix.png \
    share/man/man1/vornix.1 share/man/man1/vornix-cli.1 share/doc/Vornix/LICENSE; do
    [ -s "$prefix/$f" ] || fail "$f not installed"
done
"$prefix/bin/vornix-cli" --version | grep -q "4.0" || fail "vornix-cli --version"
QT_QPA_PLATFORM=offscreen "$prefix/bin/vornix" --version | grep -q "Vornix 4.0" || fail "vornix --version"
QT_QPA_PLATFORM=offscreen "$prefix/bin/vornix" --help | grep -q "IMAGE" || fail "vornix --help"
if QT_QPA_PLATFORM=offscreen "$prefix/bin/vornix" "$work/missing.img" 2> /dev/null; then fail "a missing IMAGE"; fi
desktop-file-validate "$share/applications/org.vornix.Vornix.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/org.vornix.Vornix.metainfo.xml" > "$work/as.txt" ||
    { cat "$work/as.txt"; fail "metainfo"; }
for page in vornix vornix-cli; do
    warnings=$(groff -man -ww -z "$share/man/man1/$page.1" 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done
echo "install: all checks passed"
