# The program's pictures in a real rxvt-unicode started with TERM
# xterm-256color, as users set it over ssh, against the plain painter's in
# the same window (tests/e2e/x_pictures.bash). That description has
# capabilities this emulator does not carry out (rep, the repeat of the
# character before); the pictures must be right all the same. The scroll
# bar off, and a scalable font, which has every glyph of code page 437.
source "$TEST_SRC/e2e/x_pictures.bash"

run_pictures name urxvt +sb -tn xterm-256color -fn "xft:DejaVu Sans Mono:size=11" -geometry 80x25+0+0 \
  -title "$TITLE" -e bash "$SESSION"
