# The program's pictures in a real xterm under TERM xterm-256color, against
# the plain painter's in the same window (tests/e2e/x_pictures.bash). A
# scalable font, which has every glyph of code page 437; each picture taken
# once the window was drawn afresh, as xterm draws its text in runs whose
# edges depend on the order it came in.
REPAINT=repaint
source "$TEST_SRC/e2e/x_pictures.bash"

run_pictures name xterm -tn xterm-256color -fa "DejaVu Sans Mono" -fs 11 -geometry 80x25+0+0 -T "$TITLE" \
  -e bash "$SESSION"
