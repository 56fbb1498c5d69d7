#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's "Installing" commands on a fresh Debian 12 machine: a throwaway minimal root
# made by debootstrap from Debian's mirror, with nothing but the base system, sudo and a user
# who may use it (no compiler, no cmake, no lintian, no file). The project's files are copied
# in, the commands, as the README gives them, run as that user without a locale, and then the
# installed programs run: both --version, the batch tool on the sample issue, the window in a
# virtual display with Qt's translations (apt brings them as a Recommends) and once they are
# removed, and the package purges leaving none of its files.
# All of it runs in a mount and process namespace of its own, so nothing stays mounted or
# running when it ends, and the root is removed. Needs root, debootstrap and unshare, and
# Debian's mirror (KORVALENT_DEBIAN_MIRROR names another; its security updates are looked for
# at the same address with -security); skips (77) where they are not there. It takes minutes:
# the project is built from nothing in the root, which is made under /var/tmp
# (KORVALENT_FRESH_ROOT_BASE names another folder).
# Usage: fresh-root.sh SOURCE-DIR VERSION
set -u

if [ "${1:-}" != --inside ]; then
    source_dir=$1
    version=$2
    for tool in debootstrap unshare chroot; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: making a Debian root needs root"
        exit 77
    fi
    root=$(mktemp -d "${KORVALENT_FRESH_ROOT_BASE:-/var/tmp}/korvalent-fresh-root-XXXXXX")
    chmod 0755 "$root"  # the root's own / is open to its users
    # The namespace is gone by then, and its mounts with it: nothing outside the root is
    # reached through one.
    trap 'rm -rf --one-file-system "$root"' EXIT
    unshare --mount --pid --fork --kill-child -- bash "$0" --inside "$root" "$source_dir" "$version"
    exit $?
fi

