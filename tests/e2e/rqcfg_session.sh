# Whole runs of rqcfg in a real terminal: a first run in an empty directory
# through to NO, and a run against a product whose tables shapelib wrote,
# choosing an area and a directory with the keyboard and saving with YES.
# python3-dbfread then reads what was saved. Status 0 both times and the
# terminal back in its ordinary modes.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

# First run: the control tables made, nothing else written after NO.
first="$WORK/first"
mkdir -p "$first"
run_in_pane tmux-256color "$first" "$RQCFG_BIN"
wait_for_text " Configuration "
wait_for_text "F2=Choose Request Directory"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
expect_terminal_restored
[[ -d "$first/HELP" && -f "$first/CTL/_VER.DBF" && -f "$first/CTL/_GSET.DBF" ]] ||
  fail "the first run did not make its files"
got=$(/usr/bin/python3 -c 'import dbfread; print([dict(r) for r in dbfread.DBF("'"$first"'/CTL/_GSET.DBF")])')
[[ $got == "[{'PROGPATH': '', 'ULOGPATH': 'C:\\\\VAZU\\\\', 'OFFLINEDRV': '', 'REQDFILE': '', 'REQDNAME': '', 'REQPATH': ''}]" ]] ||
  fail "first run's settings: $got"

# A product under the facility, its tables written by shapelib in lower case.
facility="$WORK/facility"
product="$facility/bbs"
mkdir -p "$product/ctl" "$product/areas"
: >"$product/koradmin.exe"
(
  cd "$product"
  dbfcreate ctl/_anames.dbf -s AREANAME 8 -n AREANUM 5 0 -s AREADESC 252
  dbfadd ctl/_anames.dbf UPLOADS 1 "New uploads"
  dbfadd ctl/_anames.dbf UTILS 2 "Utilities"
  dbfadd ctl/_anames.dbf GAMES 3 "Games"
  for area in uploads utils games; do
    dbfcreate "areas/$area.dbf" -n DIRNUM 5 0 -n FILES 6 0 -s DISKNAME 12 -s DIRPATH 45 \
      -s DIRDESC 45 -s FILENAME 12
  done
  dbfadd areas/uploads.dbf 1 5 DATA1 'D:\UP\' "Uploads" UPLOADS.LST
  dbfadd areas/utils.dbf 1 10 DATA1 'D:\UTIL\DISK\' "Disk utilities" DISKUTIL.LST
  dbfadd areas/utils.dbf 2 20 DATA2 'E:\UTIL\COMM\' "Communication" COMMPROG.LST
  dbfadd areas/utils.dbf 3 30 DATA3 'F:\UTIL\ARC\' "Archivers" ARCHIVER.LST
) >/dev/null
run_in_pane xterm-256color "$facility" "$RQCFG_BIN"
wait_for_text " Configuration "
T send-keys bbs Enter
T send-keys F2
wait_for_text "Area List"
wait_for_text "UPLOADS"
# Keys typed ahead are taken in order, one after the other, however fast
# they come.
T send-keys u Enter    # the next area starting with U: UTILS
wait_for_text "File Directories"
wait_for_text "  3 - ARCHIVERS"
T send-keys Down End Up Enter   # the second directory
wait_for_text "Request Disk Name: DATA2"
wait_for_text "Request Path: E:\\UTIL\\COMM\\"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys y
wait_for_text "[exit 0]"
expect_terminal_restored
got=$(/usr/bin/python3 -c 'import dbfread; print([dict(r) for r in dbfread.DBF("'"$facility"'/CTL/_GSET.DBF")])')
want="[{'PROGPATH': 'BBS\\\\', 'ULOGPATH': 'C:\\\\VAZU\\\\', 'OFFLINEDRV': '', 'REQDFILE': 'COMMPROG', 'REQDNAME': 'DATA2', 'REQPATH': 'E:\\\\UTIL\\\\COMM\\\\'}]"
[[ $got == "$want" ]] || fail "saved settings: $got"
# The product's tables were only read.
[[ $(dbfdump "$product/areas/utils.dbf" | wc -l) == 4 ]] || fail "the product's table changed"
echo "rqcfg_session: ok"
