# What the program asks of the terminal, read from the bytes it sends in a
# pseudo-terminal of our own: the repeat of a character only once the
# terminal has answered the probe that it carries it out (never for a
# terminal that ignores it or does not answer; the first picture waits for
# the answers), under TERM xterm-256color, whose description has rep, and
# tmux-256color, whose description has none (the standard CSI n b is
# probed, and tmux repeats only ASCII); and the mouse reports and xterm's
# Alt setting saved before they are asked for and given back at the end.
set -euo pipefail
: "${TEST_TMP:?}" "${TOOLS_DIR:?}" "${RQCFG_BIN:?}"
WORK="$TEST_TMP/terminal_probe-$$"
rm -rf "$WORK"
mkdir -p "$WORK"
(cd "$WORK" && "$TOOLS_DIR/make_demo" >/dev/null)

/usr/bin/python3 - "$RQCFG_BIN" "$WORK" <<'PYEOF'
import fcntl, os, pty, re, select, struct, sys, termios, time

rqcfg, work = sys.argv[1], sys.argv[2]
PROBE = re.compile(rb"\x1b\[25;1H( |\xc2\xa0)\x1b\[2b\x1b\[6n")
REPEAT = re.compile(rb"\x1b\[\d+b")
SHADE_REPEATED = re.compile(rb"\xe2\x96\x91\x1b\[\d+b")
ASCII_REPEATED = re.compile(rb"[\x20-\x7e]\x1b\[\d+b")

def session(term, answers):
    """The whole program once: the form, F2 and Esc (the form's return repaints
    the shade where the list was), Esc and No. answers: the column the terminal
    reports after each probe, the blank's and the no-break space's (4: it
    carried the repeat out; 2: it ignored it), or None for a terminal that
    does not answer."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        env = dict(os.environ, TERM=term, LC_ALL="C.UTF-8")
        for name in ("TMUX", "STY"):
            env.pop(name, None)
        os.execve(rqcfg, [rqcfg], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out = bytearray()
    answered = 0
    def pump(until, timeout=10):
        nonlocal answered
        deadline = time.monotonic() + timeout
        while until not in out:
            if time.monotonic() > deadline:
                sys.exit(f"{term} {answers}: timed out waiting for {until!r}")
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    out.extend(os.read(fd, 65536))
                except OSError:
                    return
            while answers is not None and len(PROBE.findall(bytes(out))) > answered:
                os.write(fd, f"\x1b[25;{answers[answered]}R".encode())
                answered += 1
    def settle():
        # Until nothing more comes for a while.
        size = -1
        while size != len(out):
            size = len(out)
            ready, _, _ = select.select([fd], [], [], 0.3)
            if ready:
                out.extend(os.read(fd, 65536))
    pump(b" Configuration ")
    settle()
    start_of_list = len(out)
    os.write(fd, b"\x1bOQ")  # F2
    pump(b"Area List")
    settle()
    os.write(fd, b"\x1b")
    settle()
    after = bytes(out[start_of_list:])
    os.write(fd, b"\x1b")
    pump(b"Save new information?")
    os.write(fd, b"n")
    try:
        while True:
            ready, _, _ = select.select([fd], [], [], 5)
            if not ready:
                break
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            out.extend(chunk)
    except OSError:
        pass
    _, status = os.waitpid(pid, 0)
    if status != 0:
        sys.exit(f"{term} {answers}: status {status}")
    return bytes(out), after

problems = []
CASES = [("xterm-256color", (4, 4)), ("xterm-256color", (2, 2)), ("xterm-256color", None),
         ("tmux-256color", (4, 2)), ("tmux-256color", (2, 2))]
for term, answers in CASES:
    name = f"{term} answering {answers}"
    out, after = session(term, answers)
    probes = PROBE.findall(out)
    if [p for p in probes] != [b" ", b"\xc2\xa0"]:
        problems.append(f"{name}: the probes were {probes!r}")
    # The repeats of the pictures: those of the probe itself left out.
    pictures = PROBE.sub(b"", out)
    repeats = REPEAT.findall(pictures)
    first = pictures[:max(pictures.find(b" Configuration "), 0)]
    if answers is None or answers[0] != 4:
        if repeats:
            problems.append(f"{name}: {len(repeats)} repeats sent to a terminal that "
                            + ("ignores them" if answers else "never answered"))
    elif answers[1] == 4:
        # The first picture waited for the answers: its shade is repeated;
        # so is the shade repainted where the list was.
        if not SHADE_REPEATED.search(first):
            problems.append(f"{name}: the first picture repeats no shade")
        if not SHADE_REPEATED.search(after):
            problems.append(f"{name}: the form's return repeats no shade")
    else:
        # ASCII repeated, the shade never.
        if not ASCII_REPEATED.search(pictures):
            problems.append(f"{name}: no ASCII glyph repeated")
        if SHADE_REPEATED.search(pictures):
            problems.append(f"{name}: the shade repeated by a terminal that repeats only ASCII")
    # The mouse modes saved before they are asked for, and given back after
    # they are switched off; so is xterm's Alt setting.
    save, on = out.find(b"\x1b[?1002;1006s"), out.find(b"\x1b[?1002h")
    if save < 0 or on < save:
        problems.append(f"{name}: the mouse modes not saved before they are asked for")
    off, restore = out.rfind(b"\x1b[?1002l\x1b[?1006l"), out.rfind(b"\x1b[?1002;1006r")
    if restore < 0 or off < 0 or restore < off:
        problems.append(f"{name}: the mouse modes not given back at the end")
    if term.startswith("xterm") and (out.find(b"\x1b[?1036s") < 0
                                     or out.rfind(b"\x1b[?1036r") < out.find(b"\x1b[?1036h")):
        problems.append(f"{name}: the Alt setting not saved and given back")
print("\n".join(problems))
sys.exit(1 if problems else 0)
PYEOF
rm -rf "$WORK"
echo "terminal_probe: ok"
