# The command line beside the form in a real terminal: --show after a first
# run and after a form session that saved; while the form runs, --set and
# --choose are refused by the one-copy lock (status 4, the table untouched)
# and --show still reads; once the form is gone they write, python3-dbfread
# reads what they wrote, and the form shows it.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

facility="$WORK/facility"
product="$facility/bbs"
mkdir -p "$product/ctl" "$product/areas"
: >"$product/koradmin.exe"
(
  cd "$product"
  dbfcreate ctl/_anames.dbf -s AREANAME 8 -n AREANUM 5 0 -s AREADESC 252
  dbfadd ctl/_anames.dbf UPLOADS 1 "New uploads"
  dbfadd ctl/_anames.dbf UTILS 2 "Utilities"
  for area in uploads utils; do
    dbfcreate "areas/$area.dbf" -n DIRNUM 5 0 -n FILES 6 0 -s DISKNAME 12 -s DIRPATH 45 \
      -s DIRDESC 45 -s FILENAME 12
  done
  dbfadd areas/uploads.dbf 1 5 DATA1 'D:\UP\' "Uploads" UPLOADS.LST
  dbfadd areas/utils.dbf 1 10 DATA1 'D:\UTIL\DISK\' "Disk utilities" DISKUTIL.LST
  dbfadd areas/utils.dbf 2 20 DATA2 'E:\UTIL\COMM\' "Communication" COMMPROG.LST
) >/dev/null

# script ARG...: rqcfg without a terminal in the facility; sets status, out, err.
script() {
  set +e
  (cd "$facility" && env -u TERM "$RQCFG_BIN" "$@" </dev/null >"$WORK/out" 2>"$WORK/err")
  status=$?
  set -e
  out=$(cat "$WORK/out")
  err=$(cat "$WORK/err")
}
expect_shown() {
  script --show
  [[ $status == 0 && $out == "$1" ]] || fail "--show: status $status, '$out', standard error: $err"
}

# After the first run, and after a form session that chose and saved.
first_run "$facility"
expect_shown $'PROGPATH=\nULOGPATH=C:\\VAZU\\\nOFFLINEDRV=\nREQDFILE=\nREQDNAME=\nREQPATH='
run_in_pane xterm-256color "$facility" "$RQCFG_BIN"
wait_for_text " Configuration "
T send-keys bbs Enter
T send-keys F2
wait_for_text "UPLOADS"
T send-keys Enter
wait_for_text "  1 - UPLOADS"
T send-keys Enter
wait_for_text "Request Disk Name: DATA1"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys y
wait_for_text "[exit 0]"
expect_shown $'PROGPATH=BBS\\\nULOGPATH=C:\\VAZU\\\nOFFLINEDRV=\nREQDFILE=UPLOADS.\nREQDNAME=DATA1\nREQPATH=D:\\UP\\'

# While the form runs: refused by the lock, the table untouched; --show reads.
run_in_pane xterm-256color "$facility" "$RQCFG_BIN"
wait_for_text " Configuration "
before=$(sha256sum "$facility/CTL/_GSET.DBF")
for arguments in "--set OFFLINEDRV=q" "--choose UTILS 2"; do
  script $arguments
  [[ $status == 4 && $err == "rqcfg: another rqcfg is already running in this directory" ]] ||
    fail "$arguments beside the form: status $status, standard error: $err"
done
[[ $(sha256sum "$facility/CTL/_GSET.DBF") == "$before" ]] || fail "a refused --set changed the table"
script --show OFFLINEDRV --json
[[ $status == 0 && $out == '{"OFFLINEDRV": ""}' ]] || fail "--show beside the form: $status $out $err"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"

# The form gone: written, read back by dbfread, shown by the form.
script --set ULOGPATH=/srv/logs OFFLINEDRV=q
[[ $status == 0 && -z $out$err ]] || fail "--set: status $status, $out $err"
script --choose utils 2
[[ $status == 0 && -z $out$err ]] || fail "--choose: status $status, $out $err"
got=$(/usr/bin/python3 -c 'import dbfread, sys; print([dict(r) for r in dbfread.DBF(sys.argv[1])])' "$facility/CTL/_GSET.DBF")
want="[{'PROGPATH': 'BBS\\\\', 'ULOGPATH': '/SRV/LOGS\\\\', 'OFFLINEDRV': 'Q', 'REQDFILE': 'COMMPROG', 'REQDNAME': 'DATA2', 'REQPATH': 'E:\\\\UTIL\\\\COMM\\\\'}]"
[[ $got == "$want" ]] || fail "dbfread: $got"
run_in_pane xterm-256color "$facility" "$RQCFG_BIN"
wait_for_text " Configuration "
for text in 'Path to KORADMIN.EXE: BBS\' 'Path to USERLOG.BBS: /SRV/LOGS\' "Offline Drive: Q" \
            "Request Disk Name: DATA2" 'Request Path: E:\UTIL\COMM\'; do
  screen_has "$text" || fail "the form does not show '$text'"
done
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
expect_terminal_restored
echo "script_lock: ok"
