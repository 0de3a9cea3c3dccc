# A facility directory whose path has blanks (two in a row) and a product
# directory with blanks in its name under it: the product path typed into
# the form, F2, an area and a directory chosen, YES; the settings table
# holds the path as typed (upper-cased by the field) and the choice.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

dir="$WORK/my  bbs facility"
mkdir -p "$dir/My  Product"
(cd "$dir/My  Product" && "$TOOLS_DIR/make_demo")

# Field bytes of record 1 of the settings table (offsets in the record).
settings_field() { dd if="$dir/CTL/_GSET.DBF" bs=1 skip=$((225 + 1 + $1)) count="$2" 2>/dev/null; }

run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "
T send-keys -l 'my  product'
T send-keys Enter
wait_for_text 'MY  PRODUCT\'
choose_demo_directory
T send-keys Escape
wait_for_text "Save new information?"
T send-keys y
wait_for_text "[exit 0]"
expect_terminal_restored

[[ $(settings_field 0 45) == "MY  PRODUCT\\$(printf '%33s' '')" ]] || fail "PROGPATH is '$(settings_field 0 45)'"
[[ $(settings_field 91 8) == COMMPROG ]] || fail "REQDFILE is '$(settings_field 91 8)'"
[[ $(settings_field 99 12) == 'DATA1       ' ]] || fail "REQDNAME is '$(settings_field 99 12)'"
[[ $(settings_field 111 22) == 'D:\FILES\UTILS\COMM\  ' ]] || fail "REQPATH is '$(settings_field 111 45)'"
[[ $(od -An -tu4 -j4 -N4 "$dir/CTL/_GSET.DBF" | tr -d ' ') == 1 ]] || fail "header count is not 1"
echo "product_with_blanks: ok"
