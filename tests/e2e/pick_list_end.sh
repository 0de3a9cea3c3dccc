# End over the longest pick list in a real terminal: the 32 767 rows scroll
# through the cell array only, and the terminal receives the final picture
# once, not one scroll per row.
source "$TEST_SRC/e2e/tmux_helpers.bash"

run_in_pane tmux-256color "$WORK" "$TOOLS_DIR/pickprobe"
wait_for_text "Row 20"
T pipe-pane -O "cat >'$WORK/output'"
T send-keys End
wait_for_text "Row 32767"
wait_until "the last row in the output" grep -qF "Row 32767" "$WORK/output"
T pipe-pane
size=$(wc -c <"$WORK/output")
# One picture of the window is a couple of kilobytes; a scroll per row
# would be hundreds.
((size < 16000)) || fail "End sent $size bytes to the terminal"
[[ $(row_text 22) == *"Row 32767"* ]] || fail "the last line shows '$(row_text 22)'"
[[ $(row_text 3) == *"Row 32748"* ]] || fail "the first line shows '$(row_text 3)'"
T send-keys Enter
wait_for_text "result 32767 last 32767"
T send-keys q
wait_for_text "[exit 0]"
expect_terminal_restored
echo "pick_list_end: ok (End sent $size bytes)"
