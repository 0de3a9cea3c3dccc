#!/usr/bin/python3
"""Whole-program figures in a pseudo-terminal of 80x25 (a UTF-8 locale),
each against a reference measured in the same run (dialog, or a fixed
limit):

On a line at full speed, TERM xterm-256color:
  chooser time     F2 on the form, Enter on the area, End and Enter on the
                   32 767-row directory list, until the form is back;
                   dialog --menu with the same rows, from exec to its exit
                   after End and Enter
  chooser memory   peak resident memory of those two sessions
  list End, Home   End on the directory list until its last row shows, then
                   Home until its first: End against Home, and both against
                   dialog --menu with the same keys
  start-up         exec to the form's first frame; dialog --form with four
                   fields, exec to its first frame
  session memory   peak resident memory of an ordinary session (one
                   character typed, Esc, No); dialog --form with one
                   character typed and Enter
Bytes written to the terminal, under TERM xterm-256color against fixed
limits, and under TERM screen (no repeat, no erase of characters) against
what the output through curses took there; and, as figures without a
target, under xterm-256color from a terminal that never answers the
program's probe of the repeat (so that it never uses the repeat):
  first screen     exec to the form's first frame
  form's return    Esc on the directory list until the form is back
  bar move         the bar moved one row (row 1 to row 2 of the list)
  typed character  one character typed into the form's first field (also
                   against dialog --inputbox)
On a slow line: the pseudo-terminal's speed set to 9 600 baud and to
57 600 (for 56 kbit/s), its output read by a relay that takes it at
9 600 and at 56 000 bits a second (ten bits a byte), as a serial line or a
modem would carry it; the time a byte arrives is when the line has carried
it:
  first screen     exec to the form's first frame; dialog --form's
  form's return    Esc on the directory list until the form is back;
                   against dialog --form's first screen
  held Downs       20 Downs at 25 a second on the directory list's last
                   page (from its top row), and from the list's top (the
                   last one scrolls): from the last key to the last byte of
                   the final picture, against a fixed limit, and against
                   dialog --menu's lag for the same keys

The terminal at the pseudo-terminal's other end answers the cursor-position
request (CSI 6 n) as an xterm that carries out the repeat (CSI n b) does:
its cursor follows the program's output (cursor addressing and movement,
text by cells, the repeat as the previous glyph that many more times) and
the answer, CSI row;column R, goes back as soon as the request has come
(on a slow line, once the line has carried the request there and the
answer back). The program probes the repeat at start-up and uses it only
after such an answer: its first picture has the repeat only when the
answers have reached it before that picture goes out (a race at full
speed: the picture follows the probe by well under a millisecond).

Times from exec run from the exec itself (taken in the child just before
it), not from this script's fork. A frame ends with its last byte before
the terminal stays quiet for a while;
the time of that byte is the figure, not the end of the quiet. A time over
several keys is the sum of the waits for the frames they bring, without
the quiet after each frame that this script takes before the next key. Peak resident
memory is the program's own high-water mark, from GNU time's %M (its small
process, not this script, is what the program is forked from).

  terminal_bench.py RQCFG MAKE_FACILITY OUTPUT.json [REPETITIONS]

Writes the figures as Google Benchmark JSON (one entry a repetition) for
bench/report.py."""
import fcntl
import json
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unicodedata

QUIET = 0.06       # seconds of silence that end a frame
SLOW_QUIET = 0.4   # the same on a slow line, where a held-back picture may follow a pause
TIMEOUT = 60.0     # seconds before a frame that never comes fails the run

# Fixed limits (bytes, milliseconds).
LIMITS = {
    "PTY_FirstScreenLimit": 1500, "PTY_FormReturnLimit": 1200, "PTY_BarRowLimit": 85,
    "PTY_TypedCharLimit": 12, "SLOW_HeldLimitLastPage": 500, "SLOW_HeldLimitTop": 1000,
}
# What the output through curses sent under TERM screen (same steps, bytes).
CURSES_SCREEN = {"PTY_ScreenFirstScreenCurses": 7714, "PTY_ScreenFormReturnCurses": 4008,
                 "PTY_ScreenBarRowCurses": 175, "PTY_ScreenTypedCharCurses": 33}

