# The program's pictures in a real kitty, drawn by Mesa's software renderer
# on the virtual display, under kitty's own terminal type, against the
# plain painter's in the same window (tests/e2e/x_pictures.bash). No
# configuration file, no shell integration, no blinking cursor.
source "$TEST_SRC/e2e/x_pictures.bash"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe

run_pictures name kitty --config NONE --title "$TITLE" -o initial_window_width=80c -o initial_window_height=25c \
  -o remember_window_size=no -o shell_integration=disabled -o cursor_blink_interval=0 \
  -o enable_audio_bell=no -o linux_display_server=x11 bash "$SESSION"
