# rqcfg's arguments in a real terminal: the answer is printed below the
# shell's earlier output, which stays where it was (the screen is neither
# taken over nor cleared), the status is the one of the argument, the
# terminal keeps its modes and the directory stays empty.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

dir="$WORK/facility"
mkdir -p "$dir"
# arguments, status, the answer's first line
cases=(
  "--version|0|rqcfg "
  "--help|0|Usage: rqcfg"
  "--no-such-option|2|rqcfg: unexpected argument \"--no-such-option\""
)
for case in "${cases[@]}"; do
  IFS='|' read -r arguments status first <<<"$case"
  run_in_pane xterm-256color "$dir" "echo earlier output; $RQCFG_BIN $arguments"
  wait_for_text "[exit "
  [[ $(row_text 1) == "earlier output" ]] || fail "$arguments: row 1 is '$(row_text 1)'"
  [[ $(row_text 2) == "$first"* ]] || fail "$arguments: row 2 is '$(row_text 2)'"
  screen_has "[exit $status]" || fail "$arguments: the status is not $status"
  expect_terminal_restored
  [[ -z $(ls -A "$dir") ]] || fail "$arguments: made $(ls -A "$dir")"
done
echo "arguments_in_terminal: ok"
