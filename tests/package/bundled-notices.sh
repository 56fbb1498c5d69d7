#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The copyright file is in Debian's machine-readable form (DEP-5) and gives the notice of
# every library whose code is compiled into the two programs: the build's own record of the
# headers each of their objects included (ninja -t deps) is mapped to Debian's packages, and
# every header-only library among them (a package that ships no shared library) must have a
# Files stanza that covers the headers used, with its licence's text; so must a static
# library of the system's on their link lines. The C++ runtime is not linked in.
# Usage: bundled-notices.sh BUILD-DIR COPYRIGHT-FILE LICENSE-FILE
set -u
build=$1
copyright=$2
license_file=$3
export LC_ALL=C.UTF-8

# Headers that only declare the interfaces of the system that the programs call (the
# kernel's, the X protocol's): no code of theirs is in the programs.
interface_only=(linux-libc-dev x11proto-dev)

for tool in ninja dpkg dpkg-query; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
if [ ! -f "$build/build.ninja" ]; then
    echo "SKIP: the build was not made with Ninja, whose record of the headers this reads"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# The copyright file's paragraphs, one record each: "KIND<TAB>FIELD=VALUE<TAB>...", KIND being
# header, files or license; a field's continuation lines joined to it with "\n".
awk -v out="$work/paragraphs" '
    function flush() {
        if (n == 0) return
        kind = (p == 0) ? "header" : (("Files" in f) ? "files" : "license")
        line = kind
        for (i = 1; i <= n; i++) line = line "\t" names[i] "=" f[names[i]]
        print line > out
        p++; n = 0; delete f
    }
    /^$/ { flush(); next }
    /^[ \t]/ { sub(/^[ \t]/, ""); f[last] = f[last] "\\n" $0; next }
    {
        name = $0; sub(/:.*/, "", name)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        names[++n] = name; f[name] = value; last = name
    }
    END { flush() }' "$copyright"
field() { tr '\t' '\n' <<<"$1" | sed -n "s/^$2=//p"; }

header=$(grep '^header' "$work/paragraphs")
[ "$(field "$header" Format)" = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file's first paragraph has no DEP-5 Format field"
# Every Files stanza has Copyright and License; every licence it names has its text.
declare -A text
while IFS= read -r paragraph; do
    license=$(field "$paragraph" License)
    [[ $license == *'\n'* ]] && text[${license%%\\n*}]=1
done <"$work/paragraphs"
patterns=()
while IFS= read -r paragraph; do
    files=$(field "$paragraph" Files)
    license=$(field "$paragraph" License)
    [ -n "$(field "$paragraph" Copyright)" ] || fail "the stanza for $files has no Copyright"
    [ -n "$license" ] || fail "the stanza for $files has no License"
    [ -n "${text[${license%%\\n*}]:-}" ] || fail "the licence $license of $files has no text"
    for pattern in ${files//\\n/ }; do
        patterns+=("$pattern")
    done
done < <(grep '^files' "$work/paragraphs")
# The project's own licence is LICENSE's, MIT (Expat in DEP-5).
own=$(grep -P '^files\tFiles=\*\t' "$work/paragraphs")
[ "$(field "$own" License)" = Expat ] || fail "Files: * is not under Expat, the project's MIT"
head -n 1 "$license_file" | grep -qx 'MIT License' || fail "$(basename "$license_file") is not the MIT licence"

# PATH: the Files pattern that covers PATH (relative), if any.
covered() {
    local pattern
    for pattern in "${patterns[@]}"; do
        # DEP-5 patterns: "*" matches any run of characters, "/" included, as in [[ == ]].
        [ "$pattern" != '*' ] && [[ $1 == $pattern ]] && return 0
    done
    return 1
}

# What the two programs are built from, and what the system gave them.
ninja -C "$build" -t inputs cli/korvalent-cli >"$work/inputs" 2>/dev/null || fail "ninja cannot list korvalent-cli's inputs"
[ -f "$build/app/korvalent" ] && ninja -C "$build" -t inputs app/korvalent >>"$work/inputs" 2>/dev/null
grep '\.o$' "$work/inputs" | sort -u >"$work/objects"
[ -s "$work/objects" ] || { fail "no objects of the programs found"; exit 1; }
(cd "$build" && xargs ninja -t deps <"$work/objects") | awk '/^    \// { print $1 }' | sort -u >"$work/headers"
grep -c . "$work/headers" | sed 's/^/headers from the system: /'
xargs dpkg -S <"$work/headers" 2>/dev/null | sed 's/: \//\t\//' >"$work/owners"
while IFS=$'\t' read -r owners path; do
    for package in ${owners//,/ }; do
        package=${package%%:*}
        echo "$package"$'\t'"$path"
    done
done <"$work/owners" >"$work/by-package"
for package in $(cut -f1 "$work/by-package" | sort -u); do
    if dpkg-query -L "$package" | grep -qE '\.so(\.[0-9]+)*$'; then
        continue  # a shared library: its code is not in the programs
    fi
    if printf '%s\n' "${interface_only[@]}" | grep -qxF "$package"; then
        echo "$package: interface declarations only"
        continue
    fi
    uncovered=$(awk -F'\t' -v p="$package" '$1 == p { print $2 }' "$work/by-package" |
        while IFS= read -r path; do covered "${path#/}" || echo "$path"; done)
    if [ -n "$uncovered" ]; then
        fail "$package is compiled into the programs, but the copyright file has no stanza for $(head -n 1 <<<"$uncovered")"
    else
        echo "$package: header-only, its notice is in the copyright file"
    fi
done

# The link lines: a static library of the system's needs its notice; the C++ runtime is the
# system's shared one.
for program in cli/korvalent-cli app/korvalent; do
    [ -f "$build/$program" ] || continue
    link=$(ninja -C "$build" -t commands "$program" | tail -n 1)
    for archive in $(grep -oE '(^| )/[^ ]+\.a( |$)' <<<"$link"); do
        covered "${archive#/}" || fail "$program links $archive, which the copyright file does not name"
    done
    if grep -qE -- '-static-lib(stdc\+\+|gcc)' <<<"$link"; then
        fail "$program links the C++ runtime in (KORVALENT_CLI_STATIC_RUNTIME is for the benchmarks)"
    fi
done
[ $status -eq 0 ] && echo "PASS: every bundled library's notice is in the copyright file"
exit $status
