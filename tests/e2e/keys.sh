# Keys and mouse reports through a real terminal: tmux types keys at the
# key probe under each TERM and the probe logs what the console delivered.
source "$TEST_SRC/e2e/tmux_helpers.bash"

# tmux key name (or -l text), then the logged key bytes.
cases=(
  "F2|key 0 60"
  "S-F1|key 0 84"
  "C-Left|key 0 115"
  "C-Home|key 0 119"
  "BTab|key 0 15"
  "Escape|key 27"
  "C-c|key 3"
  "C-s|key 19"
  "C-q|key 17"
  "C-z|key 26"
  "C-v|key 22"
  "Enter|key 13"
  "BSpace|key 8"
  "Home|key 0 71"
  "End|key 0 79"
  "M-q|key 0 16"
  "-l é|key 130"
  "-l ß|key 225"
  "-l €|"
  "-l x|key 120"
)

glyphs=" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#\$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNO"
for term in tmux-256color screen xterm-256color; do
  log="$WORK/keys-$term.log"
  rm -f "$log"
  run_in_pane "$term" "$WORK" "$TOOLS_DIR/keyprobe $log"
  wait_for_text "keyprobe ready"
  [[ $(pane_format '#{mouse_any_flag}') == 1 ]] || fail "$term: mouse reporting not asked for"
  # Every character one column wide, the control codes as their glyphs.
  [[ $(row_text 3) == "$glyphs" ]] || fail "$term: characters 0-79 show as '$(row_text 3)'"
  for row in 4 5; do
    text=$(row_text $row)
    ((${#text} == 80)) || fail "$term: row $row of the characters is ${#text} columns: '$text'"
  done
  lines=2  # the pid and the mouse's buttons
  for c in "${cases[@]}"; do
    key=${c%%|*} expected=${c#*|}
    if [[ $key == "-l "* ]]; then T send-keys -l "${key#-l }"; else T send-keys "$key"; fi
    # A key that gives nothing is followed by one that does, so that waiting
    # for the log cannot miss an unwanted extra key.
    [[ -n $expected ]] || continue
    lines=$((lines + 1))
    wait_for_lines "$log" "$lines"
    got=$(sed -n "${lines}p" "$log")
    [[ ${got% shift *} == "$expected" ]] || fail "$term: $key gave '$got', expected '$expected'"
  done
  # A press and a release stay two reports: left button at column 10, row 5.
  T send-keys -l $'\e[<0;10;5M'
  T send-keys -l $'\e[<0;10;5m'
  lines=$((lines + 2))
  wait_for_lines "$log" "$lines"
  got=$(tail -n 2 "$log" | sed 's/ shift .*//' | tr '\n' '|')
  [[ $got == "mouse 2 1 72 32|mouse 4 0 72 32|" ]] || fail "$term: mouse gave '$got'"
  # A click and the key typed after it, sent together, come in that order.
  T send-keys -l $'\e[<0;10;5M\e[<0;10;5mx'
  lines=$((lines + 3))
  wait_for_lines "$log" "$lines"
  got=$(tail -n 3 "$log" | sed 's/ shift .*//' | tr '\n' '|')
  [[ $got == "mouse 2 1 72 32|mouse 4 0 72 32|key 120|" ]] || fail "$term: click and key gave '$got'"
  T send-keys q
  wait_for_text "[exit 0]"
  expect_terminal_restored
done

# Only what changed is sent: one key that rewrites a few cells costs a few
# bytes. A terminal too small shows a notice and holds the keys; the screen
# and the keys come back once it is large enough again.
log="$WORK/small.log"
run_in_pane tmux-256color "$WORK" "$TOOLS_DIR/keyprobe $log"
wait_for_text "keyprobe ready"
T pipe-pane -O "cat >'$WORK/output'"
T send-keys a
wait_for_text "keys 1"
wait_until "the update in the output" grep -qF "keys 1" "$WORK/output"
T pipe-pane
size=$(wc -c <"$WORK/output")
((size < 200)) || fail "one key's update took $size bytes"
# The console's cursor: its place, and its shapes as DECSCUSR and visibility.
[[ $(pane_format '#{cursor_x},#{cursor_y},#{cursor_flag}') == 0,1,1 ]] || fail "cursor not at row 2, column 1"
T pipe-pane -O "cat >'$WORK/shapes'"
T send-keys i
wait_until "the block cursor" grep -qF $'\e[1 q' "$WORK/shapes"
T send-keys h
wait_until "the cursor hidden" test "$(pane_format '#{cursor_flag}')" == 0
T send-keys n
wait_until "the underline cursor" grep -qF $'\e[3 q' "$WORK/shapes"
[[ $(pane_format '#{cursor_flag}') == 1 ]] || fail "cursor not shown again"
T pipe-pane
T resize-window -x 60 -y 20
wait_for_text "needs a terminal of 80x25; this one is 60x20"
# The key is typed, and read by the program, while the terminal is small:
# the bytes the probe has read from its terminal go up before the resize.
pid=$(sed -n 's/^pid //p' "$log")
bytes_read() { sed -n 's/^rchar: //p' "/proc/$pid/io"; }
before=$(bytes_read)
T send-keys b
key_read() { (($(bytes_read) > before)); }
wait_until "the key read on the small terminal" key_read
(($(wc -l <"$log") == 6)) || fail "the key typed on the small terminal was not held"
T resize-window -x 80 -y 25
wait_for_text "keyprobe ready"
wait_for_lines "$log" 7
[[ $(sed -n 7p "$log") == "key 98 shift 0" ]] || fail "the key typed on the small terminal was not held"
T send-keys q
wait_for_text "[exit 0]"
expect_terminal_restored

# Termination signals end the program the ordinary way, with status 128 +
# the signal; a crash signal restores the terminal and dies of the signal.
for c in TERM:143 HUP:129 INT:130 QUIT:131 SEGV:139; do
  sig=${c%:*} status=${c#*:}
  log="$WORK/signal-$sig.log"
  run_in_pane xterm-256color "$WORK" "$TOOLS_DIR/keyprobe $log"
  wait_for_text "keyprobe ready"
  kill -"$sig" "$(sed -n 's/^pid //p' "$log")"
  wait_for_text "[exit $status]"
  expect_terminal_restored
done

# A terminal that goes away while SIGHUP is ignored: the end of input counts
# as a hang-up and the program ends instead of spinning on it.
log="$WORK/gone.log"
run_in_pane tmux-256color "$WORK" "$TOOLS_DIR/keyprobe $log ignore-hangup"
wait_for_text "keyprobe ready"
pid=$(sed -n 's/^pid //p' "$log")
T kill-server
gone() { ! kill -0 "$pid" 2>/dev/null; }
wait_until "the program to end after its terminal went" gone
echo "keys: ok"
