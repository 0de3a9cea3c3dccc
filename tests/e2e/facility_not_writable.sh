# A first run where the facility directory cannot hold the program's files:
# a directory the user may not write ends with access denied (5) naming the
# directory that could not be made, and a plain file named CTL with path not
# found (3) saying it is not a directory; nothing is made, the terminal is
# restored. (As root, the program runs as nobody, for whom the permissions
# hold.)
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"

# Everything the ordinary user needs to reach: a directory of its own in /tmp.
base=$(mktemp -d "${TMPDIR:-/tmp}/rqcfg-facility.XXXXXX")
trap 'end_started; chmod -R u+w "$base" 2>/dev/null; rm -rf "$base"' EXIT
chmod 755 "$base"
bin="$base/rqcfg"
cp "$RQCFG_BIN" "$bin"
chmod 755 "$bin"
as_user=""
if [[ $(id -u) == 0 ]]; then as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"; fi

dir="$base/read only"
mkdir -p "$dir"
chmod 555 "$dir"
run_in_pane tmux-256color "$dir" "$as_user $bin"
wait_for_text "[exit 5]"
expect_fatal_screen "Error #   5 (File access denied)" 'Error creating directory CTL\. [MakeDir]'
[[ -z $(ls -A "$dir") ]] || fail "something was made: $(ls -A "$dir")"
expect_terminal_restored

dir="$base/plain ctl"
mkdir -p "$dir"
echo "not a directory" >"$dir/CTL"
run_in_pane tmux-256color "$dir" "$bin"
wait_for_text "[exit 3]"
expect_fatal_screen "Error #   3 (Path not found)" 'CTL is not a directory. [InitDirectories]'
[[ $(cat "$dir/CTL") == "not a directory" ]] || fail "CTL was changed"
expect_terminal_restored
echo "facility_not_writable: ok"
