# The end-to-end scripts leave no tmux server and no socket behind, whether
# they pass or fail: a script that starts two servers in turn, run once to
# its end and once to a failure.
source "$TEST_SRC/e2e/tmux_helpers.bash"

default_sockets="/tmp/tmux-$(id -u)"
for ending in pass fail; do
  tmp=$(mktemp -d /tmp/rqcfg-e2e-check.XXXXXX)
  name="sockets-inner-$$-$ending"
  status=0
  env -u TMUX_TMPDIR TMPDIR="$tmp" bash -c '
    source "$TEST_SRC/e2e/tmux_helpers.bash"
    for run in 1 2; do
      run_in_pane tmux-256color "$WORK" true
      wait_for_text "[exit 0]"
    done
    [[ $1 == pass ]] || fail "a failure on purpose"' "$name" "$ending" >"$WORK/$ending.out" 2>&1 || status=$?
  expected=0
  [[ $ending == pass ]] || expected=1
  ((status == expected)) || { cat "$WORK/$ending.out" >&2; fail "$ending: the script ended with $status"; }
  server_gone() { ! pgrep -f -- "-L $name-" >/dev/null; }
  wait_until "$ending: the servers to end" server_gone
  left=$(ls -A "$tmp")
  rm -rf "$tmp"
  [[ -z $left ]] || fail "$ending: left in the temporary directory: $left"
  ! compgen -G "$default_sockets/*$name*" >/dev/null ||
    fail "$ending: sockets left: $(compgen -G "$default_sockets/*$name*" | tr '\n' ' ')"
done
echo "no_sockets_left: ok"
