# The program's pictures in a real xterm under TERM vt100, a description
# without colours and without a way to hide the cursor, against the plain
# painter's in the same window (tests/e2e/x_pictures.bash), which gives
# each attribute the look it has on such a terminal: bright text bold, a
# light background reverse video, bit 7 blinking, all else the terminal's
# own colours. Where the program hides the cursor it stays on a cell of
# the program's choice, which is left out. As in emulator_pictures_xterm.sh,
# each picture taken once the window was drawn afresh.
REPAINT=repaint LOOK=mono CURSOR_STAYS=yes
source "$TEST_SRC/e2e/x_pictures.bash"

run_pictures name xterm -tn vt100 -fa "DejaVu Sans Mono" -fs 11 -geometry 80x25+0+0 -T "$TITLE" \
  -e bash "$SESSION"
