# The fatal-error screen stays on the terminal after the program ended:
# rows 1 to 6 with the report, the rest of the last picture below, and the
# shell's next line on row 7 over that picture. The bell it writes is silent.
source "$TEST_SRC/e2e/tmux_helpers.bash"

for term in tmux-256color screen xterm-256color; do
  run_in_pane "$term" "$WORK" "$TOOLS_DIR/fatalprobe"
  wait_for_text "fatalprobe ready"
  rm -f "$WORK/output"
  T pipe-pane -O "cat >'$WORK/output'"
  T send-keys Enter
  wait_for_text "[exit 228]"
  wait_until "the end in the output" grep -qF "[exit 228]" "$WORK/output"
  T pipe-pane
  ! grep -q $'\a' "$WORK/output" || fail "$term: the bell rang"
  expect_fatal_screen "Error # 228 (Unbalanced Push/Pop operation )" "Empty Colors Stack [PopColors]"
  [[ $(row_text 7) == "[exit 228]"* ]] || fail "$term: the shell's line is not on row 7"
  # Yellow on black: bright brown from 16 colours, or bold brown from 8.
  [[ $(row_sgr 2) =~ ^$'\e'\[(93|1\;33|33\;1)m ]] || [[ $(row_sgr 2) =~ ^$'\e'\[1m$'\e'\[33m ]] ||
    fail "$term: row 2 is not yellow: $(row_sgr 2 | cat -v)"
  [[ $(row_text 8) == "$(printf '░%.0s' {1..80})" ]] || fail "$term: row 8 lost the last picture"
  # The cursor was on the last row: nothing below the report moved up.
  [[ $(row_text 25) == "fatalprobe ready"* ]] || fail "$term: row 25 is '$(row_text 25)'"
  expect_terminal_restored
done
echo "fatal_screen: ok"
