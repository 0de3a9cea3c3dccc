# rqcfg ended by a termination signal while the form or a list waits leaves
# its last picture whole on the terminal and the cursor at the start of a
# fresh line below it: the shell's next line ("[exit N]" here) stands on a
# line of its own under the picture's last row, not inside a field, and no
# row of the picture is written over. In a pane taller than the picture
# nothing moves up; in one of its height the picture moves up one row.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

# A facility directory after its first run, with the demo product in it.
template="$WORK/template"
mkdir -p "$template"
(cd "$template" && "$TOOLS_DIR/make_demo")
first_run "$template"

rqcfg_pid() { pgrep -s "$(pane_format '#{pane_pid}')" -x rqcfg; }

# The program started once its terminal has the size asked for, so that it
# draws for that size from the start.
printf '%s\n' 'until [ "$(stty size)" = "$1 80" ]; do sleep 0.02; done' "exec \"$RQCFG_BIN\"" \
  >"$WORK/sized.sh"

# The row (from 1) that shows the shell's "[exit" line; 0 when none does.
exit_row() {
  local row
  for ((row = 1; row <= $1; ++row)); do
    [[ $(row_text "$row") == *"[exit "* ]] && { echo "$row"; return; }
  done
  echo 0
}

# signal:status:wait:pane rows
cases=(TERM:143:form:25 INT:130:form:25 HUP:129:form:25 QUIT:131:form:25
  TERM:143:list:25 QUIT:131:list:25 INT:130:form:30 HUP:129:list:30)
for c in "${cases[@]}"; do
  IFS=: read -r sig status wait rows <<<"$c"
  what="SIG$sig in the $wait, $rows rows"
  rm -rf "$WORK/run"
  cp -r "$template" "$WORK/run"
  run_in_pane tmux-256color "$WORK/run" "sh $WORK/sized.sh $rows"
  ((rows == 25)) || T resize-window -x 80 -y "$rows"
  wait_for_text " Configuration "
  wait_for_text "F2=Choose Request Directory"
  if [[ $wait == list ]]; then
    T send-keys F2
    wait_for_text " Area List "
    wait_for_text "UPLOADS"
  fi
  # The picture as the program shows it: 25 rows at the top of the pane.
  picture=()
  for row in {1..25}; do picture+=("$(row_text "$row")"); done
  kill -"$sig" "$(rqcfg_pid)"
  wait_for_text "[exit "
  expect_terminal_restored
  at=$(exit_row "$rows")
  [[ $(row_text "$at") == "[exit $status]" ]] ||
    fail "$what: the shell's line is '$(row_text "$at")', not a line of its own"
  # The shell's line goes right below the picture; the rows above it are
  # the picture's last ones, unchanged.
  shift_up=$((26 - at))
  ((shift_up >= 0)) || fail "$what: the shell's line is on row $at, below a gap"
  ((rows > 25)) && ((shift_up != 0)) && fail "$what: the picture moved up $shift_up rows in a taller pane"
  for ((row = 1; row < at; ++row)); do
    want=${picture[$((row + shift_up - 1))]}
    [[ $(row_text "$row") == "$want" ]] ||
      fail "$what: row $row is '$(row_text "$row")', expected '$want'"
  done
done
echo "signal_leaves_cursor_below: ok"
