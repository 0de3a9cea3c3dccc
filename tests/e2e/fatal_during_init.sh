# A plain file named CTL where the tables' directory belongs: the program
# ends on the fatal-error screen with the operating system's code and the
# real cause while the INITIALIZE box is up, and the picture below the
# report (the box, the title line) stays where it was.
source "$TEST_SRC/e2e/tmux_helpers.bash"

dir="$WORK/facility"
mkdir -p "$dir"
echo "not a directory" >"$dir/CTL"
run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text "[exit 3]"
expect_fatal_screen "Error #   3 (Path not found)" 'CTL is not a directory. [InitDirectories]'
[[ $(row_text 7) == "[exit 3]"* ]] || fail "the shell's line is not on row 7"
[[ $(row_text 8) == "$(printf '░%.0s' {1..80})" ]] || fail "row 8 lost the background"
[[ $(row_text 17) == *"╡ INITIALIZE ╞"* ]] || fail "row 17 is '$(row_text 17)'"
[[ $(row_text 19) == *"Creating HELP directory..."* ]] || fail "row 19 is '$(row_text 19)'"
[[ $(row_text 25) == "RQCFG            -- -- Loading..."* ]] || fail "row 25 is '$(row_text 25)'"
[[ ! -e "$dir/HELP" || -d "$dir/HELP" ]] || fail "HELP is not a directory"
[[ -f "$dir/CTL" && $(cat "$dir/CTL") == "not a directory" ]] || fail "CTL was changed"
expect_terminal_restored
echo "fatal_during_init: ok"
