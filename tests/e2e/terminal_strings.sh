# What a terminal sends that is not a key (a window title, the reply to a
# query, a graphics reply or another APC, PM or SOS string, an overlong or
# malformed control sequence) is swallowed whole: none of its bytes arrives
# as a key, and the key typed after it is itself.
source "$TEST_SRC/e2e/tmux_helpers.bash"

digits=$(printf '1%.0s' {1..300})
# The bytes sent (each | a separate write), then the key typed after them and
# the key the probe must log for it.
cases=(
  $'\e]0;a title\a|a|key 97'
  $'\e]2;\xc3\x9cber \xe2\x95\x9d\e\\|b|key 98'
  $'\eP1$r0m\e\\|c|key 99'
  $'\eP>|term(1.0)\e\\|d|key 100'
  $'\e['"$digits"'~|e|key 101'
  $'\e[<-1;-5;-5M|f|key 102'
  $'\e]0;t|it|le\e|\\|g|key 103'
  $'\e[?1;2$y|h|key 104'
  $'\e_Gi=1;OK\e\\|i|key 105'
  $'\e_EV|IL\a|j|key 106'
  $'\e^a note\e\\|k|key 107'
  $'\eXsome |text\e|\\|l|key 108'
  '|Ü|key 154'
)

log="$WORK/keys.log"
run_in_pane tmux-256color "$WORK" "$TOOLS_DIR/keyprobe $log"
wait_for_text "keyprobe ready"
lines=2  # the pid and the mouse's buttons
for c in "${cases[@]}"; do
  expected=${c##*|}
  c=${c%|*}
  key=${c##*|}
  IFS='|' read -r -a writes <<<"${c%|*}"
  for w in "${writes[@]}"; do [[ -z $w ]] || T send-keys -l "$w"; done
  T send-keys -l "$key"
  lines=$((lines + 1))
  wait_for_lines "$log" "$lines"
  got=$(sed -n "${lines}p" "$log")
  [[ ${got% shift *} == "$expected" ]] || fail "after '${c%|*}' the key $key gave '$got', expected '$expected'"
done
# The introducers alone, as Alt-], Alt-Shift-P, Alt-_, Alt-^ and Alt-Shift-X
# send them, are those keys.
for key in M-] M-P M-_ 'M-^' M-X; do T send-keys "$key"; done
lines=$((lines + 5))
wait_for_lines "$log" "$lines"
got=$(tail -n 5 "$log" | sed 's/ shift .*//' | tr '\n' '|')
[[ $got == "key 0 27|key 0 25|key 95|key 94|key 0 45|" ]] ||
  fail "Alt-], Alt-Shift-P, Alt-_, Alt-^ and Alt-Shift-X gave '$got'"
T send-keys q
wait_for_text "[exit 0]"
# Nothing more came than what was checked.
(($(wc -l <"$log") == lines + 1)) || fail "extra keys: $(tail -n +$((lines + 1)) "$log" | tr '\n' '|')"
expect_terminal_restored
