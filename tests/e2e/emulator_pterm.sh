# The whole program in PuTTY's terminal (pterm) on a virtual display, driven
# by synthetic keys and clicks, with its own settings (the scroll bar off,
# so that the cells start at the window's border).
source "$TEST_SRC/e2e/x_helpers.bash"

start_emulator pterm +sb -geometry 80x25+0+0 -T "$TITLE" -e bash "$WORK/session.sh"
run_session
expect_outcome
