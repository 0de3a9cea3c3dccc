# Names with accented letters in another case. The product directory is
# prodé on disk and PRODÉ\ in the settings (the form upper-cases it, code
# page 437 0x90); its area table names the areas café and ÄRGER in code
# page 437 bytes, and their directory tables are on disk as AREAS/café.dbf
# in UTF-8, then as AREAS/caf<0x82>.dbf in code page 437 bytes, then as
# areas/ärger.dbf. Each time the path is taken, the area list leads to the
# area's directory list, and the directory chosen is saved.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"
dbftool="$TOOLS_DIR/dbftool"

dir="$WORK/facility"
product="$dir/prod"$'\xC3\xA9'
mkdir -p "$dir"

# make_product AREAS_DIR CAFE_TABLE ARGER_TABLE TAG: the product afresh, its
# directory tables under those names; TAG marks the file names they list.
make_product() {
  local areas=$1 cafe=$2 arger=$3 tag=$4
  rm -rf "$product"
  mkdir -p "$product/CTL" "$product/$areas"
  : >"$product/KORADMIN.EXE"
  (
    cd "$product"
    "$dbftool" create CTL/_ANAMES.DBF AREANAME:C:8 AREANUM:N:5 AREADESC:C:252
    "$dbftool" append CTL/_ANAMES.DBF $'caf\x82' 1 "Coffee"
    "$dbftool" append CTL/_ANAMES.DBF $'\x8ERGER' 2 "Trouble"
    for t in CAFE ARGER; do
      "$dbftool" create "$t.DBF" DIRNUM:N:5 FILES:N:6 DISKNAME:C:12 DIRPATH:C:45 DIRDESC:C:45 FILENAME:C:12
      "$dbftool" append "$t.DBF" 1 10 DATA1 "D:\\FILES\\$t\\" "Programs of $t" "$t$tag.LST"
    done
    mv CAFE.DBF "$areas/$cafe"
    mv ARGER.DBF "$areas/$arger"
  )
}

# Field bytes of record 1 of the settings table (offsets in the record).
settings_field() { dd if="$dir/CTL/_GSET.DBF" bs=1 skip=$((225 + 1 + $1)) count="$2" 2>/dev/null; }

# choose DOWNS TEXT: F2, the area DOWNS rows below the first, its first
# directory (whose path is TEXT), then the save.
choose() {
  local downs=$1 text=$2
  T send-keys F2
  wait_for_text " Area List "
  wait_for_text $'CAF\xC3\x89'
  for ((i = 0; i < downs; i++)); do T send-keys Down; done
  T send-keys Enter
  wait_for_text " File Directories "
  T send-keys Enter
  wait_for_text "$text"
  T send-keys Escape
  wait_for_text "Save new information?"
  T send-keys y
  wait_for_text "[exit 0]"
  expect_terminal_restored
}

# 1: the tables in UTF-8, the path typed into the form.
make_product AREAS "caf"$'\xC3\xA9'".dbf" $'\xC3\xA4'"rger.dbf" 8
run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
T send-keys -l "prod"$'\xC3\xA9'
T send-keys Enter
choose 0 'D:\FILES\CAFE\'
[[ $(settings_field 0 7 | od -An -tx1 | tr -d ' \n') == 50524f44905c20 ]] ||
  fail "PROGPATH is '$(settings_field 0 45 | od -An -c)'"
[[ $(settings_field 91 8) == CAFE8.LS ]] || fail "REQDFILE is '$(settings_field 91 8)'"
[[ $(settings_field 111 16) == 'D:\FILES\CAFE\  ' ]] || fail "REQPATH is '$(settings_field 111 45)'"

# 2: the café table named in code page 437 bytes, the path as stored.
make_product AREAS $'caf\x82.dbf' $'\x84rger.dbf' 4
run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
choose 0 'D:\FILES\CAFE\'
[[ $(settings_field 91 8) == CAFE4.LS ]] || fail "REQDFILE is '$(settings_field 91 8)'"

# 3: ÄRGER in areas/ärger.dbf.
make_product areas "caf"$'\xC3\xA9'".dbf" $'\xC3\xA4'"rger.dbf" 3
run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
choose 1 'D:\FILES\ARGER\'
[[ $(settings_field 91 8) == ARGER3.L ]] || fail "REQDFILE is '$(settings_field 91 8)'"
[[ $(settings_field 111 17) == 'D:\FILES\ARGER\  ' ]] || fail "REQPATH is '$(settings_field 111 45)'"
echo "accented_names: ok"
