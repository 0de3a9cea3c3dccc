# A product directory that may only be read (chmod -R a-w): the chooser
# reads its tables, a request directory is chosen and saved, and not a byte
# of the product changes. Two copies of rqcfg in one facility directory: the
# second, started while the first waits in the form, is refused before it
# touches the terminal or a file; the first saves as usual, and once it has
# ended the directory is free again.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

# A facility directory with the demo product in PRODUCT\ under it.
dir="$WORK/facility"
mkdir -p "$dir/PRODUCT"
(cd "$dir/PRODUCT" && "$TOOLS_DIR/make_demo")
chmod -R a-w "$dir/PRODUCT"
trap 'tmux -L "$SOCKET_BASE-second" kill-server 2>/dev/null || true; end_started; chmod -R u+w "$WORK" 2>/dev/null' EXIT
product_sums() { (cd "$dir/PRODUCT" && find . -type f -exec md5sum {} + | sort; find . -printf '%p %m %T@\n' | sort); }
before=$(product_sums)

# Field 16 bytes of record 1 of the settings table (offsets in the record).
settings_field() { dd if="$dir/CTL/_GSET.DBF" bs=1 skip=$((225 + 1 + $1)) count="$2" 2>/dev/null; }

run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text " Configuration "

# The second copy, in a terminal of its own, while the first waits.
T2() { tmux -L "$SOCKET_BASE-second" "$@"; }
table_before=$(md5sum <"$dir/CTL/_GSET.DBF")
T2 -f "$WORK/tmux.conf" new-session -d -x 80 -y 25 -c "$dir" \
  "env TERM=tmux-256color sh -c '$RQCFG_BIN; echo \"[exit \$?]\"; exec sleep 86400'"
remember_pane "$SOCKET_BASE-second"
second_has() { T2 capture-pane -p | grep -qF -- "$1"; }
wait_until "the second copy to end" second_has "[exit "
second_has "rqcfg: another rqcfg is already running in this directory" || fail "the second copy was not refused"
second_has "[exit 1]" || fail "the second copy did not end with status 1"
[[ $(T2 display-message -p '#{alternate_on}') == 0 ]] || fail "the second copy took the terminal"
T2 kill-server
[[ $(md5sum <"$dir/CTL/_GSET.DBF") == "$table_before" ]] || fail "the second copy changed the settings table"

# The first goes on: the product path, the chooser, the save.
T send-keys product Enter
choose_demo_directory
T send-keys Escape
wait_for_text "Save new information?"
T send-keys y
wait_for_text "[exit 0]"
expect_terminal_restored

[[ $(settings_field 0 9) == 'PRODUCT\ ' ]] || fail "PROGPATH is '$(settings_field 0 45)'"
[[ $(settings_field 91 8) == COMMPROG ]] || fail "REQDFILE is '$(settings_field 91 8)'"
[[ $(settings_field 99 12) == 'DATA1       ' ]] || fail "REQDNAME is '$(settings_field 99 12)'"
[[ $(settings_field 111 22) == 'D:\FILES\UTILS\COMM\  ' ]] || fail "REQPATH is '$(settings_field 111 45)'"
[[ $(od -An -tu4 -j4 -N4 "$dir/CTL/_GSET.DBF" | tr -d ' ') == 1 ]] || fail "header count is not 1"
[[ $(od -An -tx1 -j382 -N1 "$dir/CTL/_GSET.DBF" | tr -d ' ') == 1a ]] || fail "no 0x1A after the record"
[[ $(product_sums) == "$before" ]] || fail "the read-only product changed"

# The first has ended: a new run in the directory is not refused.
run_in_pane tmux-256color "$dir" "$RQCFG_BIN"
wait_for_text 'D:\FILES\UTILS\COMM\'
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
echo "reliability_product: ok"
