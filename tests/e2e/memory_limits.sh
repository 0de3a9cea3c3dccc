# Memory that runs out: under an address-space limit from 2 to 8 MB in
# 64 KB steps, the command line (--show, --areas, --set) and an
# interactive run (in a pseudo-terminal: the form, Esc, No) either run
# through, or end with an error (memory exhausted is error 8, "error 8 (Not
# enough memory)" on standard error, with status 8, or 3 for the command
# line, whose failures end so), or never start (the system's loader, 127):
# never an abort, a crash, a hang or a core. Not in a sanitizer build, whose runtime needs far more
# address space than any of these limits.
set -euo pipefail
: "${TEST_TMP:?}" "${TOOLS_DIR:?}" "${RQCFG_BIN:?}" "${BUILD_DIR:?}" "${TEST_SRC:?}"
if grep -q '^RQCFG_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  echo "memory_limits: not in a sanitizer build"
  exit 0
fi
WORK="$TEST_TMP/memory_limits-$$"
rm -rf "$WORK"
mkdir -p "$WORK/facility"
trap 'rm -rf "$WORK"' EXIT
(cd "$WORK/facility" && "$TOOLS_DIR/make_demo" >/dev/null)
"$RQCFG_BIN" --dir "$WORK/facility" --set OFFLINEDRV=C >/dev/null

/usr/bin/python3 - "$RQCFG_BIN" "$WORK/facility" <<'PYEOF'
import os, resource, subprocess, sys

sys.path.insert(0, os.path.join(os.environ["TEST_SRC"], "e2e"))
from pty_session import form_session

rqcfg, facility = sys.argv[1], sys.argv[2]

def limited(kb):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (kb * 1024, kb * 1024))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply

def interactive(kb):
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    status, _ = form_session([rqcfg], facility, env, before_exec=limited(kb))
    return "hung" if status is None else status

problems, seen = [], {}
for kb in range(2048, 8192 + 1, 64):
    for args in (["--show"], ["--areas"], ["--set", "OFFLINEDRV=D"]):
        r = subprocess.run([rqcfg, "--dir", facility] + args, preexec_fn=limited(kb), capture_output=True, timeout=30)
        if r.returncode < 0 or r.returncode == 134:
            problems.append(f"{kb} KB {' '.join(args)}: status {r.returncode}: {r.stderr[:200]!r}")
        elif r.returncode == 8 and b"error 8 (Not enough memory)" not in r.stderr:
            problems.append(f"{kb} KB {' '.join(args)}: status 8 without its message: {r.stderr[:200]!r}")
        seen[r.returncode] = seen.get(r.returncode, 0) + 1
    status = interactive(kb)
    if status == "hung" or status < 0 or status == 134:
        problems.append(f"{kb} KB interactive: status {status}")
    seen[status] = seen.get(status, 0) + 1
cores = [f for f in os.listdir(facility) if f.startswith("core")]
if cores:
    problems.append(f"core files left: {cores}")
if seen.get(0, 0) == 0:
    problems.append("no run got through at any limit")
print("\n".join(problems[:20]))
print(f"statuses seen: {seen}", file=sys.stderr)
sys.exit(1 if problems else 0)
PYEOF
echo "memory_limits: ok"
