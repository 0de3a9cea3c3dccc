# A half-installed product: its area table lists UPLOADS, whose directory
# table is missing. Choosing UPLOADS shows the " ERROR " box with the
# error's code and meaning and the missing file's name; OK brings the form
# back with the operator's edits; the save prompt then works as ever: YES
# asks for a request directory again, and UTILS, whose table is there, is
# saved with the edits.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

dir="$WORK/facility"
mkdir -p "$dir/PRODUCT"
(cd "$dir/PRODUCT" && "$TOOLS_DIR/make_demo")
rm "$dir/PRODUCT/AREAS/UPLOADS.DBF"

settings_field() { dd if="$dir/CTL/_GSET.DBF" bs=1 skip=$((225 + 1 + $1)) count="$2" 2>/dev/null; }

run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
T send-keys product Enter
T send-keys userlog Enter
wait_for_text 'USERLOG\'
T send-keys F2
wait_for_text " Area List "
T send-keys Enter
wait_for_text " ERROR "
wait_for_text "Error #   2 (File not found)"
# The full path is wider than the box: it is broken after a separator.
wait_for_text "UPLOADS.DBF [OpenDbf]"
# Its lines joined, without blanks: the message whole, the path included.
box=$(T capture-pane -p | sed -n 's/^.*║\(.*\)║.*$/\1/p' | tr -d '\n ')
message="Failure to open $dir/PRODUCT/AREAS/UPLOADS.DBF [OpenDbf]"
[[ $box == *"${message// /}"* ]] || fail "the box does not name the file: $box"
T send-keys Enter
wait_until "the box to close" eval '! screen_has " ERROR "'
screen_has "F2=Choose Request Directory" || fail "the F2 hint is not back"
screen_has 'PRODUCT\' || fail "the product path typed is gone"
screen_has 'USERLOG\' || fail "the user log path typed is gone"

# The form goes on: Esc, YES, and the chooser once more for a directory.
T send-keys Escape
wait_for_text "Save new information?"
T send-keys y
wait_for_text " Area List "
T send-keys Down Enter
wait_for_text " File Directories "
T send-keys Enter
wait_for_text "[exit 0]"
expect_terminal_restored

[[ $(settings_field 0 9) == 'PRODUCT\ ' ]] || fail "PROGPATH is '$(settings_field 0 45)'"
[[ $(settings_field 45 9) == 'USERLOG\ ' ]] || fail "ULOGPATH is '$(settings_field 45 45)'"
[[ $(settings_field 91 8) == DISKUTIL ]] || fail "REQDFILE is '$(settings_field 91 8)'"
[[ $(settings_field 111 22) == 'D:\FILES\UTILS\DISK\  ' ]] || fail "REQPATH is '$(settings_field 111 45)'"
echo "broken_product: ok"