# A control sequence that ends in n: the terminal's answer to it may be due.
REQUEST = re.compile(rb"\x1b\[[\x30-\x3f]*n")

KEYS = {  # what an xterm sends in keypad (application) mode
    "F2": b"\x1bOQ", "End": b"\x1bOF", "Home": b"\x1bOH", "Down": b"\x1bOB", "Up": b"\x1bOA",
    "Enter": b"\r", "Esc": b"\x1b",
}
SPEEDS = {9600: termios.B9600, 57600: termios.B57600}


class Failure(Exception):
    pass


class Cursor:
    """Where the terminal at the other end of the line has its cursor, from
    the bytes it is sent, and its answers to the cursor-position request
    (CSI 6 n): enough of an xterm for the program's probe of the repeat
    (CSI n b) to get the answer that the bytes imply. rep says whether this
    terminal carries out the repeat (the previous glyph n more times) or
    ignores it; answers=False makes one that never answers. Text goes by in
    runs, so that following a whole screen costs the harness little time."""

    TOKEN = re.compile(
        rb"(?P<ascii>[\x20-\x7e]+)"
        rb"|(?P<utf8>(?:[\xc2-\xdf][\x80-\xbf]|[\xe0-\xef][\x80-\xbf]{2}|[\xf0-\xf4][\x80-\xbf]{3})+)"
        rb"|\x1b\[(?P<params>[\x30-\x3f]*)(?P<inter>[\x20-\x2f]*)(?P<final>[\x40-\x7e])"
        rb"|(?P<string>\x1b[\]PX^_].*?(?:\x07|\x1b\\))"
        rb"|\x1b(?P<esc_inter>[\x20-\x2f]*)(?P<esc_final>[\x30-\x5a\x5c-\x7e])", re.S)
    # What may still become one of those with the next bytes.
    UNFINISHED = re.compile(
        rb"\x1b(?:\[[\x30-\x3f]*[\x20-\x2f]*|[\x20-\x2f]*|[\]PX^_].*)?\Z"
        rb"|[\xc2-\xdf]\Z|[\xe0-\xef][\x80-\xbf]?\Z|[\xf0-\xf4][\x80-\xbf]{0,2}\Z", re.S)

    def __init__(self, rows=25, cols=80, rep=True, answers=True):
        self.rows, self.cols, self.rep, self.answers = rows, cols, rep, answers
        self.row = self.col = 0  # col == cols: at the right margin, the wrap pending
        self.saved = (0, 0)
        self.glyph = None        # the last graphic character, what a repeat repeats
        self.carry = b""         # the start of a sequence that the next bytes finish
        self.widths = {}

    def feed(self, data):
        """Takes the bytes as the terminal receives them; returns (index,
        answer) for each request among them: the answer goes back once the
        byte at index has arrived."""
        buf, base = self.carry + bytes(data), len(self.carry)
        self.carry = b""
        answers, pos = [], 0
        while pos < len(buf):
            m = self.TOKEN.match(buf, pos)
            if m is None:
                if self.UNFINISHED.match(buf, pos) and len(buf) - pos < 4096:
                    self.carry = buf[pos:]
                    break
                self._c0(buf[pos])  # a control character (or a stray byte, which shows nothing here)
                pos += 1
                continue
            pos = m.end()
            kind = m.lastgroup
            if kind == "ascii":
                self._advance(len(m.group(kind)), 1)
                self.glyph = chr(buf[pos - 1])
            elif kind == "utf8":
                self._text(m.group(kind).decode())
            elif kind == "final":
                if self._control(m.group("params"), m.group("inter"), m.group("final").decode()) and self.answers:
                    answer = b"\x1b[%d;%dR" % (self.row + 1, min(self.col, self.cols - 1) + 1)
                    answers.append((pos - 1 - base, answer))
            elif kind == "esc_final" and not m.group("esc_inter"):
                self._escape(m.group(kind))
        return answers

    def _width(self, ch):
        width = self.widths.get(ch)
        if width is None:
            width = (0 if unicodedata.combining(ch) or unicodedata.category(ch) in ("Mn", "Me", "Cf")
                     else 2 if unicodedata.east_asian_width(ch) in "WF" else 1)
            self.widths[ch] = width
        return width

    def _text(self, text):
        if all(self._width(ch) == 1 for ch in set(text)):
            self._advance(len(text), 1)
            self.glyph = text[-1]
            return
        for ch in text:
            width = self._width(ch)
            if width:
                self._advance(1, width)
                self.glyph = ch

    def _advance(self, count, width):
        """count glyphs of width cells written at the cursor."""
        while count > 0:
            if self.col + width > self.cols:  # the pending wrap, or no room for a wide one
                self.col = 0
                self.row = min(self.row + 1, self.rows - 1)
            fit = min(count, (self.cols - self.col) // width)
            self.col += fit * width
            count -= fit

    def _c0(self, b):
        if b == 0x0D:
            self.col = 0
        elif b in (0x0A, 0x0B, 0x0C):
            self.row = min(self.row + 1, self.rows - 1)
        elif b == 0x08:
            self.col = max(0, min(self.col, self.cols - 1) - 1)
        elif b == 0x09:
            self.col = min(self.cols - 1, (self.col // 8 + 1) * 8)

    def _escape(self, final):
        if final == b"7":
            self.saved = (self.row, self.col)
        elif final == b"8":
            self.row, self.col = self.saved
        elif final in (b"D", b"E"):  # IND, NEL
            self.row = min(self.row + 1, self.rows - 1)
            if final == b"E":
                self.col = 0
        elif final == b"M":  # RI
            self.row = max(self.row - 1, 0)

    def _control(self, params, inter, final):
        """One control sequence; True for a cursor-position request."""
        if inter:
            return False
        private = params[:1] in (b"?", b">", b"<", b"=")
        try:
            values = [int(v) if v else 0 for v in params.lstrip(b"?><=").split(b";")] if params else []
        except ValueError:  # sub-parameters: no cursor movement here
            return False
        n = values[0] if values and values[0] > 0 else 1
        if private:
            if final in "hl" and 1049 in values:  # the alternate screen saves and gives back the cursor
                if final == "h":
                    self.saved = (self.row, self.col)
                else:
                    self.row, self.col = self.saved
            return False
        col = min(self.col, self.cols - 1)
        if final in "Hf":
            self.row = min(max(values[0] if values and values[0] else 1, 1), self.rows) - 1
            self.col = min(max(values[1] if len(values) > 1 and values[1] else 1, 1), self.cols) - 1
        elif final in "AF":
            self.row = max(self.row - n, 0)
        elif final in "BE":
            self.row = min(self.row + n, self.rows - 1)
        elif final == "C":
            self.col = min(col + n, self.cols - 1)
        elif final == "D":
            self.col = max(col - n, 0)
        elif final in "G`":
            self.col = min(n, self.cols) - 1
        elif final == "d":
            self.row = min(n, self.rows) - 1
        elif final == "r":  # the scrolling region: the cursor to the top left
            self.row = self.col = 0
        elif final == "s" and not values:
            self.saved = (self.row, self.col)
        elif final == "u" and not values:
            self.row, self.col = self.saved
        elif final == "b":
            if self.rep and self.glyph is not None:
                self._advance(min(n, self.rows * self.cols), self._width(self.glyph))
        elif final == "n":
            return values == [6]
        if final in "EF":
            self.col = 0
        return False


class Session:
    """A program on a fresh pseudo-terminal that is its controlling tty. On a
    slow line (speed, carried) the terminal's speed is set and its output
    is read only as fast as that many bits a second carry it. The terminal
    at the line's other end answers the cursor-position requests among that
    output (Cursor, with rep and answers), each answer sent back once the
    request has arrived, over the slow line as fast as the line carries it."""

    def __init__(self, argv, cwd, term="xterm-256color", speed=None, carried=None, rep=True, answers=True):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        if speed is not None:
            modes = termios.tcgetattr(slave)
            modes[4] = modes[5] = SPEEDS[speed]
            termios.tcsetattr(slave, termios.TCSANOW, modes)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "TMUX", "STY"))}
        env.update(TERM=term, LANG="C.UTF-8", COLUMNS="80", LINES="25")

        # The time of the exec itself, taken in the child just before it: what
        # this script's own fork costs is no part of either program's start.
        exec_read, exec_write = os.pipe()

        def become_tty_owner():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            os.write(exec_write, struct.pack("d", time.perf_counter()))

        self.master = master
        self.rate = carried / 10.0 if carried else None  # bytes a second
        self.chunk = max(1, int(self.rate * 0.005)) if self.rate else 1 << 16
        self.quiet_for = SLOW_QUIET if self.rate else QUIET
        self.line_free = 0.0
        self.out = bytearray()
        self.cursor = Cursor(rep=rep, answers=answers)
        self.unfollowed = bytearray()  # output the terminal's cursor has not followed yet
        self.answers = []  # (when due, bytes) on their way back to the program
        self.mark = 0
        self.last = None
        self.ended = None
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                                     preexec_fn=become_tty_owner, close_fds=True)
        os.close(slave)
        os.close(exec_write)
        self.started = struct.unpack("d", os.read(exec_read, 8))[0]
        os.close(exec_read)

    def _answer(self):
        """Sends the terminal's answers that are due; the time the next one
        is due (or None)."""
        now = time.perf_counter()
        due = b""
        while self.answers and self.answers[0][0] <= now:
            due += self.answers.pop(0)[1]
        if due and self.ended is None:
            try:
                os.write(self.master, due)
            except OSError:  # the program has gone
                pass
        return self.answers[0][0] if self.answers else None

    def _step(self, until):
        """One read of what the program sent, waiting no later than until
        (sending the terminal's answers meanwhile as they fall due); False
        when nothing came by then, or at the program's end."""
        while True:
            if self.ended is not None:
                return False
            due = self._answer()
            wake = until if due is None else min(due, until)
            now = time.perf_counter()
            if self.rate and self.line_free > now:  # the line still carries what came before
                time.sleep(max(0.0, min(self.line_free, wake) - now))
                now = time.perf_counter()
                if now < self.line_free:
                    if wake < until:
                        continue  # an answer fell due
                    return False
            ready, _, _ = select.select([self.master], [], [], max(wake - now, 0))
            if not ready:
                self._follow(0, now)  # while the program is quiet
                if wake < until:
                    continue
                return False
            break
        try:
            data = os.read(self.master, self.chunk)
        except OSError:  # EIO: every copy of the terminal's other side closed
            data = b""
        now = time.perf_counter()
        if not data:
            self.ended = now
            return False
        self.out += data
        sent = max(now, self.line_free) if self.rate else now
        if self.rate:
            self.line_free = sent + len(data) / self.rate
            self.last = self.line_free
        else:
            self.last = now
        # The cursor follows the output at once where a request may be in
        # it, else once the program is quiet: the time it takes then delays
        # no read of a frame.
        self.unfollowed += data
        if REQUEST.search(self.unfollowed, max(0, len(self.unfollowed) - len(data) - 32)):
            self._follow(len(data), sent)
            self._answer()
        return True

    def _follow(self, new, sent):
        """The terminal's cursor through the output not followed yet, of
        which the last new bytes are the latest read, sent at sent; the
        answers to the requests among them on their way back."""
        if not self.unfollowed:
            return
        older = len(self.unfollowed) - new
        requests = self.cursor.feed(self.unfollowed)
        self.unfollowed.clear()
        for index, answer in requests:
            # The request's last byte at the terminal, then the answer back
            # over the line.
            arrived = sent + max(0, index - older + 1) / self.rate if self.rate else sent
            self.answers.append((arrived + (len(answer) / self.rate if self.rate else 0.0), answer))

    def _read(self, timeout):
        """Whether bytes come within timeout once the line is free."""
        start = max(time.perf_counter(), self.line_free if self.rate else 0.0)
        return self._step(start + timeout)

    def frame(self, marker):
        """Waits for marker among the bytes since the last key, then for the
        quiet; returns the time of the frame's last byte."""
        deadline = time.perf_counter() + TIMEOUT
        while marker not in self.out[self.mark:]:
            if time.perf_counter() > deadline or (not self._read(1.0) and self.ended is not None):
                raise Failure(f"{self.proc.args[0]}: no {marker!r} on the screen "
                              f"(last bytes {bytes(self.out[-200:])!r})")
        while self._read(self.quiet_for):
            pass
        return self.last

    def quiet(self):
        """The bytes sent since the last key, once the terminal is quiet."""
        deadline = time.perf_counter() + TIMEOUT
        while self._read(self.quiet_for) and time.perf_counter() < deadline:
            pass
        return len(self.out) - self.mark

    def key(self, name):
        self.mark = len(self.out)
        sent = time.perf_counter()
        os.write(self.master, KEYS.get(name, name.encode()))
        return sent

    def held(self, name, count, per_second):
        """The key held: count presses at per_second a second, read as the
        line carries the output meanwhile; returns the seconds from the last
        press to the last byte that came after it (0 when none did)."""
        self.mark = len(self.out)
        start = time.perf_counter()
        sent = None
        for n in range(count):
            due = start + n / per_second
            while time.perf_counter() < due:
                self._step(due)
            sent = time.perf_counter()
            os.write(self.master, KEYS[name])
        self.last = None
        while self._read(self.quiet_for):
            pass
        return max(0.0, self.last - sent) if self.last is not None else 0.0

    def end(self):
        """Waits for the program's end; returns the time it closed the terminal."""
        deadline = time.perf_counter() + TIMEOUT
        while self.ended is None and time.perf_counter() < deadline:
            self._step(deadline)
        if self.ended is None:
            self.proc.kill()
            raise Failure(f"{self.proc.args[0]} did not end")
        status = self.proc.wait(TIMEOUT)
        os.close(self.master)
        if status != 0:
            raise Failure(f"{self.proc.args[0]} ended with status {status}")
        return self.ended


