# The program's pictures in a real alacritty, drawn by Mesa's software
# renderer on the virtual display, under alacritty's own terminal type,
# against the plain painter's in the same window (tests/e2e/x_pictures.bash).
# No configuration file, no blinking cursor.
source "$TEST_SRC/e2e/x_pictures.bash"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
: >"$WORK/alacritty.yml"

run_pictures name alacritty --config-file "$WORK/alacritty.yml" --title "$TITLE" \
  -o window.dimensions.columns=80 -o window.dimensions.lines=25 -o cursor.style.blinking=Never \
  -e bash "$SESSION"
