# rqcfg's arguments: --help and --version (-h, -V) answer on standard output
# with status 0; any other argument, or more than one, names the first one
# that cannot stand there and gives the usage on standard error with status
# 2, and so do the options that read and set the settings when they are
# given wrongly. None of them needs a terminal (standard input and output
# are files here and TERM is unset) or makes a file (the working directory
# stays empty).
set -euo pipefail
: "${RQCFG_BIN:?}" "${TEST_TMP:?}" "${BUILD_DIR:?}"
work="$TEST_TMP/arguments-$$"
rm -rf "$work"
mkdir -p "$work/dir"
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
[[ -n $version ]] || { echo "FAIL: no project version in $BUILD_DIR/CMakeCache.txt" >&2; exit 1; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run ARG...: rqcfg in the empty directory; sets status, out and err.
run() {
  set +e
  (cd "$work/dir" && env -u TERM "$RQCFG_BIN" "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  [[ -z $(ls -A "$work/dir") ]] || fail "rqcfg $*: made $(ls -A "$work/dir")"
}

run --help
[[ $status == 0 && -z $err ]] || fail "--help: status $status, standard error: $err"
usage=$out
[[ $usage == "Usage: rqcfg"* && $usage == *--help* && $usage == *--version* && $usage == *"rqcfg(1)"* ]] ||
  fail "--help: not the usage: $usage"

run -h
[[ $status == 0 && -z $err && $out == "$usage" ]] || fail "-h: status $status, standard error: $err"
# The usage fits a terminal of 80x25 below the line that asked for it, and
# names every option with an example.
(($(wc -l <<<"$usage") <= 21)) || fail "the usage has $(wc -l <<<"$usage") lines"
! grep -q '.\{80\}' <<<"$usage" || fail "the usage has a line of 80 columns or more"
for option in --show --set --areas --directories --choose --dir --json -h -V; do
  grep -qE -- "rqcfg( [^ ]+)* $option( |$)" <<<"$usage" || fail "the usage has no example of $option"
done

for option in --version -V; do
  run $option
  [[ $status == 0 && -z $err && $out == "rqcfg $version" ]] ||
    fail "$option: status $status, '$out', standard error: $err"
done

# refused NAMED ARG...: status 2, nothing on standard output, and on standard
# error NAMED in the complaint followed by the usage exactly as --help has it.
refused() {
  local named=$1
  shift
  run "$@"
  [[ $status == 2 ]] || fail "rqcfg $*: status $status, not 2"
  [[ -z $out ]] || fail "rqcfg $*: wrote to standard output: $out"
  [[ $err == "rqcfg: unexpected argument \"$named\""$'\n'"$usage" ]] || fail "rqcfg $*: standard error: $err"
}
refused -h -h -h
refused -V -V -V
refused -v -v
refused --Help --Help
refused help help
refused --version=1 --version=1
refused "" ""
refused -- --
refused - -
refused --version --help --version
refused x --version x
refused x x --help
refused "a b" "a b" c
refused --json --show --json --json
refused --show --areas --show
refused --set --show --set X=1

# complained TEXT ARG...: as refused, for a complaint of its own.
complained() {
  local text=$1
  shift
  run "$@"
  [[ $status == 2 && -z $out && $err == "rqcfg: $text"$'\n'"$usage" ]] ||
    fail "rqcfg $*: status $status, standard error: $err"
}
complained "--dir needs a DIRECTORY" --show --dir
complained "--dir needs a DIRECTORY" --dir= --show
complained "--set needs NAME=VALUE" --set
complained '"PROGPATH" is not NAME=VALUE' --set PROGPATH
complained "--directories needs an AREA" --directories --json
complained "--choose needs an AREA and a NUMBER" --choose 1
complained "--json goes with --show, --areas or --directories" --set X=1 --json
complained "--json goes with --show, --areas or --directories" --json
complained "--dir goes with --show, --set, --areas, --directories or --choose" --dir .

# An answer that cannot be written is not a success.
for option in --help --version; do
  set +e
  (cd "$work/dir" && env -u TERM "$RQCFG_BIN" $option </dev/null >/dev/full 2>"$work/err")
  status=$?
  set -e
  [[ $status == 1 && $(cat "$work/err") == "rqcfg: cannot write to standard output" ]] ||
    fail "$option into a full device: status $status, standard error: $(cat "$work/err")"
  [[ -z $(ls -A "$work/dir") ]] || fail "$option into a full device: made $(ls -A "$work/dir")"
done
echo "arguments: ok"
