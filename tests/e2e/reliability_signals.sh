# rqcfg ended by a signal while it waits in the form, in the area list and
# in the save prompt: SIGHUP, SIGTERM and SIGINT end it with 128 + the
# signal through the end-of-program steps, so the terminal is restored and
# the settings table keeps its header count and its end-of-file byte. A
# terminal that goes away ends it the same way, without spinning. Suspended
# from a job-control shell it gives the terminal back while stopped and
# draws the whole screen again when continued.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

# A facility directory after its first run, with the demo product in it
# (PROGPATH blank: the product is looked for in the working directory).
template="$WORK/template"
mkdir -p "$template"
(cd "$template" && "$TOOLS_DIR/make_demo")
first_run "$template"

fresh_dir() {
  rm -rf "$WORK/$1"
  cp -r "$template" "$WORK/$1"
  echo "$WORK/$1"
}

rqcfg_pid() { pgrep -s "$(pane_format '#{pane_pid}')" -x rqcfg; }

# The settings table: one record in the header's count, 0x1A right after it.
expect_settings_table() {
  local table=$1/CTL/_GSET.DBF what=$2
  [[ $(od -An -tu4 -j4 -N4 "$table" | tr -d ' ') == 1 ]] || fail "$what: header count is not 1"
  [[ $(od -An -tx1 -j382 -N1 "$table" | tr -d ' ') == 1a ]] || fail "$what: no 0x1A after the record"
  [[ $(od -An -tu2 -j8 -N2 "$table" | tr -d ' ') == 225 ]] || fail "$what: header length changed"
}

# Brings the program to one of its waits.
reach() {
  wait_for_text " Configuration "
  case $1 in
    form) ;;
    list) T send-keys F2; wait_for_text " Area List " ;;
    prompt) T send-keys Escape; wait_for_text "Save new information?" ;;
  esac
}

for c in HUP:129 TERM:143 INT:130; do
  sig=${c%:*} status=${c#*:}
  for wait in form list prompt; do
    dir=$(fresh_dir "$sig-$wait")
    run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
    reach "$wait"
    kill -"$sig" "$(rqcfg_pid)"
    wait_for_text "[exit "
    screen_has "[exit $status]" || fail "SIG$sig in the $wait: not status $status"
    expect_terminal_restored
    expect_settings_table "$dir" "SIG$sig in the $wait"
  done
done

# The terminal goes away (its pane and server killed) while the form and
# while the area list wait: the program ends as on SIGHUP. The shells around
# it ignore the hang-up, the inner one so that it can write the status down,
# the outer one (the session's leader) so that it does not end meanwhile: a
# leader that ends sends SIGCONT to the terminal's process group, and a
# SIGCONT that comes while the sanitizers' leak check stops the program at
# its exit (by ptrace) cancels that stop, and the check then waits forever.
for wait in form list; do
  dir=$(fresh_dir "gone-$wait")
  printf '%s\n' "trap '' HUP" "\"$RQCFG_BIN\"" "echo \$? >\"$dir/status\"" >"$WORK/gone.sh"
  run_in_pane tmux-256color "$dir" "trap \"\" HUP; sh $WORK/gone.sh"
  reach "$wait"
  pid=$(rqcfg_pid)
  T kill-server
  gone() { ! kill -0 "$pid" 2>/dev/null; }
  wait_until "the program to end after its terminal went ($wait)" gone
  wait_until "the status written ($wait)" test -s "$dir/status"
  [[ $(cat "$dir/status") == 129 ]] || fail "terminal gone in the $wait: status $(cat "$dir/status"), not 129"
  expect_settings_table "$dir" "terminal gone in the $wait"
done

# Suspended and continued from a shell with job control.
dir=$(fresh_dir suspend)
T kill-server 2>/dev/null || true
RUNS=$((RUNS + 1))
SOCKET="$SOCKET_BASE-$RUNS"
T -f "$WORK/tmux.conf" new-session -d -x 80 -y 25 -c "$dir" "env TERM=tmux-256color PS1='$ ' dash -i"
remember_pane
wait_for_text "$"
T send-keys "$RQCFG_BIN" Enter
reach list
pid=$(rqcfg_pid)
T capture-pane -p >"$WORK/before"
kill -TSTP "$pid"
stopped() { [[ $(ps -o stat= -p "$pid") == T* ]]; }
wait_until "the program stopped" stopped
wait_for_text "Stopped"
modes=$(stty -a -F "$(pane_format '#{pane_tty}')")
for mode in icanon echo isig; do
  grep -qE "(^| )$mode( |$)" <<<"$modes" || fail "$mode is off while stopped"
done
[[ $(pane_format '#{alternate_on}') == 0 ]] || fail "still on the alternate screen while stopped"
[[ $(pane_format '#{mouse_any_flag}') == 0 ]] || fail "mouse reporting still on while stopped"
[[ $(pane_format '#{cursor_flag}') == 1 ]] || fail "cursor hidden while stopped"
T send-keys fg Enter
repainted() { T capture-pane -p | cmp -s - "$WORK/before"; }
wait_until "the whole screen drawn again" repainted
[[ $(pane_format '#{alternate_on}') == 1 ]] || fail "not on the alternate screen after fg"
[[ $(pane_format '#{mouse_any_flag}') == 1 ]] || fail "no mouse reporting after fg"
# Keys are read as before: the list, the form, the save prompt, the end.
T send-keys Escape
wait_for_text "F2=Choose Request Directory"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "Have a good day!"
T send-keys 'echo "[exit $?]"' Enter
wait_for_text "[exit 0]"
expect_settings_table "$dir" "after the suspension"
echo "reliability_signals: ok"
