# The program's pictures in a real VTE terminal (sakura) on the virtual
# display, under the TERM VTE gives (xterm-256color), against the plain
# painter's in the same window (tests/e2e/x_pictures.bash).
source "$TEST_SRC/e2e/x_pictures.bash"

run_pictures pid sakura -c 80 -r 25 -x "bash $SESSION"