root=$2
source_dir=$3
version=$4
mirror=${KORVALENT_DEBIAN_MIRROR:-http://deb.debian.org/debian}
export LC_ALL=C.UTF-8
mount --make-rprivate /
status=0
fail() { echo "FAIL: $*"; status=1; }
stage() { echo "== $* ($(date -u +%T))"; }

stage "debootstrap bookworm from $mirror"
if ! debootstrap --variant=minbase --include=sudo bookworm "$root" "$mirror" >/tmp/debootstrap.$$ 2>&1; then
    if grep -q 'Failed getting release file' /tmp/debootstrap.$$; then
        echo "SKIP: Debian's mirror $mirror cannot be reached"; tail -5 /tmp/debootstrap.$$; rm -f /tmp/debootstrap.$$
        exit 77
    fi
    echo "FAIL: debootstrap failed"; tail -20 /tmp/debootstrap.$$; rm -f /tmp/debootstrap.$$
    exit 1
fi
rm -f /tmp/debootstrap.$$
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s-security bookworm-security main\n' \
    "$mirror" "$mirror" "$mirror" >"$root/etc/apt/sources.list"
echo "127.0.0.1 localhost $(hostname)" >>"$root/etc/hosts"
chroot "$root" useradd --create-home --shell /bin/bash builder
echo 'builder ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/builder"
chmod 0440 "$root/etc/sudoers.d/builder"

# The project as a clone of it holds it: git's files (those not ignored, committed or not).
home=$root/home/builder
mkdir "$home/korvalent"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        tar -C "$source_dir" --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -C "$home/korvalent" -xf -
else
    tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$home/korvalent" -xf -
fi
chroot "$root" chown -R builder:builder /home/builder/korvalent

# COMMANDS: run as the user in the project's folder, with the environment of a fresh login
# and no locale; an interactive apt gets its "y".
as_builder() {
    yes y 2>/dev/null | head -n 50 >"$root/tmp/answers"
    chroot "$root" runuser -u builder -- env -i HOME=/home/builder USER=builder LOGNAME=builder \
        SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin \
        bash -euo pipefail -c "cd ~/korvalent && $1" <"$root/tmp/answers"
}
as_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

# The README's commands, as it gives them (the comments dropped, the architecture this one).
arch=$(as_root dpkg --print-architecture)
commands=$(awk '/^## Installing/ { on = 1; next }
                on && /^## / { exit }
                on && /^    / { print; seen = 1; next }
                on && seen && /^$/ { exit }' "$home/korvalent/README.md" |
           sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*#.*$//' -e "s/_amd64\.deb/_$arch.deb/")
if [ -z "$commands" ]; then
    echo "FAIL: the README has no commands under \"Installing\""
    exit 1
fi
while IFS= read -r command; do
    stage "$command"
    if ! as_builder "$command" >"$root/tmp/command.log" 2>&1; then
        echo "FAIL: \"$command\" failed on the fresh root:"; tail -40 "$root/tmp/command.log"
        exit 1
    fi
    tail -3 "$root/tmp/command.log"
done <<<"$commands"

stage "the installed programs"
[ "$(as_root dpkg-query -W -f='${Status}' korvalent)" = "install ok installed" ] || fail "korvalent is not installed"
got=$(as_builder "korvalent-cli --version") || fail "korvalent-cli --version failed"
[ "$got" = "korvalent-cli $version" ] || fail "korvalent-cli --version printed \"$got\""
got=$(as_builder "korvalent --version") || fail "korvalent --version failed"
[ "$got" = "korvalent $version" ] || fail "korvalent --version printed \"$got\""
if ! as_builder "cp -r examples/sample-issue /tmp/issue && korvalent-cli contents --quiet /tmp/issue &&
                 korvalent-cli titles --apply --quiet /tmp/issue >/dev/null && korvalent-cli check /tmp/issue &&
                 korvalent-cli title /tmp/issue interview.htm" >"$root/tmp/cli.log" 2>&1; then
    fail "korvalent-cli could not make the sample issue's page:"; cat "$root/tmp/cli.log"
elif [ "$(tail -n 1 "$root/tmp/cli.log")" != "Глина помнит руки" ]; then
    fail "korvalent-cli title printed \"$(tail -n 1 "$root/tmp/cli.log")\""
fi

# The window, under Xvfb with the test's tools (not the package's): found by its caption,
# closed as a window manager closes it, exit status 0.
stage "the window, with Qt's translations"
as_root apt-get install -y -q --no-install-recommends xvfb xauth xdotool >"$root/tmp/tools.log" 2>&1 ||
    { echo "FAIL: the test's tools could not be installed"; tail -20 "$root/tmp/tools.log"; exit 1; }
as_builder "g++ -o /tmp/x11_close_window tests/e2e/x11_close_window.cpp -lX11" ||
    { echo "FAIL: the window closer could not be built"; exit 1; }
cat >"$root/tmp/window.sh" <<'EOF'
set -u
rm -f /tmp/display
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>/tmp/display 2>/tmp/xvfb.log &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s /tmp/display ] && break; sleep 0.1; done
[ -s /tmp/display ] || { echo "Xvfb did not start"; cat /tmp/xvfb.log; exit 1; }
export DISPLAY=":$(cat /tmp/display)"
korvalent examples/sample-issue/editorial.htm >/tmp/window.log 2>&1 &
app=$!
window=$(timeout 60 xdotool search --sync --name '^editorial\.htm - Korvalent$' | head -n 1)
if [ -z "$window" ]; then
    echo "no window captioned \"editorial.htm - Korvalent\" appeared"; kill $app; cat /tmp/window.log; exit 1
fi
/tmp/x11_close_window "$window"
for _ in $(seq 300); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
kill $app 2>/dev/null && { echo "the window was closed, but the program did not end"; exit 1; }
wait $app || { echo "the program ended with exit status $?"; cat /tmp/window.log; exit 1; }
EOF
translations=/usr/share/qt6/translations/qtbase_ru.qm
[ -f "$root$translations" ] || fail "apt did not bring qt6-translations-l10n (a Recommends)"
as_builder "bash /tmp/window.sh" || fail "the window did not start and close with Qt's translations"

stage "the window, without Qt's translations"
as_root apt-get purge -y -q qt6-translations-l10n >"$root/tmp/purge.log" 2>&1 || fail "qt6-translations-l10n could not be removed"
[ ! -e "$root$translations" ] || fail "$translations is still there"
[ "$(as_root dpkg-query -W -f='${Status}' korvalent)" = "install ok installed" ] || fail "removing the translations removed korvalent"
as_builder "bash /tmp/window.sh" || fail "the window did not start and close without Qt's translations"

stage "purge"
as_root dpkg-query -L korvalent >"$root/tmp/files"
as_root apt-get purge -y -q korvalent >"$root/tmp/purge.log" 2>&1 || fail "korvalent could not be purged"
left=
while IFS= read -r file; do
    [ -d "$root$file" ] && continue  # a folder of the system's, or one that others' files keep
    [ -e "$root$file" ] && left="$left $file"
done <"$root/tmp/files"
[ -z "$left" ] || fail "the purge left:$left"

[ $status -eq 0 ] && echo "PASS: the README's install path on a fresh Debian 12 root"
exit $status
