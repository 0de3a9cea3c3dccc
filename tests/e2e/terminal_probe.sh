# What the program asks of the terminal, read from the bytes it sends in a
# pseudo-terminal of our own (TERM xterm-256color, which describes rep): the
# repeat of a character only once the terminal has answered the probe that
# it carries it out (never for a terminal that ignores it or does not
# answer; the first picture waits for the answers), and the mouse reports and xterm's Alt setting saved before they
# are asked for and given back at the end.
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

def session(answer):
    """The whole program once: the form, F2 and Esc (the form's return repaints
    the shade where the list was), Esc and No. answer: the column the terminal
    reports after each probe (4: it carried the repeat out; 2: it ignored it),
    or None for a terminal that does not answer."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execve(rqcfg, [rqcfg], dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8"))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out = bytearray()
    answered = 0
    def pump(until, timeout=10):
        nonlocal answered
        deadline = time.monotonic() + timeout
        while until not in out:
            if time.monotonic() > deadline:
                sys.exit(f"answer {answer}: timed out waiting for {until!r}")
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    out.extend(os.read(fd, 65536))
                except OSError:
                    return
            while answer is not None and len(PROBE.findall(bytes(out))) > answered:
                answered += 1
                os.write(fd, f"\x1b[25;{answer}R".encode())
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
        sys.exit(f"answer {answer}: status {status}")
    return bytes(out), after

problems = []
for answer in (4, 2, None):
    out, after = session(answer)
    probes = PROBE.findall(out)
    if [p for p in probes] != [b" ", b"\xc2\xa0"]:
        problems.append(f"answer {answer}: the probes were {probes!r}")
    # The repeats of the pictures: those of the probe itself left out.
    pictures = PROBE.sub(b"", out)
    repeats = REPEAT.findall(pictures)
    if answer == 4:
        # The first picture waited for the answers: its shade is repeated;
        # so is the shade repainted where the list was.
        first = pictures[:max(pictures.find(b" Configuration "), 0)]
        if not re.search(rb"\xe2\x96\x91\x1b\[\d+b", first):
            problems.append("answer 4: the first picture repeats no shade")
        if not re.search(rb"\xe2\x96\x91\x1b\[\d+b", after):
            problems.append("answer 4: the form's return repeats no shade")
    elif repeats:
        problems.append(f"answer {answer}: {len(repeats)} repeats sent to a terminal that "
                        + ("ignores them" if answer else "never answered"))
    # The mouse modes and Alt setting saved before they are asked for, and
    # given back after they are switched off.
    save, on = out.find(b"\x1b[?1002;1006s"), out.find(b"\x1b[?1002h")
    if save < 0 or on < save:
        problems.append(f"answer {answer}: the mouse modes not saved before they are asked for")
    off, restore = out.rfind(b"\x1b[?1002l\x1b[?1006l"), out.rfind(b"\x1b[?1002;1006r")
    if restore < 0 or off < 0 or restore < off:
        problems.append(f"answer {answer}: the mouse modes not given back at the end")
    if out.find(b"\x1b[?1036s") < 0 or out.rfind(b"\x1b[?1036r") < out.find(b"\x1b[?1036h"):
        problems.append(f"answer {answer}: the Alt setting not saved and given back")
print("\n".join(problems))
sys.exit(1 if problems else 0)
PYEOF
rm -rf "$WORK"
echo "terminal_probe: ok"
