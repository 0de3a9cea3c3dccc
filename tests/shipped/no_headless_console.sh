# The program carries none of the headless console: its symbols are those of
# the terminal backend only.
set -euo pipefail
: "${RQCFG_BIN:?}"
symbols=$(nm -C "$RQCFG_BIN")
grep -q 'platform::StartTerminal' <<<"$symbols" || { echo "FAIL: no symbols to check in $RQCFG_BIN" >&2; exit 1; }
if grep 'platform::headless' <<<"$symbols" >&2; then
  echo "FAIL: $RQCFG_BIN holds parts of the headless console (above)" >&2
  exit 1
fi
echo "no_headless_console: ok"
