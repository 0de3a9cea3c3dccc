"""The program's ordinary session in a pseudo-terminal of the test's own, 80x25:
the probe of the repeat answered as a terminal that carries it out does, Esc
once the form shows, No at the save prompt. Shared by the scripts that run it
under a fault (imported with TEST_SRC/e2e on sys.path)."""
import fcntl, os, pty, select, struct, termios, time

def form_session(argv, cwd, env, before_exec=None, timeout=15):
    """Runs argv in cwd with env (before_exec, when given, runs in the child
    just before the exec). Returns (status, output): status is the exit status
    (negative for a signal), None when the program did not end in time (it is
    then killed)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        if before_exec is not None:
            before_exec()
        os.execve(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out, answered, esc, no, reading = bytearray(), 0, False, False, True
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd] if reading else [], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            reading = bool(chunk)
            out.extend(chunk)
            for _ in range(out.count(b"\x1b[6n") - answered):
                answered += 1
                os.write(fd, b"\x1b[25;4R")
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            os.close(fd)
            return os.waitstatus_to_exitcode(status), bytes(out)
        if reading and b" Configuration " in out and not esc:
            time.sleep(0.05)
            os.write(fd, b"\x1b")
            esc = True
        if reading and b"Save new information?" in out and not no:
            os.write(fd, b"n")
            no = True
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return None, bytes(out)