def with_peak(argv, peak_file):
    return ["/usr/bin/time", "-q", "-f", "%M", "-o", peak_file] + argv


def read_peak(peak_file):
    with open(peak_file) as f:
        return int(f.read().split()[-1]) / 1024.0  # KiB to MiB


def leave_rqcfg(s):
    s.key("Esc")
    s.frame(b"Save new information")
    s.key("N")
    s.end()


# ---- The two programs' sessions ---------------------------------------------------

def rqcfg_chooser(rqcfg, facility, peak_file=None):
    """Seconds the chooser keeps its user waiting: from each key to the end
    of the frame it brings, from F2 on the form to the form back after End
    and Enter on the list."""
    argv = [rqcfg] if peak_file is None else with_peak([rqcfg], peak_file)
    s = Session(argv, facility)
    s.frame(b"Choose")
    waited = 0.0
    for key, marker in (("F2", b"Area List"), ("Enter", b"File Directories"), ("End", b"32767"),
                        ("Enter", b"Choose")):
        sent = s.key(key)
        waited += s.frame(marker) - sent
    leave_rqcfg(s)
    return waited


def rqcfg_end_home(rqcfg, facility):
    """Seconds from End to the list's last row shown, and from Home to its
    first row shown again, in the directory list."""
    s = Session([rqcfg], facility)
    s.frame(b"Choose")
    s.key("F2")
    s.frame(b"Area List")
    s.key("Enter")
    s.frame(b"File Directories")
    sent = s.key("End")
    end = s.frame(b"32767") - sent
    sent = s.key("Home")
    home = s.frame(b"PROGRAMS, DOORS 1") - sent  # the second row's text
    s.key("Esc")
    s.frame(b"Choose")
    leave_rqcfg(s)
    return end, home


