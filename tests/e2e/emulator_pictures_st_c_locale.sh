# The program's pictures in a real st under TERM st-256color in the C
# locale, against the plain painter's in the same window
# (tests/e2e/x_pictures.bash): no UTF-8, so the frames, shades, blocks and
# arrows come from the terminal's line-drawing set and the other glyphs as
# ASCII look-alikes. st's sgr0 does not end the line-drawing set, and
# neither does leaving the alternate screen: after the end, the closing
# banner left on the normal screen (ASCII look-alikes only) and the line
# the session prints after it ("lqkx tuvw [exit 0]", letters that the
# line-drawing set would show as lines) must be plain text.
# The font drawn without anti-aliasing: st draws the last cell of a line
# that went on to the next as a run of its own, whose background wipes the
# edge that the shade before it lays over it, so that with anti-aliasing
# equal cells show different pixels depending on how the text wrapped.
GLYPHS=ascii AFTER_END="lqkx tuvw"
source "$TEST_SRC/e2e/x_pictures.bash"
export LC_ALL=C

run_pictures name st -f "DejaVu Sans Mono:size=11:antialias=false" -g 80x25+0+0 -t "$TITLE" -e bash "$SESSION"
