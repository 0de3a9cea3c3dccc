# What is shipped: an install into a temporary prefix holds bin/rqcfg, the
# compressed manual page, the copyright and changelog under
# share/doc/rqcfg/ and the bash completion, and nothing else (no test tool,
# no library); a stripped install's program has no .comment section; the
# manual page renders without a warning, names every refusal of a terminal
# that the program can print and every option of the command line; the
# Debian package that cpack builds holds the same files under /usr, depends
# on the C library and the terminfo library as computed from the binary,
# which covers every shared library the program loads beyond the C++
# runtime, and lintian, pedantic and with its informational tags, has
# nothing to say of it (but, in a clang build, that it finds no fortified
# call it knows). Two cpack runs of the same build, under different
# umasks, make the same bytes; every time in the package is the last
# commit's (the changelog's newest entry's outside a git checkout), or
# SOURCE_DATE_EPOCH when that is set; every file is root's, in sorted
# order, and nothing compressed records a time or a name. The packaged
# program is hardened (fortified calls, the stack protector, relocations
# read-only and bound at start, position-independent). The packaged
# completion offers the options, the settings after --show and --set, a
# directory after --dir, and the areas of the facility (of a --dir given
# before) after --directories and --choose.
set -euo pipefail
: "${RQCFG_BIN:?}" "${TEST_TMP:?}" "${TEST_SRC:?}" "${BUILD_DIR:?}" "${TOOLS_DIR:?}"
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
shipped=$'./bin/rqcfg\n./share/bash-completion/completions/rqcfg\n./share/doc/rqcfg/changelog.gz\n./share/doc/rqcfg/copyright\n./share/man/man1/rqcfg.1.gz'
[[ $installed == "$shipped" ]] || fail "installed files: $installed"
[[ -x $prefix/bin/rqcfg && $("$prefix/bin/rqcfg" --version) == "rqcfg $version" ]] || fail "the installed rqcfg"
# sections FILE: the names of an ELF file's sections, one a line.
sections() { readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p'; }
[[ $(sections "$prefix/bin/rqcfg") == *$'\n.comment'* ]] || fail "the unstripped program has no .comment: the check below checks nothing"
cmake --install "$BUILD_DIR" --prefix "$work/stripped" --strip >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install --strip"; }
if sections "$work/stripped/bin/rqcfg" | grep -xE '\.comment|\.note|\.symtab'; then
  fail "the stripped install's program keeps the sections above"
fi
[[ $("$work/stripped/bin/rqcfg" --version) == "rqcfg $version" ]] || fail "the stripped rqcfg"
# gzip_plain FILE [OFFSET]: FILE holds gzip data (at OFFSET) whose header
# records no time and no file name.
gzip_plain() {
  local bytes
  read -ra bytes < <(od -An -tu1 -j "${2:-0}" -N8 "$1")
  ((bytes[0] == 31 && bytes[1] == 139)) || fail "$1 (at ${2:-0}) is not gzip data"
  ((!(bytes[3] & 8))) || fail "$1 (at ${2:-0}) records a file name"
  ((bytes[4] + bytes[5] + bytes[6] + bytes[7] == 0)) || fail "$1 (at ${2:-0}) records a time"
}

# ---- the manual page -------------------------------------------------------------
page="$prefix/share/man/man1/rqcfg.1.gz"
[[ $(gzip -dc "$page") == "$(cat "$BUILD_DIR/man/rqcfg.1")" ]] || fail "the compressed page is not the page"
gzip_plain "$page"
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
gzip_plain "$docs/changelog.gz"

# ---- the Debian package --------------------------------------------------------------
# cpack_into DIR [NAME=VALUE...]: cpack makes the package in DIR, with
# SOURCE_DATE_EPOCH only if given; prints its path.
cpack_into() {
  local dir=$1 debs
  shift
  env -u SOURCE_DATE_EPOCH "$@" cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$dir" >"$dir.log" 2>&1 ||
    { cat "$dir.log" >&2; fail "cpack"; }
  debs=("$dir"/*.deb)
  ((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "cpack made: $(ls "$dir")"
  echo "${debs[0]}"
}
deb=$(cpack_into "$work/deb")
# The same bytes from a second run, whose umask would leave the files and
# directories it makes unreadable to others.
again=$(umask 077 && cpack_into "$work/deb-again")
cmp "$deb" "$again" || fail "two cpack runs made different packages"

# members DEB: name, time, owner, group and mode of each member of the ar
# archive DEB, and where its data begins, a line each.
members() {
  local deb=$1 offset=8 total header size fields
  total=$(stat -c %s "$deb")
  while ((offset < total)); do
    # Fields of 16, 12, 6, 6, 8 and 10 characters, each padded with blanks.
    header=$(dd if="$deb" bs=58 count=1 skip="$offset" iflag=skip_bytes status=none)
    read -ra fields <<<"${header:0:48}"
    size=$((10#${header:48:10}))
    echo "${fields[*]} $((offset + 60))"
    offset=$((offset + 60 + size + size % 2))
  done
}
# dated DEB EPOCH: every time in DEB is EPOCH: its members' and those of the
# files in its control and data archives, which are root's, the data in
# sorted order; the compressed archives record no time.
dated() {
  local deb=$1 epoch=$2 when name stamp uid gid mode start names=() archive listing
  when=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
  while read -r name stamp uid gid mode start; do
    [[ $stamp == "$epoch" && $uid == 0 && $gid == 0 && $mode == 100644 ]] ||
      fail "$deb: member $name: time $stamp, owner $uid:$gid, mode $mode (wanted $epoch, 0:0, 100644)"
    [[ $name != *.gz ]] || gzip_plain "$deb" "$start"
    names+=("$name")
  done < <(members "$deb")
  [[ ${names[*]} == "debian-binary control.tar.gz data.tar.gz" ]] || fail "$deb: members ${names[*]}"
  for archive in --ctrl-tarfile --fsys-tarfile; do
    listing=$(dpkg-deb "$archive" "$deb" | TZ=UTC tar -tv --full-time -f -)
    [[ -n $listing ]] || fail "$deb: nothing in $archive"
    if awk -v when="$when" '$2 != "root/root" || $4 " " $5 != when' <<<"$listing" | grep . >&2; then
      fail "$deb $archive: the files above are not root's or not dated $when"
    fi
    # The data in sorted order (cpack writes the control files in an order
    # of its own).
    [[ $archive == --ctrl-tarfile ]] ||
      awk '{print $6}' <<<"$listing" | sed 's|/$||' | LC_ALL=C sort -c ||
      fail "$deb $archive: the files are not in sorted order: $listing"
    if dpkg-deb "$archive" "$deb" | tar -tv --numeric-owner -f - | awk '$2 != "0/0"' | grep . >&2; then
      fail "$deb $archive: the files above are not owned by 0/0"
    fi
  done
}
# The time of the last commit, when the source tree is a git checkout of its
# own, else of the changelog's newest entry.
source_dir=$(cd "$TEST_SRC/.." && pwd -P)
epoch=
if command -v git >/dev/null && [[ $(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null) -ef $source_dir ]]; then
  epoch=$(git -C "$source_dir" log -1 --format=%ct)
fi
[[ -n $epoch ]] || epoch=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Timestamp)
[[ $epoch =~ ^[0-9]+$ ]] || fail "no commit time and no changelog date: $epoch"
dated "$deb" "$epoch"
# A SOURCE_DATE_EPOCH that is set is the time.
dated "$(cpack_into "$work/deb-dated" SOURCE_DATE_EPOCH=1234567890)" 1234567890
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
lintian --pedantic -I "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
  { cat "$work/lintian.log" "$work/lintian.err" >&2; fail "lintian"; }
# Built by clang, the program has none of the fortified calls lintian looks
# for: glibc fortifies the printf family in C++ with a builtin only g++ has
# (the check of the binary below still finds the calls clang fortifies).
unfortified='^$'
if [[ $("$(cache_value CMAKE_CXX_COMPILER)" --version) == *clang* ]]; then
  unfortified='^I: rqcfg: hardening-no-fortify-functions \[usr/bin/rqcfg\]$'
fi
if grep -Ev "$unfortified" "$work/lintian.log" >&2; then fail "lintian reports the tags above"; fi
if grep -vxF 'running with root privileges is not recommended!' "$work/lintian.err" >&2; then
  fail "lintian complains as above"
fi

dpkg-deb -x "$deb" "$work/root"
packaged="$work/root/usr/bin/rqcfg"
[[ $("$packaged" --version) == "rqcfg $version" ]] || fail "the packaged rqcfg"

# Hardened as Debian's packages are, and stripped as they are.
headers=$(readelf -hlW "$packaged")
dynamic=$(readelf -dW "$packaged")
[[ $headers =~ Type:\ +DYN ]] || fail "the packaged rqcfg is not position-independent: $headers"
[[ $headers == *GNU_RELRO* ]] || fail "the packaged rqcfg has no read-only relocations (-z relro): $headers"
[[ $dynamic =~ \(FLAGS\)\ +BIND_NOW && $dynamic =~ \(FLAGS_1\)\ +Flags:\ NOW\ PIE ]] ||
  fail "the packaged rqcfg is not bound at start (-z now) or not a PIE: $dynamic"
symbols=$(readelf --dyn-syms -W "$packaged")
[[ $symbols =~ \ __[a-z]+_chk@ ]] || fail "the packaged rqcfg calls no fortified function (_FORTIFY_SOURCE)"
[[ $symbols == *" __stack_chk_fail@"* ]] || fail "the packaged rqcfg has no stack protector"
if sections "$packaged" | grep -xE '\.comment|\.note|\.symtab'; then
  fail "the packaged rqcfg keeps the sections above"
fi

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

# ---- the bash completion -----------------------------------------------------------------
completion="$work/root/usr/share/bash-completion/completions/rqcfg"
cmp "$completion" "$prefix/share/bash-completion/completions/rqcfg" || fail "the package's completion is not the install's"
registered=$(bash --norc --noprofile -c 'source "$1" && complete -p rqcfg' _ "$completion" 2>&1)
[[ $registered == "complete -F _rqcfg rqcfg" ]] || fail "loading the completion: $registered"
# A facility whose product has the areas UPLOADS, UTILS (three directories)
# and GAMES; next to it a file whose name begins as the facility's does.
facility="$work/facility"
mkdir -p "$facility/PRODUCT"
(cd "$facility/PRODUCT" && "$TOOLS_DIR/make_demo" >/dev/null) || fail "make_demo"
(cd "$facility" && "$packaged" --set PROGPATH=PRODUCT </dev/null) || fail "rqcfg --set PROGPATH"
: >"$work/facility-notes"
# offered WHERE WORD...: what the packaged completion offers in WHERE for a
# command line of the words WORD... as bash splits it (at "=" too), the
# last the one the cursor ends, with the packaged rqcfg first on PATH;
# sorted, one a line. It says nothing on standard error.
offered() {
  local where=$1
  shift
  (cd "$where" && PATH="$work/root/usr/bin:$PATH" bash --norc --noprofile -c \
    'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _rqcfg; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" "$@" 2>"$work/offered.err") | LC_ALL=C sort
  [[ ! -s $work/offered.err ]] || fail "completing $*: $(cat "$work/offered.err")"
}
# Where | the words ('' an empty one; WORK the scratch directory) | what is offered.
while IFS='|' read -r where line want; do
  read -ra words <<<"${line//WORK/$work}"
  for i in "${!words[@]}"; do [[ ${words[i]} != "''" ]] || words[i]=; done
  [[ $where == facility ]] && where=$facility || where=$work
  want=$(tr ' ' '\n' <<<"${want//WORK/$work}" | grep . | LC_ALL=C sort || true)
  got=$(offered "$where" "${words[@]}")
  [[ $got == "$want" ]] || fail "completing \"${words[*]}\" in $where: offered [${got//$'\n'/ }], not [${want//$'\n'/ }]"
done <<'TABLE'
facility|rqcfg --s|--set --show
facility|rqcfg --w|--wait --wait=
facility|rqcfg --show P|PROGPATH
facility|rqcfg --show PROGPATH REQ|REQDFILE REQDNAME REQPATH
facility|rqcfg --show PROGPATH --j|--json
facility|rqcfg --set O|OFFLINEDRV=
facility|rqcfg --set offline|OFFLINEDRV=
facility|rqcfg --set ''|OFFLINEDRV= PROGPATH= ULOGPATH=
facility|rqcfg --set PROGPATH = ''|
elsewhere|rqcfg --dir WORK/facil|WORK/facility
elsewhere|rqcfg --dir = WORK/facil|WORK/facility
facility|rqcfg --choose ''|GAMES UPLOADS UTILS
facility|rqcfg --directories U|UPLOADS UTILS
facility|rqcfg --choose UTILS ''|1 2 3
elsewhere|rqcfg --dir WORK/facility --choose G|GAMES
elsewhere|rqcfg --dir = WORK/facility --directories ''|GAMES UPLOADS UTILS
elsewhere|rqcfg --choose ''|
TABLE
echo "package: ok"
