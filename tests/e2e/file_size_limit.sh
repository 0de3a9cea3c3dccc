# rqcfg started under a file-size limit (prlimit --fsize) that its writes
# run into: each ends on the fatal-error screen with error 101, the disk
# full, and the terminal restored, never killed by the limit's signal. A
# first run leaves no control table that a later start refuses; a failed
# save keeps the settings table's bytes; a help file that cannot be moved
# into HELP\ stays where it was, with no part of it in HELP\.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

# The report of a full disk at the top of the screen with the message, in
# rows of 80, the program ended with its status and the terminal in its
# ordinary modes.
expect_disk_full() {
  local what=$1 message=$2 rows=() piece
  wait_for_text "[exit "
  screen_has "[exit 101]" || fail "$what: not status 101"
  while [[ -n $message ]]; do
    piece=${message:0:80}
    rows+=("${piece%"${piece##*[! ]}"}")
    message=${message:80}
  done
  expect_fatal_screen "Error # 101 (Disk write error (probable cause: Disk Full).)" "${rows[@]}"
  expect_terminal_restored
}

# A normal start in dir shows the form, with the settings' default in it,
# and ends with NO.
expect_normal_start() {
  local dir=$1 what=$2
  run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
  wait_for_text " Configuration "
  wait_for_text "F2=Choose Request Directory"
  screen_has 'Path to USERLOG.BBS: C:\VAZU\' || fail "$what: the later start has no default settings"
  T send-keys Escape
  wait_for_text "Save new information?"
  T send-keys n
  wait_for_text "[exit "
  screen_has "[exit 0]" || fail "$what: the later start did not end with 0"
}

# A first run in an empty facility directory: the tables cannot be written.
for limit in 100 0; do
  dir="$WORK/first-$limit"
  mkdir -p "$dir"
  run_in_pane tmux-256color "$dir" "prlimit --fsize=$limit $RQCFG_BIN"
  # The first table created is the one the limit stops.
  if ((limit == 0)); then table='CTL\_VER.DBF'; else table='CTL\_GSET.DBF'; fi
  expect_disk_full "first run, limit $limit" "Error writing $table. [CreateDbf]"
  [[ ! -e "$dir/CTL/_GSET.DBF" ]] || fail "limit $limit: a settings table of $(stat -c %s "$dir/CTL/_GSET.DBF") bytes left"
  expect_normal_start "$dir" "first run, limit $limit"
done

# The save (YES) under a limit below the table's end: the header's size,
# inside the record, and nothing at all may be written.
template="$WORK/template"
mkdir -p "$template"
(cd "$template" && "$TOOLS_DIR/make_demo")
first_run "$template"
for limit in 300 100 0; do
  dir="$WORK/save-$limit"
  rm -rf "$dir"
  cp -r "$template" "$dir"
  run_in_pane tmux-256color "$dir" "prlimit --fsize=$limit $RQCFG_BIN"
  wait_for_text " Configuration "
  T send-keys F2
  wait_for_text " Area List "
  T send-keys Enter
  wait_for_text "File Directories"
  T send-keys Enter
  wait_for_text "Request Disk Name: DATA1"
  T send-keys Escape
  wait_for_text "Save new information?"
  T send-keys y
  # With no byte allowed the write fails only when the table is closed.
  if ((limit == 0)); then step="CloseDbf($dir/CTL/_GSET.DBF)"; else step=Replace/Append/PutDbfRecord; fi
  expect_disk_full "save, limit $limit" "File:  $dir/CTL/_GSET.DBF [$step]"
  cmp -s "$template/CTL/_GSET.DBF" "$dir/CTL/_GSET.DBF" ||
    fail "save, limit $limit: the settings table changed: $(cmp -l "$template/CTL/_GSET.DBF" "$dir/CTL/_GSET.DBF" | head -5)"
done

# A loose help file bigger than the limit: the copy into HELP\ fails, the
# file itself stays, HELP\ holds no part of it, and a later start moves it.
dir="$WORK/help"
rm -rf "$dir"
cp -r "$template" "$dir"
head -c 5000 /dev/urandom >"$WORK/help.bytes"
cp "$WORK/help.bytes" "$dir/RQC.HLP"
run_in_pane tmux-256color "$dir" "prlimit --fsize=100 $RQCFG_BIN"
expect_disk_full "help file" 'Error writing HELP\RQC.HLP [CopyFile(RQC.HLP,HELP\RQC.HLP)]'
cmp -s "$WORK/help.bytes" "$dir/RQC.HLP" || fail "help file: RQC.HLP changed or went"
[[ ! -e "$dir/HELP/RQC.HLP" ]] || fail "help file: $(stat -c %s "$dir/HELP/RQC.HLP") bytes left in HELP"
expect_normal_start "$dir" "help file"
cmp -s "$WORK/help.bytes" "$dir/HELP/RQC.HLP" || fail "help file: not moved by the later start"
[[ ! -e "$dir/RQC.HLP" ]] || fail "help file: still there after the later start"
echo "file_size_limit: ok"
