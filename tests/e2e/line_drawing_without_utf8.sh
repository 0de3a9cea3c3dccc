# A locale without UTF-8 (C): frames are drawn with the terminal's own
# line-drawing set, as its terminfo's acsc describes it, between smacs and
# rmacs; a glyph the set lacks becomes its ASCII stand-in. The pane keeps a
# line-drawing cell as the letter that names it (q for a line, x for a side),
# so the rows read as letters here. Whatever the terminal's sgr0 does, the
# set is ended before the terminal is handed back.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

(cd "$WORK" && "$TOOLS_DIR/make_demo" >/dev/null)
# screen's description with a set of lines and sides only: no corners, no
# tees, no shade.
mkdir -p "$WORK/terminfo"
printf 'screen-lines|screen with lines and sides only,\n\tacsc=qqxx, use=screen,\n' >"$WORK/lines.src"
tic -x -o "$WORK/terminfo" "$WORK/lines.src" || fail "tic"

title_row() { row_text 10; }

# The whole VT100 set: corners and tees from it too.
run_in_pane screen "$WORK" "env LC_ALL=C $RQCFG_BIN"
wait_for_text " Configuration "
[[ $(title_row) == "aalqqq"*"qu Configuration tqqq"*"qkaaaa" ]] || fail "frame row with the whole set: $(title_row)"
row_sgr 10 | grep -qF $'\x0e' || fail "nothing on the row is in the line-drawing set"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
expect_terminal_restored

# Lines and sides only: the corners, the tees and the shade are ASCII.
run_in_pane screen-lines "$WORK" "env LC_ALL=C TERMINFO=$WORK/terminfo $RQCFG_BIN"
wait_for_text " Configuration "
[[ $(title_row) == "##+qqq"*"q+ Configuration +qqq"*"q+####" ]] || fail "frame row with lines only: $(title_row)"
row_sgr 10 | grep -qF '+'$'\x0e''qqq' || fail "the corner is not outside the line-drawing set"
[[ $(row_text 11) == "##x"*"x####" ]] || fail "side row with lines only: $(row_text 11)"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
expect_terminal_restored
# st-256color: its sgr0 leaves the line-drawing set alone, and its
# update may end inside it. The closing banner left on the normal screen and
# the shell's line after it are plain text all the same.
run_in_pane st-256color "$WORK" "env LC_ALL=C $RQCFG_BIN"
wait_for_text " Configuration "
[[ $(title_row) == "aalqqq"*"qu Configuration tqqq"*"qkaaaa" ]] || fail "frame row under st-256color: $(title_row)"
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
for r in $(seq 1 25); do
  row_sgr "$r" | grep -qF $'\x0e' && fail "row $r left behind in the line-drawing set: $(row_text "$r")"
done
expect_terminal_restored
echo "line_drawing_without_utf8: ok"
