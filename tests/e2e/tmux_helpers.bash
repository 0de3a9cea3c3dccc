# Shared by the end-to-end scripts: a private tmux server with one 80x25
# pane running a program under a chosen TERM, and polling helpers that wait
# for text against a deadline. Source it; it sets SOCKET, WORK and a trap
# that kills the server and removes the servers' sockets.
set -euo pipefail

: "${TEST_TMP:?}" "${TOOLS_DIR:?}"
export LC_ALL=C.UTF-8
# tmux leaves a server's socket behind when the server ends; each script's
# servers keep theirs in a directory of its own, removed on the way out.
TMUX_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/rqcfg-e2e.XXXXXX")
export TMUX_TMPDIR
SOCKET_BASE="$(basename "$0" .sh)-$$"
SOCKET="$SOCKET_BASE-0"
RUNS=0
PANE_TERM=""
WORK="$TEST_TMP/$(basename "$0" .sh)-$$"
# Every pane's first process leads a session of its own; on the way out,
# however the script ends, the server goes and so does every process left
# in those sessions (a program whose terminal went away may still be on its
# way out, and a wrapper shell that ignores the hang-up outlives it).
PANE_SESSIONS=()
remember_pane() {
  local sid
  sid=$(tmux -L "${1:-$SOCKET}" display-message -p '#{pane_pid}' 2>/dev/null) && PANE_SESSIONS+=("$sid")
  return 0
}
end_started() {
  tmux -L "$SOCKET" kill-server 2>/dev/null || true
  local sid
  for sid in "${PANE_SESSIONS[@]}"; do pkill -KILL -s "$sid" 2>/dev/null || true; done
  rm -rf "$TMUX_TMPDIR"
}
trap end_started EXIT
rm -rf "$WORK"
mkdir -p "$WORK"
printf '%s\n' 'set -g status off' 'set -sg escape-time 10' 'set -g remain-on-exit off' \
  'set -g history-limit 0' >"$WORK/tmux.conf"

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  tmux -L "$SOCKET" capture-pane -p >&2 2>/dev/null || true
  exit 1
}

T() { tmux -L "$SOCKET" "$@"; }

# run_in_pane TERM DIR COMMAND: starts the server with COMMAND in DIR; after it
# ends the pane shows "[exit N]" and the terminal's modes go to $WORK/stty.
# PANE_TERM keeps the TERM, for the failures to name.
run_in_pane() {
  local term=$1 dir=$2 command=$3
  # Each run gets a server of its own: a killed server may still hold its
  # socket for a moment, and a client that reaches it then sees it die.
  T kill-server 2>/dev/null || true
  RUNS=$((RUNS + 1))
  SOCKET="$SOCKET_BASE-$RUNS"
  rm -f "$WORK/stty"
  PANE_TERM=$term
  T -f "$WORK/tmux.conf" new-session -d -x 80 -y 25 -c "$dir" \
    "env TERM=$term LC_ALL=C.UTF-8 sh -c '$command; echo \"[exit \$?]\"; stty -a >\"$WORK/stty\"; exec sleep 86400'"
  remember_pane
}

# Polls until the condition command succeeds; fails after 10 seconds.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + 10))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.02
  done
}

screen_has() { T capture-pane -p | grep -qF -- "$1"; }
wait_for_text() { wait_until "\"$1\" on the screen" screen_has "$1"; }
file_has_lines() { [[ -f $1 ]] && (($(wc -l <"$1") >= $2)); }
wait_for_lines() { wait_until "$2 lines in $1" file_has_lines "$1" "$2"; }

# Row (from 1) of the pane as text, and with its attributes as SGR sequences.
row_text() { T capture-pane -p -S $(($1 - 1)) -E $(($1 - 1)); }
row_sgr() { T capture-pane -p -e -S $(($1 - 1)) -E $(($1 - 1)); }
pane_format() { T display-message -p "$1"; }

# expect_fatal_screen REPORT-ROW…: the fatal-error screen's report on the
# top rows: a blank row, "Program halted.", the given rows (the code with
# its meaning, then the message), a row of 80 minus signs and a blank row.
expect_fatal_screen() {
  local dashes i got
  dashes=$(printf '%080d' 0 | tr 0 -)
  local expected=("" "Program halted." "$@" "$dashes" "")
  for i in "${!expected[@]}"; do
    got=$(row_text $((i + 1)))
    [[ $got == "${expected[$i]}" ]] ||
      fail "$PANE_TERM: row $((i + 1)) is '$got', expected '${expected[$i]}'"
  done
}

# After the program ended: the terminal back in its ordinary modes.
expect_terminal_restored() {
  wait_until "the terminal's modes" test -s "$WORK/stty"
  grep -qE '(^| )icanon( |$)' "$WORK/stty" || fail "icanon is off after the end"
  grep -qE '(^| )echo( |$)' "$WORK/stty" || fail "echo is off after the end"
  grep -qE '(^| )isig( |$)' "$WORK/stty" || fail "isig is off after the end"
  [[ $(pane_format '#{alternate_on}') == 0 ]] || fail "still on the alternate screen"
  [[ $(pane_format '#{mouse_any_flag}') == 0 ]] || fail "mouse reporting still on"
  [[ $(pane_format '#{cursor_flag}') == 1 ]] || fail "cursor still hidden"
}

# first_run DIR: rqcfg's first run in DIR, left at once with NO, so that DIR
# holds the control files with their default records.
first_run() {
  run_in_pane tmux-256color "$1" "${RQCFG_BIN:?}"
  wait_for_text " Configuration "
  T send-keys Escape
  wait_for_text "Save new information?"
  T send-keys n
  wait_for_text "[exit 0]"
}

# choose_demo_directory: F2 on the form, then the demo product's UTILS area
# and its COMM directory, until the form shows the chosen path.
choose_demo_directory() {
  T send-keys F2
  wait_for_text " Area List "
  T send-keys Down Enter
  wait_for_text " File Directories "
  T send-keys Down Enter
  wait_for_text 'D:\FILES\UTILS\COMM\'
}
