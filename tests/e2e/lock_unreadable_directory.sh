# A facility directory that its user may enter and write but not read
# (mode 0300) cannot carry the one-copy lock: the program says so and writes
# nothing, rather than run unlocked. 50 copies of --set at once, as that
# user: every one refused, no control file made. (Run as an unprivileged
# user: root reads any directory.)
set -euo pipefail
: "${TEST_TMP:?}" "${RQCFG_BIN:?}"
# Somewhere that user can reach, with a copy of the program it may run:
# the build tree may lie under a directory only root can enter.
WORK=$(mktemp -d /tmp/rqcfg-lock-unreadable-XXXXXX)
chmod 0755 "$WORK"
install -m 0755 "$RQCFG_BIN" "$WORK/rqcfg"
RQCFG_BIN="$WORK/rqcfg"
mkdir -p "$WORK/facility"
trap 'chmod 0700 "$WORK/facility" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

as_user=()
if [[ $(id -u) == 0 ]]; then
  chown 65534:65534 "$WORK" "$WORK/facility"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 0300 "$WORK/facility"
"${as_user[@]}" test -r "$WORK/facility" && fail "the facility directory is still readable"

pids=()
for n in $(seq 1 50); do
  "${as_user[@]}" "$RQCFG_BIN" --dir "$WORK/facility" --set OFFLINEDRV=D >"$WORK/out-$n" 2>"$WORK/err-$n" &
  pids+=($!)
done
refused=0
for n in $(seq 1 50); do
  status=0
  wait "${pids[$((n - 1))]}" || status=$?
  if ((status == 1)) && grep -q "cannot lock the facility directory" "$WORK/err-$n"; then
    refused=$((refused + 1))
  else
    fail "copy $n: status $status: $(cat "$WORK/err-$n")"
  fi
done
chmod 0700 "$WORK/facility"
[[ ! -e $WORK/facility/CTL ]] || fail "a control directory was made without the lock"
echo "lock_unreadable_directory: ok ($refused refused)"
