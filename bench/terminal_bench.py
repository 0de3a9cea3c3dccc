#!/usr/bin/python3
"""Whole-program figures in a pseudo-terminal of 80x25 (TERM xterm-256color,
a UTF-8 locale), each against the peer (dialog) measured in the same run:

  chooser time     F2 on the form, Enter on the area, End and Enter on the
                   32 767-row directory list, until the form is back;
                   dialog --menu with the same rows, from exec to its exit
                   after End and Enter
  chooser memory   peak resident memory of those two sessions
  typed bytes      bytes sent for one character typed into the form's first
                   field; dialog --inputbox for one character
  bar bytes        bytes sent for the bar moved one row down the directory
                   list, against the fixed limit of 64
  start-up         exec to the form's first frame; dialog --form with three
                   fields, exec to its first frame
  session memory   peak resident memory of an ordinary session (one
                   character typed, Esc, No); dialog --form with one
                   character typed and Enter

A frame ends with its last byte before the terminal stays quiet for a while;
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
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

QUIET = 0.06     # seconds of silence that end a frame
TIMEOUT = 30.0   # seconds before a frame that never comes fails the run
BAR_LIMIT = 64   # bytes allowed for moving the bar one row

KEYS = {  # what an xterm sends in keypad (application) mode
    "F2": b"\x1bOQ", "End": b"\x1bOF", "Down": b"\x1bOB",
    "Enter": b"\r", "Esc": b"\x1b",
}


class Failure(Exception):
    pass


class Session:
    """A program on a fresh pseudo-terminal that is its controlling tty."""

    def __init__(self, argv, cwd):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "TMUX"))}
        env.update(TERM="xterm-256color", LANG="C.UTF-8", COLUMNS="80", LINES="25")

        def become_tty_owner():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.master = master
        self.out = bytearray()
        self.mark = 0
        self.last = None
        self.ended = None
        self.started = time.perf_counter()
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                                     preexec_fn=become_tty_owner, close_fds=True)
        os.close(slave)

    def _read(self, timeout):
        """One read of what the program sent; False after timeout or at its end."""
        if self.ended is not None:
            return False
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            data = os.read(self.master, 1 << 16)
        except OSError:  # EIO: every copy of the terminal's other side closed
            data = b""
        now = time.perf_counter()
        if not data:
            self.ended = now
            return False
        self.out += data
        self.last = now
        return True

    def frame(self, marker):
        """Waits for marker among the bytes since the last key, then for the
        quiet; returns the time of the frame's last byte."""
        deadline = time.perf_counter() + TIMEOUT
        while marker not in self.out[self.mark:]:
            if not self._read(deadline - time.perf_counter()):
                raise Failure(f"{self.proc.args[0]}: no {marker!r} on the screen "
                              f"(last bytes {bytes(self.out[-200:])!r})")
        while self._read(QUIET):
            pass
        return self.last

    def quiet(self):
        """The bytes sent since the last key, once the terminal is quiet."""
        deadline = time.perf_counter() + TIMEOUT
        while self._read(QUIET) and time.perf_counter() < deadline:
            pass
        return len(self.out) - self.mark

    def key(self, name):
        self.mark = len(self.out)
        sent = time.perf_counter()
        os.write(self.master, KEYS.get(name, name.encode()))
        return sent

    def end(self):
        """Waits for the program's end; returns the time it closed the terminal."""
        deadline = time.perf_counter() + TIMEOUT
        while self.ended is None and time.perf_counter() < deadline:
            self._read(deadline - time.perf_counter())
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
    s.key("Esc")
    s.frame(b"Save new information")
    s.key("N")
    s.end()
    return waited


def rqcfg_traffic(rqcfg, facility):
    """Bytes for one typed character and for the bar moved one row."""
    s = Session([rqcfg], facility)
    s.frame(b"Choose")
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
    s.key("Esc")
    s.frame(b"Save new information")
    s.key("N")
    s.end()
    return typed, bar


def rqcfg_start(rqcfg, facility, peak_file=None):
    """Seconds from exec to the form's first frame."""
    argv = [rqcfg] if peak_file is None else with_peak([rqcfg], peak_file)
    s = Session(argv, facility)
    first = s.frame(b"Choose")
    s.key("x")
    s.quiet()
    s.key("Esc")
    s.frame(b"Save new information")
    s.key("N")
    s.end()
    return first - s.started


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


FORM = ["dialog", "--form", "Configuration", "12", "64", "3",
        "Path to KORADMIN.EXE:", "1", "1", "", "1", "24", "36", "45",
        "Path to USERLOG.BBS:", "2", "1", "C:\\VAZU\\", "2", "24", "36", "45",
        "Offline Drive:", "3", "1", "", "3", "24", "2", "1"]


def dialog_form(peak_file=None):
    """Seconds from exec to dialog's form first frame."""
    s = Session(FORM if peak_file is None else with_peak(FORM, peak_file), None)
    first = s.frame(b"Offline")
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
            typed, bar = rqcfg_traffic(rqcfg, facility)
            add("PTY_TypedCharBytes", typed, "bytes")
            add("PTY_DialogInputCharBytes", dialog_input_bytes(), "bytes")
            add("PTY_BarRowBytes", bar, "bytes")
            add("PTY_BarRowLimit", BAR_LIMIT, "bytes")
            add("PTY_StartTime", rqcfg_start(rqcfg, facility) * 1e3, "ms")
            add("PTY_DialogFormStartTime", dialog_form() * 1e3, "ms")
            rqcfg_start(rqcfg, facility, peak)
            add("PTY_SessionPeakRSS", read_peak(peak), "MiB")
            dialog_form(peak)
            add("PTY_DialogFormPeakRSS", read_peak(peak), "MiB")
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
