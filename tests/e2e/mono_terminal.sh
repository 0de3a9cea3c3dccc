# A terminal without colours (TERM vt100): the list's bar and the selected
# button stand out from the other rows and buttons (reverse video on the
# light backgrounds, bold for the bright foregrounds).
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

(cd "$WORK" && "$TOOLS_DIR/make_demo" >/dev/null)
run_in_pane vt100 "$WORK" "$RQCFG_BIN"
wait_for_text " Configuration "

# Whether the cell that starts the text on the row is shown in reverse video
# (tmux's SGR of the row, state from its last reset on).
reverse_at() {
  row_sgr "$1" | /usr/bin/python3 -c '
import re, sys
row, text = sys.stdin.read(), sys.argv[1]
before = row[:row.index(text)]
state = set()
for params in re.findall(r"\x1b\[([0-9;]*)m", before):
    for p in (params or "0").split(";"):
        if p == "0": state.clear()
        elif p == "27": state.discard("7")
        else: state.add(p)
sys.exit(0 if "7" in state else 1)' "$2"
}

T send-keys F2
wait_for_text " Area List "
reverse_at 3 UPLOADS || fail "the bar on UPLOADS is not in reverse video"
! reverse_at 4 UTILS || fail "the row UTILS is in reverse video too"
T send-keys Down
wait_until "the bar on UTILS" reverse_at 4 UTILS
! reverse_at 3 UPLOADS || fail "UPLOADS still in reverse video after Down"
T send-keys Escape
wait_for_text "F2=Choose Request Directory"
T send-keys Escape
wait_for_text "Save new information?"
reverse_at 14 YES || fail "the selected button YES is not in reverse video"
! reverse_at 14 NO || fail "the button NO is in reverse video too"
T send-keys n
wait_for_text "[exit 0]"
expect_terminal_restored
echo "mono_terminal: ok"
