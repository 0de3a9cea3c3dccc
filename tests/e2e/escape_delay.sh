# ESCDELAY: how long a lone Esc waits for what may follow it. With a long
# delay, a key typed a moment after Esc joins it (Alt and the key); with the
# default 25 ms, or a value that is no number, Esc is a key of its own and
# the key after it is itself.
source "$TEST_SRC/e2e/tmux_helpers.bash"

# escape_then_x ESCDELAY EXPECTED...: Esc, a pause, x; the probe's log lines.
escape_then_x() {
  local delay=$1 log="$WORK/keys-$1.log"
  shift
  rm -f "$log"
  if [[ $delay == unset ]]; then
    run_in_pane tmux-256color "$WORK" "$TOOLS_DIR/keyprobe $log"
  else
    run_in_pane tmux-256color "$WORK" "env ESCDELAY=$delay $TOOLS_DIR/keyprobe $log"
  fi
  wait_for_text "keyprobe ready"
  T send-keys Escape
  sleep 0.4  # the pause between the two keys (the test's input, not a wait for output)
  T send-keys -l x
  local lines=$((2 + $#))
  wait_for_lines "$log" "$lines"
  local got
  got=$(sed -n "3,${lines}p" "$log" | sed 's/ shift .*//' | paste -sd '|')
  local want
  want=$(printf '%s\n' "$@" | paste -sd '|')
  [[ $got == "$want" ]] || fail "ESCDELAY $delay: got '$got', expected '$want'"
  T send-keys q
  wait_for_text "[exit 0]"
}

escape_then_x 5000 "key 0 45"            # Alt-x
escape_then_x unset "key 27" "key 120"   # Esc, then x
escape_then_x 10 "key 27" "key 120"
escape_then_x 5s "key 27" "key 120"      # not a number: the default
echo "escape_delay: ok"
