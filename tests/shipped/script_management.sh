# The installed rqcfg managing a facility from a script (TERM unset, no
# standard input unless a case feeds it): a --set or --choose that changes
# nothing leaves CTL/_GSET.DBF as it was, bytes and modification time; what
# --show prints is taken back by --set, from the command line and from
# standard input; --wait against a lock that util-linux flock holds on the
# facility's directory; --choose by number and by disk name; --check on a
# good facility and on one copy of it per problem, writing nothing; --dry-run
# making and writing nothing; the error objects of --json for every failing
# status; a facility directory with a backslash in its name.
set -euo pipefail
: "${TEST_TMP:?}" "${BUILD_DIR:?}" "${TOOLS_DIR:?}"
work="$TEST_TMP/script_management-$$"
rm -rf "$work"
mkdir -p "$work"
holder=
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  [[ -z $holder ]] || { touch "$work/release"; wait "$holder" || true; }
  rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$BUILD_DIR" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }
rqcfg="$work/prefix/bin/rqcfg"
python=/usr/bin/python3

# run ARG...: the installed rqcfg in the working directory, standard input
# from $input (/dev/null unless set); sets status, out and err.
run() {
  set +e
  env -u TERM "$rqcfg" "$@" <"${input:-/dev/null}" >"$work/out" 2>"$work/err"
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
# expect STATUS OUT ARG...: run, and the status and standard output.
expect() {
  local want_status=$1 want_out=$2
  shift 2
  run "$@"
  [[ $status == "$want_status" ]] || fail "rqcfg $* (in $PWD): status $status, not $want_status; standard error: $err"
  [[ $out == "$want_out" ]] || fail "rqcfg $* (in $PWD): standard output: $out"
}
# feed TEXT STATUS OUT ARG...: expect, with TEXT on standard input.
feed() {
  printf '%s' "$1" >"$work/in"
  shift
  input="$work/in" expect "$@"
}
# json EXPRESSION [FILE]: a Python expression on v, the JSON of FILE
# (standard output by default), holds.
json() {
  "$python" -c 'import json, sys
v = json.load(open(sys.argv[2], encoding="utf-8"))
sys.exit(0 if eval("(" + sys.argv[1] + ")") else 1)' "$1" "${2:-$work/out}" || fail "not $1: $(cat "${2:-$work/out}")"
}
# snapshot DIR: every file and directory under DIR with its type, size,
# modification time to the nanosecond and, for files, its SHA-256.
snapshot() {
  (cd "$1" && find . -printf '%p %y %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort -k2)
}
# unchanged WHAT: the working directory is as snapshot $before has it.
unchanged() { [[ $(snapshot .) == "$before" ]] || fail "$1 changed the facility"; }
backdate() { touch -d 2020-01-01 CTL/_GSET.DBF; }
# field NAME: a setting as python3-dbfread reads it from CTL/_GSET.DBF.
field() {
  "$python" -c 'import dbfread, sys
print(list(dbfread.DBF("CTL/_GSET.DBF", encoding="cp437"))[0][sys.argv[1]])' "$1"
}
# seconds_since START: the seconds since $EPOCHREALTIME was START.
seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# hold DIR: util-linux flock holds DIR's lock until release; back once it is
# held.
hold() {
  rm -f "$work/release"
  flock "$1" bash -c 'until [[ -e $0 ]]; do sleep 0.02; done' "$work/release" &
  holder=$!
  local tries
  for ((tries = 0; tries < 500; tries++)); do
    flock -n "$1" true || return 0
    sleep 0.02
  done
  fail "flock never held $1"
}
release() {
  touch "$work/release"
  wait "$holder"
  holder=
}

settings_keys='["PROGPATH", "ULOGPATH", "OFFLINEDRV", "REQDFILE", "REQDNAME", "REQPATH"]'
# written CHANGED [SETTINGS]: standard output is {"changed": CHANGED,
# "settings": ...} with the six settings as --show --json prints them from
# the table now, or as SETTINGS (a JSON object) gives them.
written() {
  cp "$work/out" "$work/written"
  if [[ -n ${2:-} ]]; then
    printf '%s' "$2" >"$work/shown"
  else
    run --show --json
    cp "$work/out" "$work/shown"
  fi
  json "list(v) == ['changed', 'settings'] and v['changed'] is $1 and list(v['settings']) == $settings_keys
        and v['settings'] == json.load(open('$work/shown', encoding='utf-8'))" "$work/written"
}

# ---- a facility with the product in it, and writes that change nothing -------------------
base="$work/base"
mkdir -p "$base/PROD"
(cd "$base/PROD" && "$TOOLS_DIR/make_demo")
cd "$base"
expect 0 "" --set PROGPATH=PROD
[[ -f CTL/_GSET.DBF && -f CTL/_VER.DBF ]] || fail "the first --set made no control files"
rm -rf CTL HELP
run --set PROGPATH=PROD --json
[[ $status == 0 ]] || fail "a first --set --json: status $status, $err"
written True
# The same value again, as typed and in another case, and the same choice:
# nothing written, not even the modification time.
expect 0 "" --choose UTILS 2
while IFS= read -r arguments; do
  backdate
  before=$(snapshot .)
  # shellcheck disable=SC2086  # the words of the case
  expect 0 "" $arguments
  unchanged "rqcfg $arguments"
  run $arguments --json
  [[ $status == 0 ]] || fail "rqcfg $arguments --json: status $status, $err"
  unchanged "rqcfg $arguments --json"
  written False
  [[ $(stat -c %Y CTL/_GSET.DBF) == "$(date -d 2020-01-01 +%s)" ]] || fail "rqcfg $arguments touched CTL/_GSET.DBF"
done <<'EOF'
--set PROGPATH=PROD
--set progpath=prod\ OFFLINEDRV=
--choose UTILS 2
--choose utils 2
--set REQDNAME=DATA1 REQDFILE=COMMPROG
EOF
# A change that is one: written, and said so.
while IFS='|' read -r arguments name value; do
  backdate
  before=$(sha256sum CTL/_GSET.DBF)
  run $arguments --json
  [[ $status == 0 ]] || fail "rqcfg $arguments --json: status $status, $err"
  written True
  [[ $(sha256sum CTL/_GSET.DBF) != "$before" && $(stat -c %Y CTL/_GSET.DBF) != "$(date -d 2020-01-01 +%s)" ]] ||
    fail "rqcfg $arguments did not write CTL/_GSET.DBF"
  [[ $(field "$name") == "$value" ]] || fail "rqcfg $arguments: $name is $(field "$name")"
done <<'EOF'
--set OFFLINEDRV=e|OFFLINEDRV|E
--choose UTILS 1|REQDFILE|DISKUTIL
--choose UTILS 2|REQDFILE|COMMPROG
--set OFFLINEDRV=|OFFLINEDRV|
EOF
# fixture NAME: a fresh copy of the good facility, made the working directory.
fixture() {
  rm -rf "${work:?}/$1"
  cp -a "$base" "$work/$1"
  cd "$work/$1"
}

# ---- round trips -------------------------------------------------------------------------
fixture round
run --show
shown=$out
[[ $shown == $'PROGPATH=PROD\\\nULOGPATH=C:\\VAZU\\\nOFFLINEDRV=\nREQDFILE=COMMPROG\nREQDNAME=DATA1\nREQPATH=D:\\FILES\\UTILS\\COMM\\' ]] ||
  fail "--show: $shown"
backdate
before=$(snapshot .)
# shellcheck disable=SC2086  # each line one argument
expect 0 "" --set $shown
unchanged "rqcfg --set \$(rqcfg --show)"
feed "$shown"$'\n' 0 "" --set -
unchanged "rqcfg --show | rqcfg --set -"
feed $'# the settings, as shown\r\n\r\n   \n'"${shown//$'\n'/$'\r\n'}"$'\r\n#OFFLINEDRV=Z\n' 0 "" --set -
unchanged "--set - of CRLF lines, a comment and blank lines"
expect 2 "" --set REQDNAME=other
[[ $err == "rqcfg: REQDNAME is taken from the product's directory: rqcfg --choose AREA DIRECTORY"* ]] ||
  fail "REQDNAME=other: $err"
unchanged "REQDNAME=other"
feed $'OFFLINEDRV=R\nnot an assignment\n' 2 "" --set -
[[ $err == "rqcfg: line 2 of standard input is not NAME=VALUE" ]] || fail "a line that is no assignment: $err"
unchanged "a line that is no assignment"
feed $'# a comment\r\n\r\nOFFLINEDRV=q\r\n' 0 "" --set - ULOGPATH=/logs
[[ $(field OFFLINEDRV)/$(field ULOGPATH) == 'Q//LOGS\' ]] || fail "--set - ULOGPATH=/logs: $(field OFFLINEDRV) $(field ULOGPATH)"
expect 0 $'OFFLINEDRV=Q\nPROGPATH=PROD\\' --show OFFLINEDRV PROGPATH
run --show OFFLINEDRV PROGPATH --json
json "list(v.items()) == [('OFFLINEDRV', 'Q'), ('PROGPATH', 'PROD\\\\')]"

# ---- --wait, against util-linux flock on the facility's directory ---------------------------
fixture busy
before=$(snapshot .)
hold .
expect 4 "" --set OFFLINEDRV=W
[[ $err == "rqcfg: another rqcfg is already running in this directory" ]] || fail "a held facility: $err"
unchanged "--set on a held facility"
# Released a second after: --wait=5 is still waiting then, and writes after.
(
  set +e
  env -u TERM "$rqcfg" --wait=5 --set OFFLINEDRV=W </dev/null >"$work/waiting.out" 2>"$work/waiting.err"
  echo $? >"$work/waited"
) &
waiter=$!
start=$EPOCHREALTIME
sleep 1
[[ ! -e $work/waited ]] || fail "--wait=5 did not wait: status $(cat "$work/waited"), $(cat "$work/waiting.err")"
unchanged "--wait=5 while the facility is held"
release
wait "$waiter"
took=$(seconds_since "$start")
[[ $(cat "$work/waited") == 0 && ! -s $work/waiting.out && ! -s $work/waiting.err ]] ||
  fail "--wait=5: status $(cat "$work/waited"), $(cat "$work/waiting.out") $(cat "$work/waiting.err")"
at_least "$took" 1 || fail "--wait=5 was done after $took s"
[[ $(field OFFLINEDRV) == W ]] || fail "--wait=5 wrote OFFLINEDRV $(field OFFLINEDRV)"
# Held for longer than --wait=1 waits: refused after about a second.
before=$(snapshot .)
hold .
start=$EPOCHREALTIME
expect 4 "" --wait=1 --set OFFLINEDRV=V
took=$(seconds_since "$start")
release
[[ $err == "rqcfg: another rqcfg still held the facility after 1 second"*": nothing written" ]] || fail "--wait=1: $err"
if ! at_least "$took" 0.9 || at_least "$took" 3; then fail "--wait=1 gave up after $took s"; fi
unchanged "--wait=1 on a held facility"

# ---- --choose by number and by disk name -------------------------------------------------------
fixture choose
while IFS='|' read -r area entry file disk path; do
  expect 0 "" --choose "$area" "$entry"
  got="$(field REQDFILE)|$(field REQDNAME)|$(field REQPATH)"
  [[ $got == "$file|$disk|$path" ]] || fail "--choose $area $entry: $got"
done <<'EOF'
UTILS|3|ARCHIVE.|DATA2|E:\FILES\UTILS\ARC\
UTILS|2|COMMPROG|DATA1|D:\FILES\UTILS\COMM\
utils|data2|ARCHIVE.|DATA2|E:\FILES\UTILS\ARC\
3| data2 |GAMES.LS|DATA2|E:\FILES\GAMES\
Utils|Data2|ARCHIVE.|DATA2|E:\FILES\UTILS\ARC\
uploads|data1|UPLOADS.|DATA1|D:\FILES\UPLOADS\
EOF
before=$(snapshot .)
while IFS='|' read -r area entry complaint; do
  expect 2 "" --choose "$area" "$entry"
  [[ $err == "rqcfg: $complaint" ]] || fail "--choose $area $entry: $err"
  unchanged "--choose $area $entry"
done <<'EOF'
UTILS|DATA1|the area UTILS has 2 directories named "DATA1" (1, 2): choose one by its number
utils|data1|the area UTILS has 2 directories named "data1" (1, 2): choose one by its number
UTILS|-1|the area UTILS has no directory -1 (it has 3)
UTILS|0|the area UTILS has no directory 0 (it has 3)
UTILS|DATA9|the area UTILS has no directory named "DATA9"
EOF

# ---- --check: the good facility, then one copy per problem, nothing written ------------------------
checks="['version table', 'settings table', 'product', 'area table', 'directory table', 'request directory', 'lock']"
cd "$base"
before=$(snapshot .)
run --check
[[ $status == 0 && $(grep -c . <<<"$out") == 7 && $(grep -vc '^ok: ' <<<"$out") == 0 ]] ||
  fail "--check on a good facility: status $status, $out $err"
run --check --json
[[ $status == 0 ]] || fail "--check --json on a good facility: status $status, $err"
json "[c['check'] for c in v] == $checks and all(list(c) == ['check', 'ok', 'detail'] and c['ok'] is True
      and isinstance(c['detail'], str) and c['detail'] for c in v)"
unchanged "--check"
# The settings table again, with fields of its own (shapelib's dbfcreate,
# which names it .dbf).
other_fields() {
  rm CTL/_GSET.DBF
  dbfcreate CTL/_GSET -s PROGPATH 40 -s ULOGPATH 45 -s OFFLINEDRV 1 -s REQDFILE 8 -s REQDNAME 12 \
    -s REQPATH 45 >/dev/null
  dbfadd CTL/_GSET.dbf 'PROD\' 'C:\VAZU\' "" COMMPROG DATA1 'D:\FILES\UTILS\COMM\' >/dev/null
  mv CTL/_GSET.dbf CTL/_GSET.DBF
}
# patch FILE PYTHON: the bytes of FILE, as data (a bytearray), edited.
patch() {
  "$python" -c 'import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
exec(sys.argv[2])
open(sys.argv[1], "wb").write(data)' "$1" "$2"
}
while IFS='|' read -r name check setup; do
  fixture "check-$name"
  eval "$setup"
  before=$(snapshot .)
  run --check
  [[ $status == 5 && $out == *"problem: "* ]] || fail "--check, $name: status $status, $out $err"
  run --check --json
  [[ $status == 5 ]] || fail "--check --json, $name: status $status, $err"
  # The check of the problem fails, every check before it and the lock's pass.
  json "[c['check'] for c in v] == $checks and not v[$checks.index('$check')]['ok']
        and all(c['ok'] for c in v[:$checks.index('$check')])
        and (v[-1]['ok'] or '$check' == 'lock')"
  unchanged "--check, $name"
  [[ -z $holder ]] || release
done <<'EOF'
version|version table|rm CTL/_VER.DBF
settings-missing|settings table|rm CTL/_GSET.DBF
truncated|settings table|patch CTL/_GSET.DBF 'del data[len(data) - struct.unpack_from("<H", data, 10)[0]:]'
count|settings table|patch CTL/_GSET.DBF 'struct.pack_into("<I", data, 4, struct.unpack_from("<I", data, 4)[0] + 1)'
fields|settings table|other_fields
product|product|rm PROD/KORADMIN.EXE
areas|area table|rm PROD/CTL/_ANAMES.DBF
directories|directory table|rm PROD/AREAS/UTILS.DBF
row|request directory|patch PROD/AREAS/UTILS.DBF 'i = data.index(b"D:\\FILES\\UTILS\\COMM\\"); data[i:i + 20] = b"D:\\FILES\\UTILS\\MOVE\\"'
reqpath|request directory|patch CTL/_GSET.DBF 'i = data.index(b"D:\\FILES\\UTILS\\COMM\\"); data[i:i + 20] = b"D:\\FILES\\UTILS\\ELSE\\"'
lock|lock|hold .
EOF

# ---- --dry-run: checked and printed, nothing made or written --------------------------------------
fixture dry
before=$(snapshot .)
expect 0 "OFFLINEDRV=X" --set OFFLINEDRV=X --dry-run
run --set OFFLINEDRV=X --dry-run --json
[[ $status == 0 ]] || fail "--set --dry-run --json: status $status, $err"
written True '{"PROGPATH": "PROD\\", "ULOGPATH": "C:\\VAZU\\", "OFFLINEDRV": "X", "REQDFILE": "COMMPROG", "REQDNAME": "DATA1", "REQPATH": "D:\\FILES\\UTILS\\COMM\\"}'
expect 0 $'REQDFILE=ARCHIVE.\nREQDNAME=DATA2\nREQPATH=E:\\FILES\\UTILS\\ARC\\' --choose UTILS 3 --dry-run
run --choose UTILS 3 --dry-run --json
[[ $status == 0 ]] || fail "--choose --dry-run --json: status $status, $err"
written True '{"PROGPATH": "PROD\\", "ULOGPATH": "C:\\VAZU\\", "OFFLINEDRV": "", "REQDFILE": "ARCHIVE.", "REQDNAME": "DATA2", "REQPATH": "E:\\FILES\\UTILS\\ARC\\"}'
expect 0 "" --choose UTILS 2 --dry-run
expect 2 "" --set OFFLINEDRV=12 --dry-run
[[ $err == "rqcfg: OFFLINEDRV: the offline drive is one letter, A to Z" ]] || fail "a refused dry run: $err"
unchanged "--dry-run"
# On a directory without settings: nothing made, a change all the same.
mkdir "$work/empty"
cd "$work/empty"
run --set OFFLINEDRV=X --dry-run --json
[[ $status == 0 && -z $(ls -A) ]] || fail "--set --dry-run on an empty directory: status $status, $(ls -A), $err"
json "v['changed'] is True and v['settings']['OFFLINEDRV'] == 'X'"
run --set OFFLINEDRV=X --dry-run
[[ $status == 0 && -z $(ls -A) && $out == *"OFFLINEDRV=X"* ]] ||
  fail "--set --dry-run on an empty directory: status $status, $(ls -A), $out $err"
# In the product's own directory, as a first run has it: nothing made.
rm -rf "$work/product"
cp -a "$base/PROD" "$work/product"
cd "$work/product"
before=$(snapshot .)
run --choose UTILS 3 --dry-run --json
[[ $status == 0 ]] || fail "--choose --dry-run in the product's directory: status $status, $err"
json "v['changed'] is True and v['settings']['REQDNAME'] == 'DATA2' and v['settings']['PROGPATH'] == ''"
unchanged "--choose --dry-run in the product's directory"

# ---- the error objects of --json -------------------------------------------------------------------
# error_object STATUS ERROR FILE SETTING: the status is STATUS, and the last
# line of standard error the error object of it, with the message said
# before it if one was (--check says none: its problems are on standard
# output).
error_object() {
  [[ $status == "$1" ]] || fail "status $status, not $1: $err"
  tail -n 1 "$work/err" >"$work/object"
  head -n -1 "$work/err" | head -n 1 | tr -d '\n' >"$work/said"
  json "list(v) == ['status', 'error', 'meaning', 'file', 'setting', 'message'] and v['status'] == $1
        and v['error'] == $2 and v['file'] == $3 and v['setting'] == $4
        and isinstance(v['meaning'], str) and v['meaning'] and isinstance(v['message'], str) and v['message']
        and open('$work/said', encoding='utf-8').read() in ('', 'rqcfg: ' + v['message'])" "$work/object"
}
cd "$work/empty"
run --show --json
error_object 1 None "'$(pwd -P)/CTL/_GSET.DBF'" None
cd "$work/dry"
run --set OFFLINEDRV=12 --json
error_object 2 None None "'OFFLINEDRV'"
run --bogus --json
error_object 2 None None None
run --set REQPATH=X --json
error_object 2 None None "'REQPATH'"
cd "$work/check-areas"
run --areas --json
error_object 3 2 "'$(pwd -P)/PROD/CTL/_ANAMES.DBF'" None
json "v['meaning'] == 'File not found'" "$work/object"
cd "$work/dry"
hold .
run --set OFFLINEDRV=W --json
release
error_object 4 None None None
cd "$work/check-version"
run --check --json
error_object 5 None None None

# ---- a facility directory with a backslash in its name -----------------------------------------
cd "$work"
mkdir 'back\slash'
expect 0 "" --dir 'back\slash' --set OFFLINEDRV=c
[[ -f 'back\slash/CTL/_GSET.DBF' ]] || fail "--dir 'back\\slash' made $(find 'back\slash')"
expect 0 "C" --dir 'back\slash' --show OFFLINEDRV

# ---- wrong arguments ------------------------------------------------------------------------------------
cd "$work/dry"
before=$(snapshot .)
expect 2 "" --show ""
[[ $err == "rqcfg: --show needs setting names, not an empty one"* ]] || fail "--show \"\": $err"
expect 2 "" --set OFFLINEDRV=A OFFLINEDRV=B
[[ $err == "rqcfg: OFFLINEDRV is given twice" ]] || fail "a setting given twice: $err"
feed $'OFFLINEDRV=A\nofflinedrv=B\n' 2 "" --set -
[[ $err == *"rqcfg: OFFLINEDRV is given twice" ]] || fail "a setting given twice on standard input: $err"
unchanged "wrong arguments"
echo "script_management: ok"
