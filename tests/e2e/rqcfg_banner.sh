# rqcfg in a real terminal: a run in an empty directory ends with status 0
# and leaves the closing banner (rows 2-14, bright white on blue) with the
# shell's next line on row 15 and the terminal in its ordinary modes. Without
# a terminal, or with one that cannot be driven, it refuses with status 1.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

# Leaves the form, if the program shows one, with Esc and answers NO.
finish_run() {
  local deadline=$((SECONDS + 20)) sent_esc= sent_no=
  until screen_has "[exit "; do
    ((SECONDS < deadline)) || fail "the program did not end"
    if [[ -z $sent_no ]] && screen_has "Save new information?"; then
      T send-keys n
      sent_no=1
    elif [[ -z $sent_esc ]] && screen_has " Configuration "; then
      T send-keys Escape
      sent_esc=1
    fi
    sleep 0.02
  done
}

for term in tmux-256color screen xterm-256color; do
  dir="$WORK/run-$term"
  mkdir -p "$dir"
  run_in_pane "$term" "$dir" "$RQCFG_BIN"
  finish_run
  [[ $(row_text 15) == "[exit 0]" ]] || fail "$term: row 15 is '$(row_text 15)', not the shell's next line"
  for row in 1 {16..25}; do
    [[ -z $(row_text "$row") ]] || fail "$term: row $row is not blank"
  done
  for row in {2..14}; do
    text=$(row_text "$row")
    [[ ${#text} == 75 ]] || fail "$term: banner row $row is ${#text} characters: '$text'"
    # The row's cells all in attribute 31: bright white on blue.
    sgr=$(row_sgr "$row")
    [[ $sgr =~ ^$'\e'\[(97\;44|44\;97|1\;37\;44)m || $sgr =~ ^$'\e'\[97m$'\e'\[44m ||
       $sgr =~ ^$'\e'\[1m$'\e'\[37m$'\e'\[44m ]] || fail "$term: row $row is not white on blue: $(cat -v <<<"$sgr")"
    rest=${sgr#"${BASH_REMATCH[0]}"}
    [[ $rest != *$'\e'* ]] || fail "$term: row $row changes colour: $(cat -v <<<"$sgr")"
  done
  [[ $(row_text 2) == "╔"*"╤"*"╗" && $(row_text 14) == "╚"*"╧"*"╝" ]] || fail "$term: banner frame"
  expect_terminal_restored
done

# Standard input not a terminal: refused before anything is written.
dir="$WORK/no-tty"
mkdir -p "$dir"
run_in_pane tmux-256color "$dir" "$RQCFG_BIN </dev/null"
wait_for_text "[exit "
screen_has "rqcfg: needs a terminal" || fail "no refusal without a terminal"
screen_has "[exit 1]" || fail "status is not 1 without a terminal"
[[ -z $(ls -A "$dir") ]] || fail "files written without a terminal: $(ls -A "$dir")"

# Terminal types that cannot be driven: named on standard error, status 1.
for term in no-such-terminal dumb; do
  run_in_pane "$term" "$dir" "$RQCFG_BIN"
  wait_for_text "[exit "
  screen_has "\"$term\"" || fail "TERM=$term is not named"
  screen_has "[exit 1]" || fail "status is not 1 for TERM=$term"
  [[ -z $(ls -A "$dir") ]] || fail "files written for TERM=$term"
done
echo "rqcfg_banner: ok"
