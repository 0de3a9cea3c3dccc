#!/usr/bin/python3
"""The whole program and dialog over ssh, on a link that delays what it
carries: a private sshd on a free port of localhost (key-only, its own
host key and configuration), the ssh client in a pseudo-terminal of 80x25
under this script (TERM xterm-256color, the remote end in LC_ALL
C.UTF-8), and between the ssh client and sshd a TCP relay that holds each
chunk it reads back for 40 +- 20 ms, and in a second setting 80 +- 60 ms,
in each direction (uniform jitter; a chunk never overtakes an earlier one
of its direction):

  typed echo   characters typed one at a time into the form's first field
               (dialog --form's first field): from each key written at the
               client's terminal to the last byte of its echo arriving
               there, the mean over the characters of a session
  held Downs   20 Downs at 25 a second on the directory list from its top
               (the form, F2, Enter on the area; dialog --menu with the
               same rows): from the last key to the last byte of the final
               picture
  bytes        what each program sent to the terminal for the typed
               characters and for the held Downs

Each setting has one connection through its relay, an ssh master that the
sessions' clients (ssh -tt) hand their terminal to, so that no session
waits for a handshake over the slow link. Ours and dialog's sessions follow
each other in every repetition, and the jitter is seeded anew before each
typed key and before the held keys, by setting, repetition and key: both
programs meet the same delays for the same key and for the picture that
answers it (see relay). The terminal answers the program's
cursor-position request as terminal_bench.py's does, at the client's end of
the link, so the answer crosses the link too. A frame ends with its last
byte before the terminal stays quiet for longer than the link's round trip
can take (an echo: once it has begun, longer than the delays' spread); the
time of that byte is the figure.

  ssh_bench.py RQCFG MAKE_FACILITY OUTPUT.json [REPETITIONS]

Writes the figures as Google Benchmark JSON (one entry a repetition) for
bench/report.py with bench/targets_ssh. Every process it starts (sshd, the
relays, the ssh clients) ends with it, and its directory of keys and
configuration is removed. Run as root, it creates sshd's privilege
separation directory (/run/sshd) when missing, and leaves it."""
import collections
import os
import random
import select
import shlex
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_bench import (FORM, KEYS, TIMEOUT, Failure, Session, check_chosen, menu_rows,  # noqa: E402
                            write_figures)

SETTINGS = (("SSH40", 0.040, 0.020), ("SSH80", 0.080, 0.060))  # tag, mean delay, jitter (seconds)
TYPED = "C:\\KORVAL\\"     # what is typed into the first field, one character at a time
HELD = 20, 25              # Downs held: presses, presses a second
MARGIN = 0.06              # seconds of silence beyond the longest round trip that end a frame
SEED = "rqcfg-ssh-bench"


# ---- The relay --------------------------------------------------------------------