def rqcfg_traffic(rqcfg, facility, term, answers=True):
    """Bytes of the first screen, one typed character, the bar moved one row
    and the form's return after the list; answers=False for a terminal that
    never answers the cursor-position request (the program's probe of the
    repeat)."""
    s = Session([rqcfg], facility, term, rep=term.startswith("xterm"), answers=answers)
    s.frame(b"Choose")
    first = len(s.out)
    s.key("x")
    typed = s.quiet()
    s.key("F2")
    s.frame(b"Area List")
    s.key("Enter")
    s.frame(b"File Directories")
    s.key("Down")
    bar = s.quiet()
    s.key("Esc")  # the list, back on the form
    s.frame(b"Choose")
    back = len(s.out) - s.mark
    leave_rqcfg(s)
    return first, typed, bar, back


def rqcfg_start(rqcfg, facility, peak_file=None):
    """Seconds from exec to the form's first frame."""
    argv = [rqcfg] if peak_file is None else with_peak([rqcfg], peak_file)
    s = Session(argv, facility)
    first = s.frame(b"Choose")
    s.key("x")
    s.quiet()
    leave_rqcfg(s)
    return first - s.started


def rqcfg_slow(rqcfg, facility, speed, carried, paths):
    """On a slow line: the first screen, the form's return after the list,
    and the lag after 20 held Downs on the last page and from the top."""
    s = Session([rqcfg], facility, speed=speed, carried=carried)
    first = s.frame(b"Choose") - s.started
    s.key("F2")
    s.frame(b"Area List")
    s.key("Enter")
    s.frame(b"File Directories")
    top = s.held("Down", 20, 25)  # the bar to row 21: the list scrolls once
    s.key("Enter")
    s.frame(b"Choose")
    check_chosen(s, paths[20], "20 Downs from the top")
    s.key("F2")
    s.frame(b"Area List")
    s.key("Enter")
    s.frame(b"File Directories")
    s.key("End")
    s.frame(b"32767")
    for _ in range(19):  # to the last page's top row
        s.key("Up")
        s.quiet()
    last_page = s.held("Down", 20, 25)
    sent = s.key("Esc")
    back = s.frame(b"Choose") - sent
    leave_rqcfg(s)
    return first, back, last_page, top


