# The APC, PM and SOS strings a terminal sends (a graphics reply, passed-
# through text, an answerback) reach the form as nothing: sent while the
# cursor is in the first field, none of their text lands there, and the key
# typed after each is the only character the field gains.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

dir="$WORK/facility"
mkdir -p "$dir"
first_run "$dir"

# The first field's 45 cells, from column 28 of row 12.
field_is() {
  local row
  row=$(row_text 12)
  [[ ${row:27:45} == "$(printf '%-45s' "$1")" ]]
}
run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
wait_until "the empty first field" field_is ""
typed=""
for s in $'\e_EVIL\e\\' $'\e^PM TEXT\a' $'\eXSOS TEXT\e\\'; do
  T send-keys -l "$s"
  T send-keys a
  typed+=A
  wait_until "the field to hold '$typed' after '${s:1}'" field_is "$typed"
done
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
expect_terminal_restored
echo "terminal_strings_in_form: ok"
