# exit() called deep inside the program still runs the end-of-program steps
# once and leaves the terminal in its ordinary modes.
source "$TEST_SRC/e2e/tmux_helpers.bash"

run_in_pane tmux-256color "$WORK" "$TOOLS_DIR/exitprobe $WORK/mark"
wait_for_text "exitprobe ready"
T send-keys x
wait_for_text "[exit 3]"
[[ $(cat "$WORK/mark") == "step ran" ]] || fail "the end-of-program step ran $(wc -l <"$WORK/mark") times"
expect_terminal_restored
echo "exit_anywhere: ok"