def check_chosen(s, path, what):
    if path.strip().encode() not in s.out[s.mark:]:
        print(f"terminal_bench: after {what} the form does not show {path.strip()}", file=sys.stderr)


def dialog_menu(rows, peak_file=None):
    """Seconds dialog keeps its user waiting: from exec to its first frame,
    from End to the last row shown, from Enter to its end."""
    argv = ["dialog", "--menu", "File Directories", "24", "64", "18"] + rows
    if peak_file is not None:
        argv = with_peak(argv, peak_file)
    s = Session(argv, None)
    waited = s.frame(b"COMMUNICATION") - s.started
    sent = s.key("End")
    waited += s.frame(b"100%") - sent  # the position shown under the list: at the end
    sent = s.key("Enter")
    return waited + s.end() - sent


def dialog_end_home(rows):
    s = Session(["dialog", "--menu", "File Directories", "24", "64", "18"] + rows, None)
    s.frame(b"COMMUNICATION")
    sent = s.key("End")
    waited = s.frame(b"100%") - sent
    sent = s.key("Home")
    waited += s.frame(b"0%") - sent
    s.key("Esc")
    s.proc.wait(TIMEOUT)
    os.close(s.master)
    return waited


def dialog_slow_menu(rows, speed, carried):
    """dialog --menu on a slow line: the lag after 20 held Downs from the top
    and on the last page (from its top row)."""
    s = Session(["dialog", "--menu", "File Directories", "24", "64", "18"] + rows, None,
                speed=speed, carried=carried)
    s.frame(b"COMMUNICATION")
    top = s.held("Down", 20, 25)
    s.key("End")
    s.frame(b"100%")
    for _ in range(17):  # to the last page's top row
        s.key("Up")
        s.quiet()
    last_page = s.held("Down", 20, 25)
    s.key("Esc")
    s.proc.wait(TIMEOUT)
    os.close(s.master)
    return last_page, top


