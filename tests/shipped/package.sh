# What is shipped: an install into a temporary prefix holds bin/rqcfg and
# share/man/man1/rqcfg.1 and nothing else (no test tool, no library); the
# manual page renders without a warning and names every refusal of a terminal
# that the program can print; the Debian package that cpack builds holds the
# same two files under /usr, depends on the ncursesw runtime only, and that
# covers every shared library the program loads beyond the C and C++
# runtimes.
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
[[ $installed == $'./bin/rqcfg\n./share/man/man1/rqcfg.1' ]] || fail "installed files: $installed"
[[ -x $prefix/bin/rqcfg && $("$prefix/bin/rqcfg" --version) == "rqcfg $version" ]] || fail "the installed rqcfg"

# ---- the manual page -------------------------------------------------------------
page="$prefix/share/man/man1/rqcfg.1"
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

# ---- the Debian package --------------------------------------------------------------
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" || { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/deb/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "cpack made: $(ls "$work/deb")"
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == rqcfg && $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
  fail "package $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
contents=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $NF}' | sort)
[[ $contents == $'./usr/bin/rqcfg\n./usr/share/man/man1/rqcfg.1' ]] || fail "the package holds: $contents"

depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/ //g' | grep -v '^$' | sort)
[[ $depended == $'libncursesw6\nlibtinfo6' ]] || fail "Depends: $depends"

dpkg-deb -x "$deb" "$work/root"
packaged="$work/root/usr/bin/rqcfg"
[[ $("$packaged" --version) == "rqcfg $version" ]] || fail "the packaged rqcfg"
# Every library the packaged program loads comes from a package it depends
# on, or from the C and C++ runtimes that every Debian system has (apt itself
# needs them); a sanitizer build also loads the sanitizers' runtimes.
allowed="$depended"$'\nlibc6\nlibstdc++6\nlibgcc-s1'
[[ $(cache_value RQCFG_SANITIZE) == ON ]] && allowed+=$'\nlibasan8\nlibubsan1'
owner() {
  local path=$1 other
  other=$([[ $path == /usr/* ]] && echo "${path#/usr}" || echo "/usr$path")
  { dpkg -S "$path" 2>/dev/null || dpkg -S "$other" 2>/dev/null; } | head -1 | sed 's/[:,].*//'
}
libraries=$(ldd "$packaged" | awk '$2 == "=>" && $3 ~ /^\// {print $3}')
[[ $libraries == *libncursesw* ]] || fail "ldd does not show ncursesw: $(ldd "$packaged")"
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
