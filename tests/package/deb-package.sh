#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian package from the build (cpack -G DEB), checks its control fields and its
# file list (dpkg-deb -I, -c), unpacks it into a scratch root (dpkg -x) and runs both
# programs from there, checks that they link the C++ runtime as shared libraries and are
# stripped as dh_strip strips, and has lintian --pedantic report nothing but the package's
# own overrides, each with its reason. With the journey test's
# script and its window closer, the unpacked program also goes through the user's whole
# journey (its guide found in the unpacked share/korvalent). Where lintian is not installed or
# the journey cannot run here, the other checks still run; if they pass, the test ends with 77
# (skipped), so that what was not checked is not reported as passed.
# Usage: deb-package.sh BUILD-DIR [JOURNEY-SCRIPT CLOSE-WINDOW SAMPLE-ISSUE ARTEFACT-DIR]
set -u
build=$1
journey=${2:-}
export LANG=C.UTF-8

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The package's own prefix is /usr, whatever this build would install to.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" \
        -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >"$work/cpack.log" 2>&1; then
    echo "FAIL: cpack failed"; cat "$work/cpack.log"; exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/out/korvalent_1.0.0.1_$arch.deb
if [ ! -f "$deb" ]; then
    echo "FAIL: no $(basename "$deb")"; ls "$work/out"; exit 1
fi
echo "made $(basename "$deb")"
status=0
skipped=()

fail() { echo "FAIL: $*"; status=1; }
# The value of the build's cache variable $1.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# Control fields.
dpkg-deb -I "$deb" >"$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvalent ] || fail "Package is $(field Package)"
[ "$(field Version)" = 1.0.0.1 ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer is \"$(field Maintainer)\""
depends=$(field Depends)
recommends=$(field Recommends)
# NAME FIELD: the relation field FIELD names the package NAME.
names() { tr ',' '\n' <<<"$2" | awk '{ print $1 }' | grep -qxF "$1"; }
for lib in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libx11-6 libstdc++6 libgcc-s1; do
    names "$lib" "$depends" || fail "Depends does not name $lib (dpkg-shlibdeps): $depends"
done
# Without Qt's translations the window works, its Qt dialogs in English: only a Recommends.
for pkg in xdg-utils qt6-translations-l10n; do
    names "$pkg" "$recommends" || fail "Recommends does not name $pkg: $recommends"
    ! names "$pkg" "$depends" || fail "Depends names $pkg: $depends"
done
homepage=$(cached KORVALENT_HOMEPAGE)
[ "$(field Homepage)" = "$homepage" ] || fail "Homepage is \"$(field Homepage)\", the build's KORVALENT_HOMEPAGE \"$homepage\""
grep -q 'prepare the web edition of a magazine issue' "$work/info" || fail "no English description"
grep -q 'готовить веб-выпуск номера журнала' "$work/info" || fail "no Russian description"

# File list.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for want in /usr/bin/korvalent /usr/bin/korvalent-cli \
        /usr/share/applications/korvalent.desktop \
        /usr/share/metainfo/example.korvalent.Korvalent.metainfo.xml \
        /usr/share/icons/hicolor/16x16/apps/korvalent.png \
        /usr/share/icons/hicolor/32x32/apps/korvalent.png \
        /usr/share/icons/hicolor/48x48/apps/korvalent.png \
        /usr/share/icons/hicolor/128x128/apps/korvalent.png \
        /usr/share/man/man1/korvalent.1.gz /usr/share/man/man1/korvalent-cli.1.gz \
        /usr/share/bash-completion/completions/korvalent-cli \
        /usr/share/bash-completion/completions/korvalent \
        /usr/share/doc/korvalent/copyright /usr/share/doc/korvalent/changelog.gz \
        /usr/share/lintian/overrides/korvalent \
        /usr/share/korvalent/help/index.html /usr/share/korvalent/help/main-window.png \
        $(command -v chmcmd >/dev/null && echo /usr/share/korvalent/Korvalent.chm); do
    grep -qxF "$want" "$work/files" || fail "the package has no $want"
done
if grep -v '^/usr' "$work/files" | grep -qv '^/$'; then
    fail "files outside /usr: $(grep -v '^/usr' "$work/files" | grep -v '^/$' | tr '\n' ' ')"
fi

# Unpacked into a scratch root, both programs run from there.
dpkg -x "$deb" "$work/unpacked"
got=$("$work/unpacked/usr/bin/korvalent-cli" --version) || fail "korvalent-cli --version failed"
[ "$got" = "korvalent-cli 1.0.0.1" ] || fail "korvalent-cli --version printed \"$got\""
got=$(DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$work/unpacked/usr/bin/korvalent" --version) || fail "korvalent --version failed"
[ "$got" = "korvalent 1.0.0.1" ] || fail "korvalent --version printed \"$got\""

# The programs as Debian builds them: the C++ runtime from the system's shared libraries, so
# that its fixes reach them, and no .comment section (dh_strip removes it).
for program in korvalent korvalent-cli; do
    path=$work/unpacked/usr/bin/$program
    readelf -d "$path" >"$work/dynamic" || fail "readelf cannot read $program"
    for lib in libstdc++.so.6 libgcc_s.so.1; do
        grep -qF "[$lib]" "$work/dynamic" || fail "$program does not link $lib as a shared library"
    done
    if readelf -S -W "$path" | grep -qE ' \.comment( |$)'; then
        fail "$program keeps its .comment section"
    fi
done

# lintian --pedantic: nothing at all, but for what the package's overrides accept. A build
# not made with Debian's hardening flags (scripts/package's) is not judged on them.
suppress=()
if ! grep -q _FORTIFY_SOURCE <<<"$(cached CMAKE_CXX_FLAGS)" || ! grep -q 'z,now' <<<"$(cached CMAKE_EXE_LINKER_FLAGS)"; then
    echo "not built with dpkg-buildflags' flags: lintian's hardening tags are not checked"
    suppress=(--suppress-tags hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-relro,hardening-no-pie)
fi
if command -v lintian >/dev/null 2>&1; then
    lintian --pedantic --display-info --fail-on error,warning,info,pedantic "${suppress[@]}" "$deb" >"$work/lintian" 2>&1
    lintian_status=$?
    grep -v 'running with root privileges is not recommended' "$work/lintian"
    [ $lintian_status -eq 0 ] || fail "lintian --pedantic reports tags"
    if grep -qE '^[EWIPX]: ' "$work/lintian"; then
        fail "lintian --pedantic shows tags"
    fi
else
    skipped+=("lintian is not installed")
fi
if [ -n "$journey" ]; then
    bash "$journey" "$work/unpacked/usr/bin/korvalent" "$work/unpacked/usr/bin/korvalent-cli" "$3" "$4" "$5"
    case $? in
    0) ;;
    77) skipped+=("the journey through the unpacked program cannot run here") ;;
    *) fail "the unpacked program failed the window journey" ;;
    esac
fi
[ $status -eq 0 ] || exit $status
if [ ${#skipped[@]} -gt 0 ]; then
    printf 'SKIP: %s\n' "${skipped[@]}"
    echo "every other check of the Debian package passed"
    exit 77
fi
echo "PASS: the Debian package"
