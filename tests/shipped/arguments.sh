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
for option in --show --set --areas --directories --choose --check --dry-run --wait=60 --dir --json -h -V; do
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
refused --areas --show --areas --areas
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
complained "--set needs NAME=VALUE (or -, for lines of standard input)" --set
complained '"PROGPATH" is not NAME=VALUE' --set PROGPATH
complained "--directories needs an AREA" --directories --check
complained "--choose needs an AREA and a DIRECTORY" --choose 1
complained "--show needs setting names, not an empty one" --show PROGPATH ""
complained "--wait goes with --set or --choose" --show --wait
complained "--dry-run goes with --set or --choose" --check --dry-run
complained "--wait=SECONDS needs a whole number of seconds" --set X=1 --wait=soon
complained "--dir and --json go with --show, --set, --areas, --directories, --choose or --check" --dir .

# With --json the usage is followed by the error object, on one line.
run --show --json --json
[[ $status == 2 && -z $out ]] || fail "--show --json --json: status $status, standard output: $out"
[[ $err == "rqcfg: unexpected argument \"--json\""$'\n'"$usage"$'\n'* ]] || fail "--show --json --json: $err"
/usr/bin/python3 - "$(tail -n 1 <<<"$err")" <<'PY' || fail "--show --json --json: the error object: $err"
import json, sys
o = json.loads(sys.argv[1])
assert list(o) == ["status", "error", "meaning", "file", "setting", "message"], o
assert o["status"] == 2 and o["error"] is None and o["file"] is None and o["setting"] is None, o
assert o["message"] == 'unexpected argument "--json"', o
PY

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
