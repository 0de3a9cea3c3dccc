# A termination signal that comes while the program never waits for input
# still ends it with 128 + the signal: at the next screen update, or at the
# latest on its way out, whether that is Exit or exit(). The end-of-program
# steps run once and the terminal is restored.
source "$TEST_SRC/e2e/tmux_helpers.bash"

for mode in exit pause return; do
  rm -f "$WORK/mark"
  run_in_pane tmux-256color "$WORK" "$TOOLS_DIR/signalprobe $mode $WORK/mark"
  wait_for_text "[exit "
  screen_has "[exit 130]" || fail "$mode: the status is not 130"
  ! screen_has "went on" || fail "$mode: the program went on after the screen update"
  [[ $(cat "$WORK/mark") == "step ran" ]] || fail "$mode: the end-of-program step ran $(wc -l <"$WORK/mark") times"
  expect_terminal_restored
done
echo "signal_before_wait: ok"
