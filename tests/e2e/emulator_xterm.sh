# The whole program in a real xterm on a virtual display, driven by
# synthetic keys and clicks, with xterm's own settings.
source "$TEST_SRC/e2e/x_helpers.bash"

start_emulator xterm -geometry 80x25+0+0 -T "$TITLE" -e bash "$WORK/session.sh"
run_session
expect_outcome