FORM = ["dialog", "--form", "Configuration", "13", "64", "4",
        "Path to KORADMIN.EXE:", "1", "1", "", "1", "24", "36", "45",
        "Path to USERLOG.BBS:", "2", "1", "C:\\VAZU\\", "2", "24", "36", "45",
        "Offline Drive:", "3", "1", "", "3", "24", "2", "1",
        "Request Path:", "4", "1", "", "4", "24", "36", "45"]


def dialog_form(peak_file=None, speed=None, carried=None):
    """Seconds from exec to dialog's form first frame."""
    s = Session(FORM if peak_file is None else with_peak(FORM, peak_file), None, speed=speed, carried=carried)
    first = s.frame(b"Request Path")
    s.key("x")
    s.quiet()
    s.key("Enter")
    s.end()
    return first - s.started


def dialog_input_bytes():
    s = Session(["dialog", "--inputbox", "Path to KORADMIN.EXE:", "8", "64"], None)
    s.frame(b"KORADMIN")
    s.key("x")
    typed = s.quiet()
    s.key("Enter")
    s.end()
    return typed


def menu_rows(facility):
    """The directory list's rows as dialog's tags and items."""
    rows = []
    with open(os.path.join(facility, "ROWS.TXT"), encoding="latin-1") as f:
        for line in f:
            number, _, text = line.rstrip("\n").partition(" - ")
            rows += [number.strip(), "- " + text.rstrip()]
    return rows


