# A terminal that fails: each read or write of the terminal in a whole
# session (start, the form, Esc, No) made to fail with EIO in turn, through a
# preloaded library. Whichever fails, the terminal ends as the shell had it
# (no alternate screen, no mouse reports, the cursor shown) and the status
# says that the terminal failed (129, as on a hang-up), never 0.
set -euo pipefail
: "${TEST_TMP:?}" "${TOOLS_DIR:?}" "${RQCFG_BIN:?}" "${TEST_SRC:?}"
WORK="$TEST_TMP/terminal_failure-$$"
rm -rf "$WORK"
mkdir -p "$WORK/facility"
trap 'rm -rf "$WORK"' EXIT

cat >"$WORK/fail.c" <<'CEOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

/* The n-th read or write of the terminal (descriptors 0 and 1) fails with
   EIO (FAIL_TERMINAL_CALL=n); FAIL_MARK names a file made when it did. */
static long calls, fail_at = -1;

static int Failing(int fd) {
  if (fd > 1) return 0;
  if (fail_at < 0) {
    const char* n = getenv("FAIL_TERMINAL_CALL");
    fail_at = n != NULL ? atol(n) : 0;
  }
  if (++calls != fail_at) return 0;
  const char* mark = getenv("FAIL_MARK");
  if (mark != NULL) close(open(mark, O_WRONLY | O_CREAT, 0600));
  errno = EIO;
  return 1;
}

ssize_t write(int fd, const void* data, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL) real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  return Failing(fd) ? -1 : real(fd, data, count);
}

ssize_t read(int fd, void* data, size_t count) {
  static ssize_t (*real)(int, void*, size_t);
  if (real == NULL) real = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  return Failing(fd) ? -1 : real(fd, data, count);
}
CEOF
cc -shared -fPIC -O1 -o "$WORK/fail.so" "$WORK/fail.c" -ldl

/usr/bin/python3 - "$RQCFG_BIN" "$WORK" <<'PYEOF'
import os, sys

sys.path.insert(0, os.path.join(os.environ["TEST_SRC"], "e2e"))
from pty_session import form_session

rqcfg, work = sys.argv[1], sys.argv[2]
facility, mark = os.path.join(work, "facility"), os.path.join(work, "fired")

def session(n):
    """The session with the n-th terminal call failing: (status, output, fired)."""
    if os.path.exists(mark):
        os.unlink(mark)
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", LD_PRELOAD=os.path.join(work, "fail.so"),
               FAIL_TERMINAL_CALL=str(n), FAIL_MARK=mark,
               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
    status, out = form_session([rqcfg], facility, env, timeout=20)
    if status is None:
        sys.exit(f"call {n}: the program did not end")
    return status, out, os.path.exists(mark)

def last(out, on, off):
    """Whether the mode is left on: its last switch in the output."""
    return out.rfind(on) > out.rfind(off)

problems = []
n = 1
while True:
    status, out, fired = session(n)
    if not fired:
        if status != 0:
            problems.append(f"no failure at call {n} (the session has fewer calls), yet status {status}")
        break
    left = [what for what, on, off in (("the alternate screen", b"\x1b[?1049h", b"\x1b[?1049l"),
                                       ("mouse reports", b"\x1b[?1002h", b"\x1b[?1002l"),
                                       ("a hidden cursor", b"\x1b[?25l", b"\x1b[?25h")) if last(out, on, off)]
    if left:
        problems.append(f"call {n} failed: left " + ", ".join(left))
    if status != 129:
        problems.append(f"call {n} failed: status {status}, not 129")
    n += 1
if n < 10:
    problems.append(f"only {n - 1} terminal calls in a whole session: the failures did not take")
print("\n".join(problems[:20]))
print(f"{n - 1} terminal calls failed in turn", file=sys.stderr)
sys.exit(1 if problems else 0)
PYEOF
echo "terminal_failure: ok"
