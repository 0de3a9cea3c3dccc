# The installed rqcfg from a script, without a terminal (TERM unset, no
# standard input), in a scratch facility whose directory has blanks in its
# name: --show on a fresh facility makes nothing; --set of every setting
# with good values, and with bad ones that leave the table byte for byte as
# it was; --areas, --directories and --choose against a product that
# shapelib wrote, with accented names (code page 437 in the tables, UTF-8 on
# the command line) and names with blanks; --json read by Python's json;
# what was set read back by python3-dbfread; the C locale; an output that
# cannot be written.
set -euo pipefail
: "${TEST_TMP:?}" "${BUILD_DIR:?}"
work="$TEST_TMP/script_face-$$"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$BUILD_DIR" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }
rqcfg="$work/prefix/bin/rqcfg"
facility="$work/My  Facility"
mkdir -p "$facility"
cd "$facility"

# run ARG...: the installed rqcfg in the facility; sets status, out and err.
run() {
  set +e
  env -u TERM "$rqcfg" "$@" </dev/null >"$work/out" 2>"$work/err"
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
  [[ $status == "$want_status" ]] || fail "rqcfg $*: status $status, not $want_status; standard error: $err"
  [[ $out == "$want_out" ]] || fail "rqcfg $*: standard output: $out"
}
settings() { /usr/bin/python3 -c 'import dbfread, sys; print([dict(r) for r in dbfread.DBF(sys.argv[1], encoding="cp437")])' "$facility/CTL/_GSET.DBF"; }

# ---- a fresh facility --------------------------------------------------------------
for arguments in "--show" "--show PROGPATH" "--show --json" "--areas" "--directories 1"; do
  expect 1 "" $arguments
  [[ $err == "rqcfg: no settings yet in $facility: CTL\\_GSET.DBF is missing"* ]] || fail "$arguments: $err"
done
[[ -z $(ls -A "$facility") ]] || fail "--show made $(ls -A "$facility")"

# ---- --set, good values ------------------------------------------------------------
expect 0 "" --set "PROGPATH=Prodé  Dir" ULOGPATH=c:/vazu/logs offlinedrv=e
expect 0 $'PROGPATH=PRODÉ  DIR\\\nULOGPATH=C:/VAZU/LOGS\\\nOFFLINEDRV=E\nREQDFILE=\nREQDNAME=\nREQPATH=' --show
[[ -d HELP && -f CTL/_VER.DBF ]] || fail "the first --set did not make the control files"
expect 0 'C:/VAZU/LOGS\' --show ulogpath
# Every value as the form stores it.
while IFS='|' read -r assignment name shown; do
  expect 0 "" --set "$assignment"
  expect 0 "$shown" --show "$name"
done <<'EOF'
ULOGPATH=  d:\logs  |ULOGPATH|D:\LOGS\
ULOGPATH=/srv/ÅrHus|ULOGPATH|/SRV/ÅRHUS\
ULOGPATH=|ULOGPATH|
ULOGPATH=pppppppppppppppppppppppppppppppppppppppppppp|ULOGPATH|PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP\
OFFLINEDRV=z|OFFLINEDRV|Z
OFFLINEDRV=|OFFLINEDRV|
OFFLINEDRV=D|OFFLINEDRV|D
EOF

# ---- --set, bad values: refused, named, nothing written ------------------------------------
before=$(sha256sum CTL/_GSET.DBF)
while IFS='|' read -r assignment complaint; do
  # Beside a good value of another setting, which is not written either.
  good=OFFLINEDRV=a
  [[ $assignment != OFFLINEDRV=* ]] || good=ULOGPATH=/x
  expect 2 "" --set "$good" "$assignment"
  [[ $err == "rqcfg: $complaint" ]] || fail "--set $assignment: $err"
  [[ $(sha256sum CTL/_GSET.DBF) == "$before" ]] || fail "--set $assignment changed the table"
done <<'EOF'
PROGPATH=ppppppppppppppppppppppppppppppppppppppppppppp|PROGPATH: A 45-character path must end in a backslash
ULOGPATH=pppppppppppppppppppppppppppppppppppppppppppppp\|ULOGPATH: a path has at most 45 characters
PROGPATH=/€|PROGPATH: the value holds a character that code page 437 has not
OFFLINEDRV=ab|OFFLINEDRV: the offline drive is one letter, A to Z
OFFLINEDRV=7|OFFLINEDRV: the offline drive is one letter, A to Z
REQDFILE=X|REQDFILE is taken from the product's directory: rqcfg --choose AREA DIRECTORY, as F2 on the form
REQDNAME=X|REQDNAME is taken from the product's directory: rqcfg --choose AREA DIRECTORY, as F2 on the form
REQPATH=X|REQPATH is taken from the product's directory: rqcfg --choose AREA DIRECTORY, as F2 on the form
COLOR=red|no setting named "COLOR"; the settings are PROGPATH, ULOGPATH, OFFLINEDRV, REQDFILE, REQDNAME and REQPATH
EOF
expect 2 "" --set $'PROGPATH=/\xff'
[[ $err == "rqcfg: PROGPATH: the value is not text of the locale's character set" ]] || fail "malformed UTF-8: $err"
[[ $(sha256sum CTL/_GSET.DBF) == "$before" ]] || fail "malformed UTF-8 changed the table"