def main():
    rqcfg, make_facility, output = (os.path.abspath(a) for a in sys.argv[1:4])
    repetitions = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    scratch = tempfile.mkdtemp(prefix="rqcfg-terminal-bench-")
    try:
        facility = os.path.join(scratch, "facility")
        os.mkdir(facility)
        subprocess.run([make_facility], cwd=facility, check=True)
        rows = menu_rows(facility)
        with open(os.path.join(facility, "PATHS.TXT"), encoding="latin-1") as f:
            paths = [line.rstrip("\n") for line in f]
        peak = os.path.join(scratch, "peak")
        figures = {}

        def add(name, value, unit):
            figures.setdefault(name, []).append((value, unit))

        # One warm-up of each, so that no figure pays for a cold cache.
        rqcfg_chooser(rqcfg, facility)
        dialog_menu(rows)
        rqcfg_start(rqcfg, facility)
        dialog_form()
        for _ in range(repetitions):
            # Ours and the peer's, one after the other, in every repetition.
            add("PTY_ChooserTime", rqcfg_chooser(rqcfg, facility) * 1e3, "ms")
            add("PTY_DialogMenuTime", dialog_menu(rows) * 1e3, "ms")
            rqcfg_chooser(rqcfg, facility, peak)
            add("PTY_ChooserPeakRSS", read_peak(peak), "MiB")
            dialog_menu(rows, peak)
            add("PTY_DialogMenuPeakRSS", read_peak(peak), "MiB")
            end, home = rqcfg_end_home(rqcfg, facility)
            add("PTY_EndTime", end * 1e3, "ms")
            add("PTY_HomeTime", home * 1e3, "ms")
            add("PTY_EndHomeTime", (end + home) * 1e3, "ms")
            add("PTY_DialogEndHomeTime", dialog_end_home(rows) * 1e3, "ms")
            first, typed, bar, back = rqcfg_traffic(rqcfg, facility, "xterm-256color")
            add("PTY_FirstScreenBytes", first, "bytes")
            add("PTY_TypedCharBytes", typed, "bytes")
            add("PTY_BarRowBytes", bar, "bytes")
            add("PTY_FormReturnBytes", back, "bytes")
            add("PTY_DialogInputCharBytes", dialog_input_bytes(), "bytes")
            first, typed, bar, back = rqcfg_traffic(rqcfg, facility, "xterm-256color", answers=False)
            add("PTY_NoProbeFirstScreenBytes", first, "bytes")
            add("PTY_NoProbeTypedCharBytes", typed, "bytes")
            add("PTY_NoProbeBarRowBytes", bar, "bytes")
            add("PTY_NoProbeFormReturnBytes", back, "bytes")
            first, typed, bar, back = rqcfg_traffic(rqcfg, facility, "screen")
            add("PTY_ScreenFirstScreenBytes", first, "bytes")
            add("PTY_ScreenTypedCharBytes", typed, "bytes")
            add("PTY_ScreenBarRowBytes", bar, "bytes")
            add("PTY_ScreenFormReturnBytes", back, "bytes")
            for name, value in list(LIMITS.items()) + list(CURSES_SCREEN.items()):
                add(name, value, "ms" if name.startswith("SLOW_") else "bytes")
        # Start-up and peak memory over more runs, ours and the peer's in
        # turn: a start takes milliseconds, a machine's hiccup as long, and a
        # difference of a few per cent must show.
        for _ in range(4 * repetitions):
            add("PTY_StartTime", rqcfg_start(rqcfg, facility) * 1e3, "ms")
            add("PTY_DialogFormStartTime", dialog_form() * 1e3, "ms")
        for _ in range(4 * repetitions):
            rqcfg_start(rqcfg, facility, peak)
            add("PTY_SessionPeakRSS", read_peak(peak), "MiB")
            dialog_form(peak)
            add("PTY_DialogFormPeakRSS", read_peak(peak), "MiB")
        # The slow lines: fewer repetitions, each takes seconds.
        for _ in range(max(1, (repetitions + 1) // 2)):
            for speed, carried, tag in ((9600, 9600, "9600"), (57600, 56000, "56k")):
                first, back, last_page, top = rqcfg_slow(rqcfg, facility, speed, carried, paths)
                add(f"SLOW{tag}_FirstScreen", first * 1e3, "ms")
                add(f"SLOW{tag}_FormReturn", back * 1e3, "ms")
                add(f"SLOW{tag}_HeldLastPage", last_page * 1e3, "ms")
                add(f"SLOW{tag}_HeldTop", top * 1e3, "ms")
                add(f"SLOW{tag}_DialogForm", dialog_form(speed=speed, carried=carried) * 1e3, "ms")
                last_page, top = dialog_slow_menu(rows, speed, carried)
                add(f"SLOW{tag}_DialogHeldLastPage", last_page * 1e3, "ms")
                add(f"SLOW{tag}_DialogHeldTop", top * 1e3, "ms")
        benchmarks = [{"name": name, "run_name": name, "run_type": "iteration",
                       "real_time": value, "time_unit": unit}
                      for name, values in figures.items() for value, unit in values]
        with open(output, "w") as f:
            json.dump({"benchmarks": benchmarks}, f, indent=1)
        for name, values in figures.items():
            print(f"{name}: median {statistics.median(v for v, _ in values):.2f} {values[0][1]} "
                  f"of {[round(v, 2) for v, _ in values]}", file=sys.stderr)
    except Failure as failure:
        print(f"terminal_bench: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
