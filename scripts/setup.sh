# SPDX-License-Identifier: MIT
# Shared set-up for scripts/run and scripts/test: installs the Debian packages that are
# missing and configures and builds the project. Sourced, not run.

set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
export LANG=C.UTF-8

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${KORVALENT_BUILD_DIR:-$top/build}

# Installs every package of "$@" that dpkg does not know as installed.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "error: packages are missing (${missing[*]}) and this is not root and sudo is not available." >&2
            echo "Install them as root with: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    if ! "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 update -q; then
        echo "error: apt-get update failed; cannot install: ${missing[*]}" >&2
        exit 1
    fi
    if ! "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"; then
        echo "error: could not install: ${missing[*]}" >&2
        exit 1
    fi
}

# korvalent-cli reads HTML with gumbo, writes JSON with nlohmann-json and parses its arguments
# with CLI11.
build_packages=(ca-certificates cmake ninja-build g++ pkg-config qt6-base-dev libx11-dev
                libgumbo-dev nlohmann-json3-dev libcli11-dev)
# Where the window runs (scripts/run, the tests): with qt6-translations-l10n Qt's own dialogs
# speak Russian, as the window does. The package only recommends it.
window_packages=(qt6-translations-l10n)
# Only the tests and the benchmarks need these (acl: the tests give a page an ACL with setfacl;
# locales and libc-l10n: the messages are also tested under ru_RU.UTF-8, ru_RU.CP1251 and
# de_DE.UTF-8, with the system's reasons in those languages).
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev acl locales libc-l10n "${window_packages[@]}")
# The Debian package: dpkg-shlibdeps and dpkg-buildflags (dpkg-dev; cpack finds the programs
# to give dpkg-shlibdeps with file), and the guide's CHM compiler chmcmd (fp-utils).
package_packages=(dpkg-dev file fp-utils)
# What a screen reader sees of the window is read through the accessibility bus (AT-SPI), by
# a small reader in Python with the bus's GObject bindings.
accessibility_test_packages=(at-spi2-core dbus python3-gi gir1.2-atspi-2.0)
# What the installed program is checked with: the desktop's validators, lintian, man, the
# guide's HTML checker and CHM reader, the real window and the page in a browser (the
# clipboard, screenshots, xdg-utils, headless Chromium), and the fresh Debian root that the
# install path is tried on (debootstrap).
desktop_test_packages=(desktop-file-utils appstream lintian man-db tidy libchm-bin imagemagick
                       xclip xdg-utils chromium debootstrap)

# Makes each locale of "$@" (such as ru_RU.UTF-8) that the system does not have yet.
ensure_locales() {
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    local l
    for l in "$@"; do
        # locale -a spells ru_RU.UTF-8 as ru_RU.utf8.
        local listed=${l%%.*}.$(echo "${l#*.}" | tr 'A-Z' 'a-z' | tr -d -)
        locale -a 2>/dev/null | grep -qx "$listed" && continue
        echo "Making the locale $l"
        if ! "${sudo[@]}" localedef -i "${l%%.*}" -f "${l#*.}" "$l"; then
            echo "error: could not make the locale $l (localedef, from the locales package)" >&2
            exit 1
        fi
    done
}

# Debian's build flags with every hardening option, as the package is built with them (and
# so the benchmarks measure what users get); CMake does not read CPPFLAGS (_FORTIFY_SOURCE).
# Needs dpkg-dev.
use_package_flags() {
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    eval "$(dpkg-buildflags --export=sh)"
    export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
}

configure_and_build() {
    cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$build_dir" --parallel
}