# ---- the product, written by shapelib ------------------------------------------------------
product="$facility/Prodé  Dir"
mkdir -p "$product/ctl" "$product/areas"
: >"$product/koradmin.exe"
(
  cd "$product"
  dbfcreate ctl/_anames.dbf -s AREANAME 8 -n AREANUM 5 0 -s AREADESC 252
  dbfadd ctl/_anames.dbf UPLOADS 1 "New uploads"
  dbfadd ctl/_anames.dbf $'caf\x82' 2 $'Caf\x82 et th\x82'
  dbfadd ctl/_anames.dbf "MY AREA" 3 "Two words"
  for table in uploads café my; do
    dbfcreate "areas/$table.dbf" -n DIRNUM 5 0 -n FILES 6 0 -s DISKNAME 12 -s DIRPATH 45 \
      -s DIRDESC 45 -s FILENAME 12
  done
  dbfadd areas/café.dbf 1 5 DATA1 $'D:\\CAF\x90\\' $'Cr\x8ame br\x96l\x82e' CREME.LST
  dbfadd areas/café.dbf 2 5 "DISK  2" 'D:\MY  DIR\' "two  blanks" THE_LONG_NAME.LST
  dbfadd areas/café.dbf 3 5 NOFILE 'D:\X\' "no file name" ""
) >/dev/null

expect 0 $'1\tUPLOADS\tNew uploads\n2\tcafé\tCafé et thé\n3\tMY AREA\tTwo words' --areas
run --areas --json
[[ $status == 0 ]] || fail "--areas --json: $status $err"
/usr/bin/python3 - "$work/out" <<'EOF' || fail "--areas --json: $out"
import json, sys
areas = json.load(open(sys.argv[1], encoding="utf-8"))
assert areas == [{"number": 1, "name": "UPLOADS", "description": "New uploads"},
                 {"number": 2, "name": "café", "description": "Café et thé"},
                 {"number": 3, "name": "MY AREA", "description": "Two words"}], areas
EOF
listed=$'1\tDATA1\tD:\\CAFÉ\\\tCrème brûlée\tCREME.LST\n2\tDISK  2\tD:\\MY  DIR\\\ttwo  blanks\tTHE_LONG_NAM\n3\tNOFILE\tD:\\X\\\tno file name\t'
for area in 2 CAFÉ " café "; do
  expect 0 "$listed" --directories "$area"
done
expect 0 "" --directories "my area"
run --directories Café --json
/usr/bin/python3 - "$work/out" <<'EOF' || fail "--directories --json: $out"
import json, sys
directories = json.load(open(sys.argv[1], encoding="utf-8"))
assert [d["number"] for d in directories] == [1, 2, 3], directories
assert directories[0] == {"number": 1, "disk_name": "DATA1", "path": "D:\\CAFÉ\\",
                          "description": "Crème brûlée", "file_name": "CREME.LST"}, directories[0]
assert directories[1]["path"] == "D:\\MY  DIR\\" and directories[2]["file_name"] == "", directories
EOF
expect 0 '{"REQPATH": ""}' --show REQPATH --json

# ---- --choose ---------------------------------------------------------------------------------
expect 0 "" --choose CAFÉ 2
want="[{'PROGPATH': 'PRODÉ  DIR\\\\', 'ULOGPATH': 'PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP\\\\', 'OFFLINEDRV': 'D', 'REQDFILE': 'THE_LONG', 'REQDNAME': 'DISK  2', 'REQPATH': 'D:\\\\MY  DIR\\\\'}]"
[[ $(settings) == "$want" ]] || fail "dbfread after --choose: $(settings)"
before=$(sha256sum CTL/_GSET.DBF)
while IFS='|' read -r area number complaint; do
  expect 2 "" --choose "$area" "$number"
  [[ $err == "rqcfg: $complaint" ]] || fail "--choose $area $number: $err"
  [[ $(sha256sum CTL/_GSET.DBF) == "$before" ]] || fail "--choose $area $number changed the table"
done <<'EOF'
café|3|directory 3 of the area CAFÉ has no file name and cannot be chosen
café|4|the area CAFÉ has no directory 4 (it has 3)
games|1|the product has no area named "games"
9|1|the product has no area 9 (it has 3)
EOF
expect 0 "" --choose 2 1
run --show --json
/usr/bin/python3 - "$work/out" <<'EOF' || fail "--show --json: $out"
import json, sys
shown = json.load(open(sys.argv[1], encoding="utf-8"))
assert list(shown) == ["PROGPATH", "ULOGPATH", "OFFLINEDRV", "REQDFILE", "REQDNAME", "REQPATH"], shown
assert shown["REQDFILE"] == "CREME.LS" and shown["REQPATH"] == "D:\\CAFÉ\\" and shown["PROGPATH"] == "PRODÉ  DIR\\", shown
EOF

# A product table that is missing: its code, meaning and file.
mv "$product/areas/my.dbf" "$work/my.dbf"
expect 3 "" --directories 3
[[ $err == "rqcfg: error 2 (File not found): Failure to open $product/areas/MY.DBF [OpenDbf]" ]] || fail "a missing table: $err"
mv "$work/my.dbf" "$product/areas/my.dbf"

# ---- elsewhere, in the C locale, into an output that cannot be written ------------------------
cd "$work"
expect 0 'D:\CAFÉ\' --dir "$facility" --show REQPATH
LC_ALL=C expect 0 'D:\CAFÉ\' --dir="$facility" --show REQPATH
LC_ALL=C expect 0 "" --dir "$facility" --set "ULOGPATH=/srv/é"
expect 0 '/SRV/É\' --dir "$facility" --show ULOGPATH
set +e
env -u TERM "$rqcfg" --dir "$facility" --show >/dev/full 2>"$work/err"
status=$?
set -e
[[ $status == 1 && $(cat "$work/err") == "rqcfg: cannot write to standard output" ]] ||
  fail "--show into a full device: status $status, $(cat "$work/err")"
expect 1 "" --dir "$work/none" --show
echo "script_face: ok"