def relay(target_port, mean, jitter):
    """Takes one connection on a free port of localhost (printed on stdout)
    and carries it to target_port, each chunk read from either side sent on
    after mean +- jitter seconds (uniform), never before the chunks read
    before it on that side. The end of either side's stream follows its
    last chunk.

    Each line on stdin is a seed: the delays from then on are drawn from it
    anew, and "seeded" on stdout says so. Towards the server each chunk
    takes the next draw; back from it, a chunk takes the draw of the
    client's chunks delivered since the seed (the n-th for what comes after
    the n-th), the same for all that answer one key. So two programs given
    the same keys after the same seed meet the same delays for them and for
    the pictures that answer each, however many chunks either writes.
    Returns once both streams, or stdin, have ended."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    client, _ = listener.accept()
    listener.close()
    server = socket.create_connection(("127.0.0.1", target_port))
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    class Direction:
        def __init__(self, source, sink):
            self.source, self.sink = source, sink
            self.queue = collections.deque()  # (when due, bytes; b"" for the end)
            self.latest = 0.0                 # when the last chunk queued is due
            self.reading = True
            self.done = False

    up, down = Direction(client, server), Direction(server, client)
    draws = {}

    def seed(text):
        draws["up"] = random.Random(f"{text}:up")
        draws["down"] = random.Random(f"{text}:down")
        draws["delivered"] = 0  # the client's chunks delivered since the seed
        draws["answers"] = [draws["down"].uniform(mean - jitter, mean + jitter)]

    def delay(d):
        if d is up:
            return draws["up"].uniform(mean - jitter, mean + jitter)
        answers = draws["answers"]
        while len(answers) <= draws["delivered"]:
            answers.append(draws["down"].uniform(mean - jitter, mean + jitter))
        return answers[draws["delivered"]]

    seed(SEED)
    control = sys.stdin.fileno()
    pending = b""
    try:
        while not (up.done and down.done):
            now = time.perf_counter()
            for d in (up, down):
                while d.queue and d.queue[0][0] <= now:
                    _, data = d.queue.popleft()
                    if data:
                        d.sink.sendall(data)
                        if d is up:
                            draws["delivered"] += 1
                    else:
                        d.sink.shutdown(socket.SHUT_WR)
                        d.done = True
            dues = [d.queue[0][0] for d in (up, down) if d.queue]
            timeout = max(0.0, min(dues) - time.perf_counter()) if dues else None
            sources = [d.source for d in (up, down) if d.reading]
            ready, _, _ = select.select([control] + sources, [], [], timeout)
            now = time.perf_counter()
            if control in ready:  # before the chunks that came with it
                data = os.read(control, 4096)
                if not data:
                    break
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    seed(line.decode())
                    sys.stdout.write("seeded\n")
                    sys.stdout.flush()
            for d in (up, down):
                if d.source in ready:
                    data = d.source.recv(1 << 16)
                    d.latest = max(now + delay(d), d.latest)
                    d.queue.append((d.latest, data))
                    d.reading = bool(data)
    except OSError:  # either side gone at once: nothing more to carry
        pass
    finally:
        client.close()
        server.close()


# ---- The private sshd and its clients ---------------------------------------------

def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Link:
    """A private sshd on localhost (its keys and configuration in a
    directory of its own), the connections to it through the relays, and
    the ssh command lines that use them."""

    def __init__(self, scratch):
        self.dir = os.path.join(scratch, "ssh")
        os.mkdir(self.dir, 0o700)
        self.processes = []  # everything started, ended by close()
        self.sshd = None

    def start(self):
        """Makes the keys and the configuration, and starts sshd."""
        host_key = os.path.join(self.dir, "host_ed25519")
        self.client_key = os.path.join(self.dir, "client_ed25519")
        for key in (host_key, self.client_key):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "rqcfg-bench", "-f", key],
                           check=True, stdin=subprocess.DEVNULL)
        self.known_hosts = os.path.join(self.dir, "known_hosts")
        with open(host_key + ".pub") as f:
            host_public = f.read().split()
        with open(self.known_hosts, "w") as f:
            f.write(f"rqcfg-bench {host_public[0]} {host_public[1]}\n")
        shutil.copyfile(self.client_key + ".pub", os.path.join(self.dir, "authorized_keys"))
        if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
            os.makedirs("/run/sshd", 0o755, exist_ok=True)  # sshd's privilege separation needs it
        self.user = subprocess.run(["id", "-un"], check=True, capture_output=True, text=True).stdout.strip()
        self.host = f"{self.user}@127.0.0.1"
        config = os.path.join(self.dir, "sshd_config")
        for _ in range(5):  # a free port may be taken before sshd binds it
            self.port = free_port()
            with open(config, "w") as f:
                f.write("\n".join([
                    f"Port {self.port}", "ListenAddress 127.0.0.1", f"HostKey {host_key}",
                    f"PidFile {os.path.join(self.dir, 'sshd.pid')}",
                    f"AuthorizedKeysFile {os.path.join(self.dir, 'authorized_keys')}",
                    "AuthenticationMethods publickey", "PubkeyAuthentication yes",
                    "PasswordAuthentication no", "KbdInteractiveAuthentication no",
                    "PermitRootLogin prohibit-password", f"AllowUsers {self.user}", "UsePAM no",
                    "StrictModes no", "UseDNS no", "PrintMotd no", "PrintLastLog no",
                    "PermitUserEnvironment no", "X11Forwarding no",
                    "AllowTcpForwarding no", "AllowAgentForwarding no", "LogLevel ERROR", ""]))
            with open(self.log("sshd"), "w") as log:
                sshd = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=log)
            self.processes.append(sshd)
            if self._listening(sshd):
                self.sshd = sshd
                break
        else:
            raise Failure("sshd did not start: " + self.read_log("sshd"))
        # A newer client hides the timing of keys behind chaff: none here.
        self.options = ["-o", "ObscureKeystrokeTiming=no"] if subprocess.run(
            ["ssh", "-G", "-F", "/dev/null", "-o", "ObscureKeystrokeTiming=no", "x"],
            capture_output=True).returncode == 0 else []

    def log(self, name):
        return os.path.join(self.dir, name + ".log")

    def read_log(self, name):
        with open(self.log(name), errors="replace") as f:
            return f.read().strip()

    def _listening(self, sshd):
        deadline = time.perf_counter() + 10
        while time.perf_counter() < deadline:
            if sshd.poll() is not None:
                return False
            try:
                socket.create_connection(("127.0.0.1", self.port), 0.2).close()
                return True
            except OSError:
                time.sleep(0.02)
        return False

    def connect(self, tag, mean, jitter):
        """A connection through a relay of its own with that delay, shared
        by the sessions of the setting (tag): an ssh master, whose control
        socket the sessions' clients hand their terminal to. Returns the
        socket's path and the relay."""
        relay = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--relay", str(self.port),
                                  str(mean), str(jitter)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.processes.append(relay)
        port = relay.stdout.readline()
        if not port.strip().isdigit():
            raise Failure("the relay did not start")
        control = os.path.join(self.dir, f"control-{tag}")
        with open(self.log(f"master-{tag}"), "w") as log:
            master = subprocess.Popen(self._ssh(control) + ["-M", "-N", "-p", port.decode().strip(), self.host],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        self.processes.append(master)
        deadline = time.perf_counter() + TIMEOUT
        while subprocess.run(self._ssh(control) + ["-O", "check", self.host], capture_output=True).returncode:
            if master.poll() is not None or time.perf_counter() > deadline:
                raise Failure(f"ssh did not connect through the relay: {self.read_log(f'master-{tag}')}")
            time.sleep(0.05)
        return control, relay

    def _ssh(self, control):
        return ["ssh", "-F", "/dev/null", "-S", control, "-i", self.client_key,
                "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o", f"UserKnownHostsFile={self.known_hosts}",
                "-o", "GlobalKnownHostsFile=/dev/null", "-o", "HostKeyAlias=rqcfg-bench",
                "-o", "StrictHostKeyChecking=yes", "-o", "UpdateHostKeys=no", "-o", "EscapeChar=none",
                "-o", "ControlPersist=no", "-o", "ForwardAgent=no", "-o", "ForwardX11=no",
                "-o", "ServerAliveInterval=0", "-o", "LogLevel=ERROR", *self.options]

    def command(self, control, remote):
        """ssh -tt to the remote shell command line, over the connection
        of control."""
        return self._ssh(control) + ["-tt", "-o", "ControlMaster=no", self.host, remote]

    def close(self):
        """Ends the clients, the connections and their relays, then sshd
        once its connections' processes have gone."""
        def stop(procs):
            for proc in procs:
                if proc.poll() is None:
                    proc.terminate()
            for proc in procs:
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        stop([p for p in reversed(self.processes) if p is not self.sshd])
        deadline = time.perf_counter() + 5
        while self.sshd is not None and self._children(self.sshd.pid) and time.perf_counter() < deadline:
            time.sleep(0.05)
        if self.sshd is not None:
            stop([self.sshd])
        for proc in self.processes:  # an sshd that never listened
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.processes.clear()

    @staticmethod
    def _children(pid):
        found = []
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
        return found


class Setting:
    """One delay of the link: its connection, and how long a quiet ends a
    frame there."""

    def __init__(self, link, tag, mean, jitter):
        self.tag, self.link = tag, link
        self.control, self.relay = link.connect(tag, mean, jitter)
        self.round_trip = 2 * (mean + jitter)  # the longest a key's answer can take
        self.spread = 2 * jitter               # the most the delays of two chunks differ

    def seed(self, seed):
        """The delays from now on drawn from seed: the same key in the same
        repetition meets the same delays with either program."""
        self.relay.stdin.write(f"{self.tag}:{seed}\n".encode())
        self.relay.stdin.flush()
        if self.relay.stdout.readline() != b"seeded\n":
            raise Failure("the relay has gone")


class Remote:
    """One session over a setting's connection: the ssh client in a
    pseudo-terminal as terminal_bench.py's Session, a frame that a key
    brings ended by a quiet longer than the link's slowest round trip."""

    def __init__(self, setting, remote, cwd):
        self.setting = setting
        self.s = Session(setting.link.command(setting.control, remote), cwd)
        setting.link.processes.append(self.s.proc)
        self.s.quiet_for = setting.round_trip + MARGIN

    def settle(self):
        """Reads until the terminal has been quiet for a while."""
        self.s.quiet()

    def echo(self, key, seed):
        """Seconds from the key to the last byte of what it brings, and the
        bytes it brings: once its first byte has come, the rest comes
        within the spread of the delays. The delays from the key on are
        drawn from seed."""
        s = self.s
        self.setting.seed(seed)
        sent = s.key(key)
        deadline = sent + TIMEOUT
        while len(s.out) == s.mark:
            if not s._read(0.5) and (s.ended is not None or time.perf_counter() > deadline):
                raise Failure(f"no echo of {key!r} (last bytes {bytes(s.out[-200:])!r})")
        while s._read(self.setting.spread + MARGIN):
            pass
        return s.last - sent, len(s.out) - s.mark

    def held(self, name, count, per_second, seed):
        """The key held: count presses at per_second a second; seconds from
        the last press to the last byte after it, and the bytes sent from
        the first press on. The final picture may come a whole round trip
        after the last press: the quiet is taken only after that. The
        delays from the first press on are drawn from seed."""
        s = self.s
        self.setting.seed(seed)
        s.mark = len(s.out)
        start = time.perf_counter()
        sent = None
        for n in range(count):
            due = start + n / per_second
            while time.perf_counter() < due:
                s._step(due)
            sent = time.perf_counter()
            os.write(s.master, KEYS[name])
        last = None
        while True:
            if s._read(s.quiet_for):
                last = s.last
            elif time.perf_counter() > sent + self.setting.round_trip + s.quiet_for or s.ended is not None:
                break
        return max(0.0, last - sent) if last is not None else 0.0, len(s.out) - s.mark

    def end(self):
        self.s.end()
        self.setting.link.processes.remove(self.s.proc)


# ---- The two programs' sessions ---------------------------------------------------

def remote(cwd, argv):
    """The remote shell's command line: argv run in cwd, in the locale and
    terminal of the session."""
    return (f"cd {shlex.quote(cwd)} && exec "
            + shlex.join(["env", "TERM=xterm-256color", "LC_ALL=C.UTF-8", "LANG=C.UTF-8"] + argv))


def rqcfg_session(setting, label, rqcfg, facility, paths):
    """Typed echo in the form's first field, then 20 held Downs on the
    directory list from its top."""
    r = Remote(setting, remote(facility, [rqcfg]), facility)
    s = r.s
    s.frame(b"Choose")
    r.settle()  # the answer to the probe has come back, and what follows it
    times, typed_bytes = [], 0
    for n, ch in enumerate(TYPED):
        waited, sent = r.echo(ch, f"{label}:typed:{n}")
        times.append(waited)
        typed_bytes += sent
    s.key("F2")
    s.frame(b"Area List")
    s.key("Enter")
    s.frame(b"File Directories")
    held, held_bytes = r.held("Down", *HELD, f"{label}:held")
    s.key("Enter")
    s.frame(b"Choose")
    check_chosen(s, paths[HELD[0]], "20 Downs from the top")
    s.key("Esc")
    s.frame(b"Save new information")
    s.key("N")
    r.end()
    return statistics.mean(times), typed_bytes, held, held_bytes


def dialog_form_session(setting, label, scratch):
    r = Remote(setting, remote(scratch, FORM), scratch)
    r.s.frame(b"Request Path")
    r.settle()
    times, typed_bytes = [], 0
    for n, ch in enumerate(TYPED):
        waited, sent = r.echo(ch, f"{label}:typed:{n}")
        times.append(waited)
        typed_bytes += sent
    r.s.key("Enter")
    r.end()
    return statistics.mean(times), typed_bytes


def dialog_menu_session(setting, label, scratch, rows_file):
    """dialog --menu with the directory list's rows (read from a file on
    the remote side: too many for one ssh command line)."""
    script = 'mapfile -t rows < "$1" && exec dialog --menu "File Directories" 24 64 18 "${rows[@]}"'
    r = Remote(setting, remote(scratch, ["bash", "-c", script, "menu", rows_file]), scratch)
    r.s.frame(b"COMMUNICATION")
    r.settle()
    held, held_bytes = r.held("Down", *HELD, f"{label}:held")
    r.s.key("Enter")
    r.end()
    return held, held_bytes


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--relay":
        relay(int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]))
        return 0
    if len(sys.argv) < 4:
        print("usage: ssh_bench.py RQCFG MAKE_FACILITY OUTPUT.json [REPETITIONS]", file=sys.stderr)
        return 2
    rqcfg, make_facility, output = (os.path.abspath(a) for a in sys.argv[1:4])
    repetitions = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    # A termination ends the run as an error does: everything is cleaned up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(129))
    scratch = tempfile.mkdtemp(prefix="rqcfg-ssh-bench-")
    link = None
    try:
        os.chmod(scratch, 0o755)
        facility = os.path.join(scratch, "facility")
        os.mkdir(facility)
        subprocess.run([make_facility], cwd=facility, check=True, stdout=subprocess.DEVNULL)
        rows_file = os.path.join(scratch, "menu-rows")
        with open(rows_file, "w", encoding="utf-8") as f:
            f.write("".join(row + "\n" for row in menu_rows(facility)))
        with open(os.path.join(facility, "PATHS.TXT"), encoding="latin-1") as f:
            paths = [line.rstrip("\n") for line in f]
        link = Link(scratch)
        link.start()
        settings = [Setting(link, *s) for s in SETTINGS]
        figures = {}

        def add(name, value, unit):
            figures.setdefault(name, []).append((value, unit))

        # One warm-up of each at the first setting, so that no figure pays
        # for a cold cache.
        rqcfg_session(settings[0], "warm-up", rqcfg, facility, paths)
        dialog_form_session(settings[0], "warm-up", scratch)
        dialog_menu_session(settings[0], "warm-up", scratch, rows_file)
        for repetition in range(repetitions):
            for setting in settings:
                tag = setting.tag
                echo, typed_bytes, held, held_bytes = rqcfg_session(setting, repetition, rqcfg, facility, paths)
                add(f"{tag}_TypedEcho", echo * 1e3, "ms")
                add(f"{tag}_TypedEchoBytes", typed_bytes, "bytes")
                add(f"{tag}_HeldDowns", held * 1e3, "ms")
                add(f"{tag}_HeldDownsBytes", held_bytes, "bytes")
                echo, typed_bytes = dialog_form_session(setting, repetition, scratch)
                add(f"{tag}_DialogTypedEcho", echo * 1e3, "ms")
                add(f"{tag}_DialogTypedEchoBytes", typed_bytes, "bytes")
                held, held_bytes = dialog_menu_session(setting, repetition, scratch, rows_file)
                add(f"{tag}_DialogHeldDowns", held * 1e3, "ms")
                add(f"{tag}_DialogHeldDownsBytes", held_bytes, "bytes")
        write_figures(figures, output)
    except Failure as failure:
        print(f"ssh_bench: {failure}", file=sys.stderr)
        return 1
    finally:
        if link is not None:
            link.close()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
