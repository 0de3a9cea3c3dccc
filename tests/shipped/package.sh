# What is shipped: an install into a temporary prefix holds bin/rqcfg, the
# compressed manual page and the copyright and changelog under
# share/doc/rqcfg/, and nothing else (no test tool, no library); the manual
# page renders without a warning, names every refusal of a terminal that the
# program can print and every option of the command line; the Debian package
# that cpack builds holds the same files under /usr, depends on the C library
# and the terminfo library as computed from the binary, which covers every
# shared library the program loads beyond the C++ runtime, and lintian finds
# no error and no warning in it.
set -euo pipefail
: "${RQCFG_BIN:?}" "${TEST_TMP:?}" "${TEST_SRC:?}" "${BUILD_DIR:?}"
work="$TEST_TMP/package-$$"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
[[ -n $version ]] || fail "no project version in $BUILD_DIR/CMakeCache.txt"

# ---- cmake --install -----------------------------------------------------------
prefix="$work/prefix"
cmake --install "$BUILD_DIR" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }
installed=$(cd "$prefix" && find . ! -type d | sort)
shipped=$'./bin/rqcfg\n./share/doc/rqcfg/changelog.gz\n./share/doc/rqcfg/copyright\n./share/man/man1/rqcfg.1.gz'
[[ $installed == "$shipped" ]] || fail "installed files: $installed"
[[ -x $prefix/bin/rqcfg && $("$prefix/bin/rqcfg" --version) == "rqcfg $version" ]] || fail "the installed rqcfg"

# ---- the manual page -------------------------------------------------------------
page="$prefix/share/man/man1/rqcfg.1.gz"
[[ $(gzip -dc "$page") == "$(cat "$BUILD_DIR/man/rqcfg.1")" ]] || fail "the compressed page is not the page"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man -l warns: $warnings"
# Wide enough that no sentence is broken across lines.
text=$(MANWIDTH=1000 man -l "$page" 2>/dev/null | tr -s ' ')
[[ $text == *"rqcfg - configure the file-request facility"* ]] || fail "the page's NAME line"
[[ $text == *"rqcfg $version"* ]] || fail "the page does not name version $version"
for section in SYNOPSIS DESCRIPTION OPTIONS KEYS MOUSE FILES "DOS PATHS ON LINUX" ENVIRONMENT "EXIT STATUS"; do
  grep -q "^$section\$" <<<"$text" || fail "the page has no section $section"
done
# The refusals of a terminal: each literal piece of their messages.
platform_src="$TEST_SRC/../platform/src"
messages=$( { grep -h 'Refuse(' "$platform_src"/terminal.cpp
              sed -n '/^std::string TerminalTypeProblem/,/^}/p' "$platform_src"/terminal_terminfo.cpp | grep -v 'Capability('; } |
            grep -o '"\([^"\\]\|\\.\)*"' | sed 's/^"//; s/"$//; s/\\"//g; s/^ *//; s/ *$//' | grep -v '^$' | sort -u)
[[ $messages == *"needs a terminal"* && $messages == *"unknown terminal type"* ]] ||
  fail "the refusals were not found in $platform_src: $messages"
while IFS= read -r message; do
  [[ $text == *"$message"* ]] || fail "the page does not give the refusal \"$message\""
done <<<"$messages"
# Every option of the command line, with an example of its use.
for option in --show --set --areas --directories --choose --dir --json -h --help -V --version; do
  grep -qE -- "^ ?(-[a-zA-Z], )?$option( |,|=|\$)" <<<"$text" || fail "the page does not describe $option"
  grep -qE -- "rqcfg( [^ ]+)* $option( |\$)" <<<"$text" || fail "the page has no example of $option"
done
grep -q "^SCRIPTS\$" <<<"$text" || fail "the page has no section SCRIPTS"

# ---- the documentation ------------------------------------------------------------
docs="$prefix/share/doc/rqcfg"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$docs/copyright" ||
  fail "the copyright file is not in Debian's format"
[[ $(gzip -dc "$docs/changelog.gz" | head -1) == "rqcfg ($version) "* ]] ||
  fail "the changelog's newest entry is not version $version: $(gzip -dc "$docs/changelog.gz" | head -1)"

# ---- the Debian package --------------------------------------------------------------
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" || { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/deb/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "cpack made: $(ls "$work/deb")"
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == rqcfg && $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
  fail "package $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
contents=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $NF}' | sort)
[[ $contents == "$(sed 's|^\./|./usr/|' <<<"$shipped")" ]] || fail "the package holds: $contents"

# Depends as dpkg-shlibdeps computed it from the binary; a sanitizer build
# also depends on the sanitizers' runtimes.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/ //g' | grep -v '^$' | sort)
sanitizers='^(libasan[0-9]+|libubsan[0-9]+|libstdc\+\+6|libgcc-s1)$'
[[ $(cache_value RQCFG_SANITIZE) == ON ]] || sanitizers='^$'
[[ $(grep -Ev "$sanitizers" <<<"$depended") == $'libc6\nlibtinfo6' ]] || fail "Depends: $depends"
[[ $depends == *"libc6 (>= "* ]] || fail "Depends names no version of libc6: $depends"

# Debian's own check of the package.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/packages.sh installs it)"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian"; }
if grep -E '^[EW]: ' "$work/lintian.log" >&2; then fail "lintian reports errors or warnings"; fi

dpkg-deb -x "$deb" "$work/root"
packaged="$work/root/usr/bin/rqcfg"
[[ $("$packaged" --version) == "rqcfg $version" ]] || fail "the packaged rqcfg"
# Every library the packaged program loads comes from a package it depends
# on, or from the C++ runtime that every Debian system has (apt itself needs
# it).
allowed="$depended"$'\nlibstdc++6\nlibgcc-s1'
owner() {
  local path=$1 other
  other=$([[ $path == /usr/* ]] && echo "${path#/usr}" || echo "/usr$path")
  { dpkg -S "$path" 2>/dev/null || dpkg -S "$other" 2>/dev/null; } | head -1 | sed 's/[:,].*//'
}
libraries=$(ldd "$packaged" | awk '$2 == "=>" && $3 ~ /^\// {print $3}')
[[ $libraries == *libtinfo* ]] || fail "ldd does not show the terminfo library: $(ldd "$packaged")"
# The program has its own decimal conversions and rounding: no maths library
# (the sanitizers' runtimes bring it in a sanitizer build).
[[ $(cache_value RQCFG_SANITIZE) == ON || $libraries != *libm.so* ]] ||
  fail "the program loads the maths library: $(ldd "$packaged")"
while IFS= read -r library; do
  package=$(owner "$library")
  [[ -n $package ]] || fail "no package holds $library"
  grep -qxF "$package" <<<"$allowed" || fail "$library comes from $package, which the package does not depend on"
done <<<"$libraries"
# Nothing it never calls is loaded: the maths library (which the C++
# runtime's floating-point text conversions would bring in) among them.
if [[ $(cache_value RQCFG_SANITIZE) != ON ]]; then
  [[ $libraries != *libm.so* ]] || fail "the program loads the maths library: $libraries"
fi
echo "package: ok"
