# The program's pictures in a real xterm of 100x30 cells under TERM
# xterm-256color, against the plain painter's in the same window
# (tests/e2e/x_pictures.bash): the 80x25 screen at the top left, and
# nothing painted outside it, so that the 20 columns on its right and the
# 5 rows below stay in the terminal's own colours, also beside the status
# line's grey row and after the lists scrolled. As in
# emulator_pictures_xterm.sh, each picture taken once the window was drawn
# afresh.
REPAINT=repaint WINDOW_CELLS=100x30
source "$TEST_SRC/e2e/x_pictures.bash"

run_pictures name xterm -tn xterm-256color -fa "DejaVu Sans Mono" -fs 11 -geometry 100x30+0+0 -T "$TITLE" \
  -e bash "$SESSION"
