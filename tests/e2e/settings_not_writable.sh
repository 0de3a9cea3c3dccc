# YES when the settings cannot be written. A settings table that may only be
# read: a box says so at YES and the form comes back with the edits and the
# choice; once the permissions are put right from outside, YES saves them.
# A facility directory removed while the form is up: a box says the table is
# no longer there, nothing is made elsewhere, and NO ends the run as usual.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

dir="$WORK/facility"
mkdir -p "$dir/PRODUCT"
(cd "$dir/PRODUCT" && "$TOOLS_DIR/make_demo")
trap 'end_started; chmod -R u+w "$WORK" 2>/dev/null' EXIT
settings_field() { dd if="$dir/CTL/_GSET.DBF" bs=1 skip=$((225 + 1 + $1)) count="$2" 2>/dev/null; }

# The first run makes the tables; NO leaves them as made.
first_run "$dir"

chmod a-w "$dir/CTL/_GSET.DBF"
before=$(md5sum <"$dir/CTL/_GSET.DBF")
run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
T send-keys product Enter
choose_demo_directory
T send-keys Escape
wait_for_text "Save new information?"
T send-keys y
wait_for_text "CTL\_GSET.DBF may only be read."
screen_has "The settings cannot be written:" || fail "the box does not say what cannot be done"
screen_has "╡ ERROR ╞" || fail "no ERROR box"
T send-keys Enter
wait_until "the box to close" sh -c "! tmux -L '$SOCKET' capture-pane -p | grep -qF 'may only be read'"
[[ $(row_text 12) == *"Path to KORADMIN.EXE: PRODUCT\\ "* ]] || fail "row 12 is '$(row_text 12)'"
[[ $(row_text 16) == *'D:\FILES\UTILS\COMM\'* ]] || fail "the choice is gone: '$(row_text 16)'"
screen_has " F2=Choose Request Directory" || fail "the F2 hint is not back"
[[ $(md5sum <"$dir/CTL/_GSET.DBF") == "$before" ]] || fail "the read-only table changed"

# Put right from outside; the same session saves.
chmod u+w "$dir/CTL/_GSET.DBF"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys y
wait_for_text "[exit 0]"
expect_terminal_restored
[[ $(settings_field 0 9) == 'PRODUCT\ ' ]] || fail "PROGPATH is '$(settings_field 0 45)'"
[[ $(settings_field 91 8) == COMMPROG ]] || fail "REQDFILE is '$(settings_field 91 8)'"

# The facility directory removed while the form waits.
gone="$WORK/gone facility"
mkdir -p "$gone"
run_in_pane tmux-256color "$gone" "$RQCFG_BIN"
wait_for_text " Configuration "
T send-keys abc
rm -rf "$gone"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys y
wait_for_text "CTL\_GSET.DBF is no longer there."
T send-keys Enter
wait_until "the box to close" sh -c "! tmux -L '$SOCKET' capture-pane -p | grep -qF 'no longer there'"
[[ $(row_text 12) == *"Path to KORADMIN.EXE: ABC"* ]] || fail "the edit is gone: '$(row_text 12)'"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
[[ ! -e /CTL && ! -e /HELP ]] || fail "something was made under /"
expect_terminal_restored
echo "settings_not_writable: ok"
