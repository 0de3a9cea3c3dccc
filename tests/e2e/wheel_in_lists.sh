# The mouse wheel in the chooser's two pick lists through a real terminal
# with the mouse on: each notch over a list's window, in the SGR form and
# the older one, with or without modifiers, moves the bar three rows as Down
# and Up do and stops at the first and last rows; it never ends a list.
# Notches around the window (over the form behind it, the background, just
# outside the frame) leave the bar where it is. Over the save prompt the
# wheel answers nothing.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"
echo 'set -g mouse on' >>"$WORK/tmux.conf"

# A facility directory with the demo product in PRODUCT\ under it.
dir="$WORK/facility"
mkdir -p "$dir/PRODUCT"
(cd "$dir/PRODUCT" && "$TOOLS_DIR/make_demo")

# Field bytes of record 1 of the settings table (offsets in the record).
settings_field() { dd if="$dir/CTL/_GSET.DBF" bs=1 skip=$((225 + 1 + $1)) count="$2" 2>/dev/null; }

# A notch as the terminal reports it, the pointer on column $2, row $3: the
# SGR form with the button code $1 (64 up, 65 down, plus 4 Shift, 8 Alt, 16
# Ctrl), and the older form with the button byte 96 (up) or 97 (down).
sgr_wheel() { T send-keys -l $'\e[<'"$1;$2;$3M"; }
old_wheel() {
  # shellcheck disable=SC2046  # one hex byte a word
  T send-keys -H 1b 5b 4d $(printf '%x %x %x' "$1" $(($2 + 32)) $(($3 + 32)))
}

run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
T send-keys product Enter
T send-keys F2
wait_for_text " Area List "
[[ $(pane_format '#{mouse_any_flag}') == 1 ]] || fail "mouse reporting not asked for"

# UPLOADS, UTILS, GAMES in the window of columns 60-77, rows 2-23, with the
# bar on UPLOADS: up stays on the first row, down stops on the last; notches
# up over the form, the background and each side just outside the frame
# leave it on GAMES (else UPLOADS would be chosen), and Up takes the bar
# back to UTILS.
sgr_wheel 64 65 3
sgr_wheel 65 65 4
sgr_wheel 64 30 12
old_wheel 96 10 20
sgr_wheel 64 59 4
sgr_wheel 68 78 4
sgr_wheel 64 65 1
old_wheel 96 65 24
T send-keys Up Enter
wait_until "the directories of UTILS" screen_has "3 - ARCHIVERS"

# The three directories of UTILS in columns 20-77, rows 2-23, with the bar
# on the first: down to the last (row 2 if a notch were one row), up back to
# the first, down with Ctrl to the last again, and one more down stays
# there; notches up around the window leave it on ARCHIVERS.
old_wheel 97 40 5
old_wheel 96 40 5
sgr_wheel 81 40 4
sgr_wheel 65 40 3
sgr_wheel 64 10 12
old_wheel 96 5 20
sgr_wheel 64 19 5
sgr_wheel 64 78 5
sgr_wheel 64 40 1
sgr_wheel 64 40 24
T send-keys Enter
wait_for_text 'E:\FILES\UTILS\ARC\'

# The save prompt: the wheel over NO and CANCEL is no click on them.
T send-keys Escape
wait_for_text "Save new information?"
sgr_wheel 65 37 14
old_wheel 97 45 14
sgr_wheel 64 37 14
T send-keys y
wait_for_text "[exit 0]"
expect_terminal_restored

[[ $(settings_field 99 12) == 'DATA2       ' ]] || fail "REQDNAME is '$(settings_field 99 12)'"
[[ $(settings_field 111 22) == 'E:\FILES\UTILS\ARC\   ' ]] || fail "REQPATH is '$(settings_field 111 45)'"
echo "wheel_in_lists: ok"
