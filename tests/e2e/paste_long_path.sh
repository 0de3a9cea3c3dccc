# A path pasted into field 1 that is longer than the field: the field fills
# with its first 45 characters, upper-cased, and the path check refuses
# them (no backslash fits) with its reason on the message line; the rest of
# the paste is thrown away instead of overwriting the field's beginning. A
# key takes the message away, and Esc, NO ends the run with status 0.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

path='c:\korval\requests\very\long\directoryorval\somex\x'  # 51 characters, the 45th no backslash
((${#path} == 51)) || fail "the pasted path is ${#path} characters"
[[ ${path:44:1} != '\' ]] || fail "the 45th character is a backslash"
first45=$(printf '%s' "${path:0:45}" | tr '[:lower:]' '[:upper:]')
reason="A 45-character path must end in a backslash   Press any key..."
message_gone() { ! screen_has "Press any key..."; }
cursor_at() { [[ $(pane_format '#{cursor_x},#{cursor_y}') == "$1" ]]; }

dir="$WORK/facility"
mkdir -p "$dir"
run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
wait_for_text "F2=Choose Request Directory"
T send-keys -l "$path"
wait_for_text "$reason"
row12=$(row_text 12)
[[ $row12 == *"Path to KORADMIN.EXE: $first45"* ]] || fail "row 12 is '$row12', not the first 45 characters"
[[ $(row_text 1) == *"$reason" ]] || fail "the reason is not on row 1: '$(row_text 1)'"

T send-keys x  # any key takes the message away; it is not typed into the field
wait_until "the message to go" message_gone
wait_until "the cursor on the field's first column (column 28, row 12)" cursor_at 27,11
[[ $(row_text 12) == *"Path to KORADMIN.EXE: $first45"* ]] || fail "the dismissing key changed the field: '$(row_text 12)'"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
expect_terminal_restored
echo "paste_long_path: ok"
