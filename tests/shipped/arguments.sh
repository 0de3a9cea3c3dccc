# rqcfg's arguments: --help and --version answer on standard output with
# status 0; any other argument, or more than one, names the first one that
# cannot stand there and gives the usage on standard error with status 2.
# None of them needs a terminal (standard input and output are files here and
# TERM is unset) or makes a file (the working directory stays empty).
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

run --version
[[ $status == 0 && -z $err && $out == "rqcfg $version" ]] ||
  fail "--version: status $status, '$out', standard error: $err"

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
refused -h -h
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
