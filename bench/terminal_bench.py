#!/usr/bin/python3
"""Whole-program figures in a pseudo-terminal of 80x25 (a UTF-8 locale),
each against a reference measured in the same run (dialog, a floor worked
out from the pictures, or a fixed limit):

On a line at full speed, TERM xterm-256color:
  chooser keys     the time the chooser's keys keep the user waiting: F2 on
                   the form, Enter on the area, End and Enter on the
                   32 767-row directory list, until the form is back;
                   dialog --menu with the same rows: End and Enter from its
                   first frame until its exit
  chooser run      the same sessions from exec to exit (the program's also
                   has Esc and No to leave), the harness's pauses between
                   keys left out
  chooser memory   peak resident memory of those two sessions
  list End, Home   End on the directory list until its last row shows, then
                   Home until its first: End against Home, and both against
                   dialog --menu with the same keys
  start-up         exec to the form's first frame; dialog --form with four
                   fields, exec to its first frame
  session memory   peak resident memory of an ordinary session (one
                   character typed, Esc, No); dialog --form with one
                   character typed and Enter
Bytes written to the terminal, for four steps of each program under one
TERM, against dialog's for the like step under the same TERM:
  first screen     exec to the form's first frame; dialog --form's
  form's return    Esc on the directory list until the form is back;
                   dialog --menu ... --and-widget --form ...: from Enter on
                   the menu until the form's frame is complete. dialog's is a
                   lower bound: its return draws the form over the menu and
                   does not repaint the area the menu covered
  bar move         the bar moved one row (row 1 to row 2 of the list); one
                   Down in dialog --menu with the same rows
  typed character  one character typed into the form's first field; into
                   dialog --inputbox
under TERM xterm-256color from a terminal that answers the program's
probe as one that carries out the repeat (so that the program uses it),
tmux-256color, linux, screen, and xterm-256color from a terminal that never
answers (so that the program never uses the repeat). Under the last two the
program's bytes are also set against the floor of the step, and dialog's
against its own: the fewest bytes that take the terminal from the picture
before the step to the picture after it (floor_bytes: the glyphs of the
cells that change and the shortest cursor moves between them; no colours,
no modes, no erases), the pictures being this harness's emulation of the
output (Terminal).
On a slow line: the pseudo-terminal's speed set to 9 600 baud and to
57 600 (for 56 kbit/s), its output read by a relay that takes it at
9 600 and at 56 000 bits a second (ten bits a byte), as a serial line or a
modem would carry it; the time a byte arrives is when the line has carried
it:
  first screen     exec to the form's first frame; dialog --form's
  form's return    Esc on the directory list until the form is back;
                   dialog --menu ... --and-widget --form ... from Enter on
                   the menu to the form's last byte (a lower bound, as above)
  held Downs       20 Downs at 25 a second on the directory list's last
                   page (from its top row), and from the list's top (the
                   last one scrolls): from the last key to the last byte of
                   the final picture, against a fixed limit, and against
                   dialog --menu's lag for the same keys

The terminal at the pseudo-terminal's other end (Terminal) follows the
output and answers the cursor-position request (CSI 6 n) as the terminal
of that TERM would: an xterm carries out the repeat (CSI n b), tmux only
for an ASCII glyph right before it, screen and the Linux console ignore it;
the answer, CSI row;column R, goes back as soon as the request has come (on
a slow line, once the line has carried the request there and the answer
back). The program probes the repeat at start-up and uses it only after
such an answer. Keys are what the TERM's description says they send.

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
bench/report.py. A picture that differs in its glyphs from the one under
xterm-256color for the same step is told on stderr (a line that starts
"terminal_bench: picture"): its byte figures then measure a wrong screen."""
import collections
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
ROWS, COLS = 25, 80

# The fixed limits that remain (milliseconds): the lag after held Downs.
LIMITS = {"SLOW_HeldLimitLastPage": 500, "SLOW_HeldLimitTop": 1000}

# A control sequence that ends in n: the terminal's answer to it may be due
# (the Linux console also takes the 8-bit CSI, 0x9b, outside UTF-8).
REQUEST = re.compile(rb"(?:\x1b\[|\x9b)[\x30-\x3f]*n")

KEYS = {  # what an xterm sends in keypad (application) mode
    "F2": b"\x1bOQ", "End": b"\x1bOF", "Home": b"\x1bOH", "Down": b"\x1bOB", "Up": b"\x1bOA",
    "Enter": b"\r", "Esc": b"\x1b",
}
# The keys' names in terminfo: under each TERM the harness sends what its
# description says the key sends (both programs turn the keypad on where
# the description has a way to).
KEY_CAPABILITIES = {"F2": "kf2", "End": "kend", "Home": "khome", "Down": "kcud1", "Up": "kcuu1"}
SPEEDS = {9600: termios.B9600, 57600: termios.B57600}


class Failure(Exception):
    pass


# The terminals at the far end of the line, by the name the figures use:
# the TERM the programs get, and how the emulation behaves where terminals
# differ. rep: "any" carries out the repeat (CSI n b) for the previous
# glyph, whatever it is, wrapping at the margin as text does (xterm);
# "ascii" only right after an ASCII glyph (the alternate character set's
# included), never past the row's end, and any other byte in between
# (a control, an escape, a UTF-8 glyph, another repeat) makes it do nothing,
# as tmux 3.3 does though its description lacks rep; None ignores it. bce:
# erases fill with the current background (tmux does though its
# description lacks bce). console: the Linux console (below).
TERMINALS = {
    "xterm": dict(term="xterm-256color", rep="any", bce=True, answers=True),
    "xterm-silent": dict(term="xterm-256color", rep="any", bce=True, answers=False),
    "screen": dict(term="screen", rep=None, bce=False, answers=True),
    "tmux": dict(term="tmux-256color", rep="ascii", bce=True, answers=True, report_past_margin=True),
    "linux": dict(term="linux", rep=None, bce=True, answers=True, console=True),
}

# Looks: (foreground, background, attributes); a colour is None for the
# default, a palette index (the 16 basic ones as 0..15 however they were
# asked for) or an (r, g, b) triple.
BOLD, DIM, ITALIC, UNDERLINE, BLINK, REVERSE, INVISIBLE, STRIKE = (1 << n for n in range(8))
SGR_ON = {1: BOLD, 2: DIM, 3: ITALIC, 4: UNDERLINE, 5: BLINK, 7: REVERSE, 8: INVISIBLE, 9: STRIKE}
SGR_OFF = {22: BOLD | DIM, 23: ITALIC, 24: UNDERLINE, 25: BLINK, 27: REVERSE, 28: INVISIBLE, 29: STRIKE}
DEFAULT_LOOK = (None, None, 0)
BLANK = (" ", DEFAULT_LOOK)
BLANKS = (" ", "\u00a0")

# The DEC special graphics set (ESC ( 0, or ESC ) 0 and SO): what its bytes
# 0x5f..0x7e show.
DEC_GRAPHICS = dict(zip(range(0x5f, 0x7f), "\u00a0\u25c6\u2592\u2409\u240c\u240d\u240a\u00b0\u00b1\u2424"
                                          "\u240b\u2518\u2510\u250c\u2514\u253c\u23ba\u23bb\u2500\u23bc"
                                          "\u23bd\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03c0\u2260"
                                          "\u00a3\u00b7"))
# Code page 437, the Linux console's ESC ( U (and its null mapping): what
# each byte shows.
CP437 = ([" "] + [chr(c) for c in (
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
    0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC)]
         + [chr(c) for c in range(0x20, 0x7f)] + ["\u2302"] + list(bytes(range(0x80, 0x100)).decode("cp437")))
# The console's byte-to-glyph maps, by the final byte that designates them.
CONSOLE_MAPS = {
    "B": [chr(b) for b in range(256)],                                   # Latin-1
    "0": [DEC_GRAPHICS.get(b, chr(b)) for b in range(256)],              # VT100 graphics
    "U": CP437,                                                          # IBM PC
    "K": [chr(b) for b in range(256)],                                   # the user's (as loaded: not known here)
}
# The console's C0 codes that act rather than show: always when it shows
# controls (SO, SGR 11 and 12), and otherwise outside UTF-8.
CTRL_ALWAYS = 0x0800F501
CTRL_ACTION = 0x0D00FF81


class Picture(collections.namedtuple("Picture", "cells row col visible")):
    """What the terminal shows: cells[row][col] = (glyph, look), the
    cursor (col == COLS: just past the right margin, the wrap pending) and
    whether it is shown."""


def shown(cell):
    """What a cell looks like to the eye: the colours after reverse video,
    and of a blank only its background and the lines drawn through it."""
    glyph, (fg, bg, attrs) = cell
    fg = "fg" if fg is None else fg
    bg = "bg" if bg is None else bg
    if attrs & REVERSE:
        fg, bg = bg, fg
    if attrs & INVISIBLE or glyph in BLANKS:
        return (" ", bg, attrs & (UNDERLINE | STRIKE))
    return (glyph, fg, bg, attrs & ~(REVERSE | INVISIBLE))


class Terminal:
    """The terminal at the other end of the line: a screen model of 80x25
    that follows the bytes it is sent (cursor addressing and movement, text
    by cells in UTF-8, the repeat, SGR, erases and insertions, the
    scrolling region with index and reverse index, the alternate screen,
    the character sets), so that the harness can answer the cursor-position
    request (CSI 6 n) as the emulated terminal would, and take the picture
    before and after each step. kind is a key of TERMINALS; answers=False
    makes one that never answers. Text goes by in runs, so that following a
    whole screen costs the harness little time.

    The Linux console (console=True) starts in UTF-8 and leaves it on
    ESC % @ (ESC % G or ESC % 8 go back): outside UTF-8 each byte is one
    cell, through the map of G0 or G1 (ESC ( B Latin-1, ESC ( 0 VT100
    graphics, ESC ( U code page 437, ESC ( K the user's; SGR 11 and 12 the
    null mapping, code page 437 with a font of it), 0x9b is CSI, and the C0
    codes that do nothing there show a glyph. SO (and SGR 11, 12) also make
    it show controls, which leaves UTF-8 decoding off until SI (or SGR 10).
    It ignores the repeat and the alternate screen."""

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
    # The console outside UTF-8: bytes, and the 8-bit CSI.
    BYTE_TOKEN = re.compile(
        rb"(?P<bytes>[\x20-\x7e\x80-\x9a\x9c-\xff]+)"
        rb"|(?:\x1b\[|\x9b)(?P<params>[\x30-\x3f]*)(?P<inter>[\x20-\x2f]*)(?P<final>[\x40-\x7e])"
        rb"|(?P<string>\x1b[\]PX^_].*?(?:\x07|\x1b\\))"
        rb"|\x1b(?P<esc_inter>[\x20-\x2f]*)(?P<esc_final>[\x30-\x5a\x5c-\x7e])", re.S)
    BYTE_UNFINISHED = re.compile(
        rb"(?:\x1b\[|\x9b)[\x30-\x3f]*[\x20-\x2f]*\Z|\x1b(?:[\x20-\x2f]*|[\]PX^_].*)?\Z", re.S)

    def __init__(self, kind="xterm", answers=None, rows=ROWS, cols=COLS):
        profile = TERMINALS[kind]
        self.rows, self.cols = rows, cols
        self.rep, self.bce = profile["rep"], profile["bce"]
        self.answers = profile["answers"] if answers is None else answers
        self.console = profile.get("console", False)
        self.report_past_margin = profile.get("report_past_margin", False)
        self.widths = {}
        self.carry = b""  # the start of a sequence that the next bytes finish
        self._reset()

    def _reset(self):
        self.grid = [[BLANK] * self.cols for _ in range(self.rows)]
        self.other = None   # the screen that the alternate one hides
        self.row = self.col = 0
        self.look = DEFAULT_LOOK
        self.top, self.bottom = 0, self.rows - 1
        self.charsets = ["B", "B"]  # G0, G1
        self.shift = 0              # which of them is in use (SI, SO)
        self.utf8 = True
        self.show_controls = False  # the console's display of controls
        self.null_map = self.meta = False
        self.wrap = True
        self.insert = False
        self.visible = True
        self.saved = (0, 0, DEFAULT_LOOK, ["B", "B"], 0)
        self.last = None  # the glyph a repeat repeats

    # ---- what the harness asks of it ----

    def picture(self):
        return Picture([row[:] for row in self.grid], self.row, self.col, self.visible)

    def feed(self, data):
        """Takes the bytes as the terminal receives them; returns (index,
        answer) for each request among them: the answer goes back once the
        byte at index has arrived."""
        buf, base = self.carry + bytes(data), len(self.carry)
        self.carry = b""
        answers, pos, end = [], 0, len(buf)
        while pos < end:
            decoding = self.utf8 and not self.show_controls
            m = (self.TOKEN if decoding else self.BYTE_TOKEN).match(buf, pos)
            if m is None:
                if (self.UNFINISHED if decoding else self.BYTE_UNFINISHED).match(buf, pos) and end - pos < 4096:
                    self.carry = buf[pos:]
                    break
                self._byte(buf[pos], decoding)
                pos += 1
                continue
            pos = m.end()
            kind = m.lastgroup
            if kind == "ascii":
                self._ascii(m.group(kind))
                continue
            if kind == "utf8":
                self._put(m.group(kind).decode(), self.rep == "any")
                continue
            if kind == "bytes":
                self._put("".join(self._byte_map()[b] for b in m.group(kind)), False)
                continue
            if kind == "final":
                if self._control(m.group("params"), m.group("inter"), m.group("final").decode()) and self.answers:
                    answers.append((pos - 1 - base, self._position_report()))
            elif kind == "esc_final":
                self._escape(m.group("esc_inter"), m.group(kind))
            if self.rep == "ascii":
                self.last = None
        return answers

    def _position_report(self):
        col = self.col if self.report_past_margin else min(self.col, self.cols - 1)
        return b"\x1b[%d;%dR" % (self.row + 1, col + 1)

    # ---- text ----

    def _width(self, ch):
        width = self.widths.get(ch)
        if width is None:
            width = (0 if unicodedata.combining(ch) or unicodedata.category(ch) in ("Mn", "Me", "Cf")
                     else 2 if unicodedata.east_asian_width(ch) in "WF" else 1)
            self.widths[ch] = width
        return width

    def _ascii(self, raw):
        text = raw.decode("ascii")
        if self.charsets[self.shift] == "0" and not self.console:
            text = text.translate(DEC_GRAPHICS)
        self._put(text, self.rep is not None)

    def _byte_map(self):
        table = CP437 if self.null_map else CONSOLE_MAPS.get(self.charsets[self.shift], CONSOLE_MAPS["B"])
        return [table[b | 0x80] for b in range(256)] if self.meta else table

    def _byte(self, b, decoding):
        """A byte that no token takes: a C0 control, DEL, a stray byte."""
        if self.console and not decoding and (b < 0x20 or b == 0x7f):
            shows = (b == 0x7f and self.show_controls) or (b < 0x20 and b != 0 and not (
                (CTRL_ALWAYS if self.show_controls else CTRL_ACTION) >> b & 1))
            if shows:
                self._put(self._byte_map()[b], False)
                return
        if b < 0x20:
            self._c0(b)
            if self.rep == "ascii":
                self.last = None
        elif b >= 0x80:  # not UTF-8: the replacement glyph
            self._put("\ufffd", False)

    def _put(self, text, repeatable):
        """Glyphs written at the cursor; repeatable: what the repeat may
        repeat afterwards."""
        look = self.look
        if self.wrap and not self.insert and all(self._width(ch) == 1 for ch in set(text)):
            i, count = 0, len(text)
            while i < count:
                if self.col >= self.cols:
                    self._wrap()
                n = min(count - i, self.cols - self.col)
                self.grid[self.row][self.col:self.col + n] = [(ch, look) for ch in text[i:i + n]]
                self.col += n
                i += n
        else:
            for ch in text:
                width = self._width(ch)
                if width == 0:
                    continue
                if self.col + width > self.cols:
                    self._wrap()
                row = self.grid[self.row]
                if self.insert:
                    row[self.col:self.col] = [(ch, look)] + [("", look)] * (width - 1)
                    del row[self.cols:]
                else:
                    row[self.col:self.col + width] = [(ch, look)] + [("", look)] * (width - 1)
                self.col += width
                if not self.wrap and self.col >= self.cols:
                    self.col = self.cols - 1
        self.last = text[-1] if repeatable and text else None

    def _wrap(self):
        if self.wrap:
            self.col = 0
            self._index()
        else:
            self.col = self.cols - 1

    def _repeat(self, n):
        glyph = self.last
        if glyph is None or self.rep is None:
            return
        if self.rep == "ascii":
            n = min(n, max(0, self.cols - self.col))
        self._put(glyph * min(n, self.rows * self.cols), True)

    # ---- movement, scrolling, erasing ----

    def _erased(self):
        return (" ", (None, self.look[1], 0)) if self.bce else BLANK

    def _blank_row(self):
        return [self._erased()] * self.cols

    def _index(self):
        if self.row == self.bottom:
            self._scroll_up(1, self.top)
        elif self.row < self.rows - 1:
            self.row += 1

    def _reverse_index(self):
        if self.row == self.top:
            self._scroll_down(1, self.top)
        elif self.row > 0:
            self.row -= 1

    def _scroll_up(self, n, top):
        n = min(n, self.bottom - top + 1)
        del self.grid[top:top + n]
        for _ in range(n):
            self.grid.insert(self.bottom - n + 1, self._blank_row())

    def _scroll_down(self, n, top):
        n = min(n, self.bottom - top + 1)
        del self.grid[self.bottom - n + 1:self.bottom + 1]
        for _ in range(n):
            self.grid.insert(top, self._blank_row())

    def _erase(self, row, start, end):
        if end > start:
            self.grid[row][start:end] = [self._erased()] * (end - start)

    def _save(self):
        self.saved = (self.row, self.col, self.look, self.charsets[:], self.shift)

    def _restore(self):
        self.row, self.col, self.look, charsets, self.shift = self.saved
        self.charsets = charsets[:]

    def _c0(self, b):
        if b == 0x0D:
            self.col = 0
        elif b in (0x0A, 0x0B, 0x0C):
            self.col = min(self.col, self.cols - 1)
            self._index()
        elif b == 0x08:
            self.col = max(0, min(self.col, self.cols - 1) - 1)
        elif b == 0x09:
            self.col = min(self.cols - 1, (self.col // 8 + 1) * 8)
        elif b in (0x0E, 0x0F):  # SO, SI
            self.shift = 1 if b == 0x0E else 0
            if self.console:
                self.show_controls = b == 0x0E
                self.null_map = self.meta = False

    def _escape(self, inter, final):
        final = final.decode("latin-1")
        if inter in (b"(", b")"):
            self.charsets[0 if inter == b"(" else 1] = final
        elif inter == b"%":
            if self.console:
                self.utf8 = final in "G8"
        elif inter:
            pass
        elif final == "7":
            self._save()
        elif final == "8":
            self._restore()
        elif final in "DE":  # IND, NEL
            self.col = 0 if final == "E" else min(self.col, self.cols - 1)
            self._index()
        elif final == "M":  # RI
            self.col = min(self.col, self.cols - 1)
            self._reverse_index()
        elif final == "c":  # a full reset
            self._reset()

    def _modes(self, values, on, private):
        for v in values:
            if not private:
                if v == 4:
                    self.insert = on
            elif v == 25:
                self.visible = on
            elif v == 7:
                self.wrap = on
            elif v in (47, 1047, 1049) and not self.console and (self.other is not None) != on:
                if on:
                    if v == 1049:
                        self._save()
                    self.other, self.grid = self.grid, [[BLANK] * self.cols for _ in range(self.rows)]
                else:
                    self.grid, self.other = self.other, None
                    if v == 1049:
                        self._restore()

    def _sgr(self, values):
        fg, bg, attrs = self.look
        values = values or [0]
        i = 0
        while i < len(values):
            v = values[i]
            if v == 0:
                fg, bg, attrs = DEFAULT_LOOK
            elif v in SGR_ON:
                attrs |= SGR_ON[v]
            elif v in SGR_OFF:
                attrs &= ~SGR_OFF[v]
            elif 30 <= v <= 37 or 90 <= v <= 97:
                fg = v - 30 if v < 90 else v - 82
            elif 40 <= v <= 47 or 100 <= v <= 107:
                bg = v - 40 if v < 100 else v - 92
            elif v in (39, 49):
                fg, bg = (None, bg) if v == 39 else (fg, None)
            elif v in (38, 48):
                colour = None
                if values[i + 1:i + 2] == [5] and i + 2 < len(values):
                    colour, i = values[i + 2], i + 2
                elif values[i + 1:i + 2] == [2] and i + 4 < len(values):
                    colour, i = tuple(values[i + 2:i + 5]), i + 4
                fg, bg = (colour, bg) if v == 38 else (fg, colour)
            elif self.console and v in (10, 11, 12):
                self.null_map = v != 10
                self.show_controls = v != 10
                self.meta = v == 12
            i += 1
        self.look = (fg, bg, attrs)

    def _control(self, params, inter, final):
        """One control sequence; True for a cursor-position request."""
        if inter:  # DECSCUSR and the like: nothing on the screen
            return False
        private = params[:1] in (b"?", b">", b"<", b"=")
        digits = params.lstrip(b"?><=")
        try:
            values = [int(v) if v else 0 for v in re.split(rb"[;:]", digits)] if digits else []
        except ValueError:
            return False
        if private:
            if final in "hl":
                self._modes(values, final == "h", True)
            return False
        n = values[0] if values and values[0] > 0 else 1
        col = min(self.col, self.cols - 1)
        if final in "Hf":
            self.row = min(max(values[0] if values and values[0] else 1, 1), self.rows) - 1
            self.col = min(max(values[1] if len(values) > 1 and values[1] else 1, 1), self.cols) - 1
        elif final in "AF":
            self.row = max(self.row - n, self.top if self.row >= self.top else 0)
            self.col = 0 if final == "F" else col
        elif final in "BE":
            self.row = min(self.row + n, self.bottom if self.row <= self.bottom else self.rows - 1)
            self.col = 0 if final == "E" else col
        elif final in "Ca":
            self.col = min(col + n, self.cols - 1)
        elif final == "D":
            self.col = max(col - n, 0)
        elif final in "G`":
            self.col = min(n, self.cols) - 1
        elif final == "d":
            self.row = min(n, self.rows) - 1
            self.col = col
        elif final == "e":
            self.row = min(self.row + n, self.rows - 1)
            self.col = col
        elif final == "m":
            self._sgr(values)
        elif final == "K":
            self.col = col
            mode = values[0] if values else 0
            self._erase(self.row, 0 if mode else col, col + 1 if mode == 1 else self.cols)
        elif final == "J":
            self.col = col
            mode = values[0] if values else 0
            if mode == 0:
                self._erase(self.row, col, self.cols)
                for r in range(self.row + 1, self.rows):
                    self._erase(r, 0, self.cols)
            elif mode == 1:
                self._erase(self.row, 0, col + 1)
                for r in range(self.row):
                    self._erase(r, 0, self.cols)
            else:
                for r in range(self.rows):
                    self._erase(r, 0, self.cols)
        elif final == "X":
            self.col = col
            self._erase(self.row, col, min(col + n, self.cols))
        elif final in "@P":
            self.col = col
            row = self.grid[self.row]
            n = min(n, self.cols - col)
            if final == "@":
                row[col:col] = [self._erased()] * n
                del row[self.cols:]
            else:
                del row[col:col + n]
                row.extend([self._erased()] * n)
        elif final in "LM":
            if self.top <= self.row <= self.bottom:
                (self._scroll_down if final == "L" else self._scroll_up)(n, self.row)
                self.col = 0
        elif final in "ST" and len(values) <= 1:
            (self._scroll_up if final == "S" else self._scroll_down)(n, self.top)
        elif final == "r":  # the scrolling region: the cursor to the top left
            top = (values[0] if values and values[0] else 1) - 1
            bottom = (values[1] if len(values) > 1 and values[1] else self.rows) - 1
            if 0 <= top < bottom < self.rows:
                self.top, self.bottom = top, bottom
            self.row = self.col = 0
        elif final == "s" and not values:
            self._save()
        elif final == "u" and not values:
            self._restore()
        elif final == "b":
            self._repeat(n)
        elif final in "hl":
            self._modes(values, final == "h", False)
        elif final == "n":
            return values == [6]
        return False


# ---- What a TERM's description offers, and the floor of a step ----------------

# Run in a child per TERM (curses reads one description a process): the
# keys' strings and the lengths of the moves, by their parameters, through
# the description's own strings and ncurses' tparm.
TERMINFO_FACTS = r"""
import curses, json, re, sys
curses.setupterm(sys.argv[1], sys.stdout.fileno())
rows, cols = int(sys.argv[2]), int(sys.argv[3])
padding = re.compile(rb"\$<[0-9.*/]*>")
def string(name, *args):
    s = curses.tigetstr(name)
    if s is None:
        return None
    return padding.sub(b"", curses.tparm(s, *args) if args else s)
def length(name, *args):
    s = string(name, *args)
    return None if s is None else len(s)
facts = {
    "keys": {k: (string(k) or b"").decode("latin-1") for k in sys.argv[4:]},
    "am": curses.tigetflag("am") > 0,
    "cup": [[length("cup", r, c) for c in range(cols)] for r in range(rows)],
    "hpa": [length("hpa", c) for c in range(cols)], "vpa": [length("vpa", r) for r in range(rows)],
}
for name in ("cuf", "cub"):
    facts[name] = [None] + [length(name, n) for n in range(1, cols + 1)]
for name in ("cuu", "cud"):
    facts[name] = [None] + [length(name, n) for n in range(1, rows + 1)]
for name in ("cuf1", "cub1", "cuu1", "cud1", "cr", "home"):
    facts[name] = length(name)
print(json.dumps(facts))
"""
_terminfo = {}


def terminfo(term):
    """The facts of TERM's description that the harness uses (cached)."""
    if term not in _terminfo:
        done = subprocess.run([sys.executable, "-c", TERMINFO_FACTS, term, str(ROWS), str(COLS)]
                              + list(KEY_CAPABILITIES.values()),
                              capture_output=True, text=True, check=True)
        _terminfo[term] = json.loads(done.stdout)
    return _terminfo[term]


def keys_of(term):
    """What the terminal sends for each key the sessions press under TERM."""
    caps = terminfo(term)["keys"]
    keys = dict(KEYS)
    keys.update({name: caps[cap].encode("latin-1") for name, cap in KEY_CAPABILITIES.items() if caps[cap]})
    return keys


INF = float("inf")


class Moves:
    """The shortest cursor move between two places under a description:
    cup; or a vertical part (cud, cuu, cud1 or cuu1 repeated, vpa) and a
    horizontal part (cuf, cub, cuf1 or cub1 repeated, hpa, cr, cr and a move
    right); home for the top left; along a row to the right, the glyphs of
    the cells in between written again; and, past the right margin with the
    wrap pending, nothing for the next row's first column (am). cud1 moves
    down only (it is a line feed and the line is raw). Tabs and the
    scrolling region are not counted as moves."""

    def __init__(self, facts):
        self.f = facts

    @staticmethod
    def _n(value, times=1):
        return INF if value is None else value * times

    def _vertical(self, fr, r):
        f, d = self.f, r - fr
        if d == 0:
            return 0
        options = [self._n(f["vpa"][r])]
        if d > 0:
            options += [self._n(f["cud"][d]), self._n(f["cud1"], d)]
        else:
            options += [self._n(f["cuu"][-d]), self._n(f["cuu1"], -d)]
        return min(options)

    def _right(self, d):
        return 0 if d == 0 else min(self._n(self.f["cuf"][d]), self._n(self.f["cuf1"], d))

    def _horizontal(self, fc, c, relative):
        f = self.f
        if fc == c and relative:
            return 0
        options = [self._n(f["hpa"][c]), self._n(f["cr"]) + self._right(c)]
        if relative and c > fc:
            options.append(self._right(c - fc))
        elif relative and c < fc:
            options += [self._n(f["cub"][fc - c]), self._n(f["cub1"], fc - c)]
        return min(options)

    def cost(self, frm, to, cells):
        """From frm to to (row, column), cells the row of to as it shows."""
        (fr, fc), (r, c) = frm, to
        if frm == to:
            return 0
        f = self.f
        pending = fc >= COLS
        if pending and f["am"] and r == fr + 1 and c == 0:
            return 0
        fc = min(fc, COLS - 1)
        best = self._n(f["cup"][r][c])
        if (r, c) == (0, 0):
            best = min(best, self._n(f["home"]))
        if r == fr and c > fc and not pending:
            best = min(best, sum(glyph_bytes(cells[i][0]) for i in range(fc, c) if cells[i][0] != ""))
        # A vertical move ends the pending wrap; without one, a relative
        # horizontal move from there is not counted.
        return min(best, self._vertical(fr, r) + self._horizontal(fc, c, r != fr or not pending))


def glyph_bytes(glyph):
    """Bytes of a glyph in UTF-8 (a blank as a space)."""
    return 1 if glyph in BLANKS or glyph < "\x80" else len(glyph.encode())


def floor_bytes(before, after, facts):
    """The floor of a step: the fewest bytes of glyphs and moves that take
    the terminal from picture before to picture after. The glyphs, in
    UTF-8, of the cells that show something else afterwards (their glyph or
    their look; of a blank only its background and the lines drawn through
    it), and the shortest cursor moves (Moves) from the cursor's place
    before to each run of them in reading order and, where the cursor shows
    afterwards, on to its place. Colours, attributes, modes, erases and the
    repeat are not in it: whatever of them is sent is overhead (and an erase
    or a repeat can take a step under its floor)."""
    moves = Moves(facts)
    at, total = (before.row, before.col), 0
    for r in range(ROWS):
        old, new = before.cells[r], after.cells[r]
        for c in range(COLS):
            if new[c][0] == "" or shown(old[c]) == shown(new[c]):
                continue
            total += moves.cost(at, (r, c), new) + glyph_bytes(new[c][0])
            width = 2 if c + 1 < COLS and new[c + 1][0] == "" else 1
            at = (r, c + width)  # COLS: past the margin, the wrap pending
    if after.visible and at != (after.row, after.col):  # a cursor past the margin shows on the last column
        total += moves.cost(at, (after.row, min(after.col, COLS - 1)), after.cells[after.row])
    return total

class Session:
    """A program on a fresh pseudo-terminal that is its controlling tty,
    under the TERM of kind (a key of TERMINALS). On a slow line (speed,
    carried) the terminal's speed is set and its output is read only as
    fast as that many bits a second carry it. The terminal at the line's
    other end (Terminal of kind; answers=False for one that never answers)
    follows that output and answers the cursor-position requests among it,
    each answer sent back once the request has arrived, over the slow line
    as fast as the line carries it. quiet_stderr: the program's standard
    error goes to /dev/null (dialog's result, which is no part of its
    screen)."""

    def __init__(self, argv, cwd, kind="xterm", speed=None, carried=None, answers=None, quiet_stderr=False):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        if speed is not None:
            modes = termios.tcgetattr(slave)
            modes[4] = modes[5] = SPEEDS[speed]
            termios.tcsetattr(slave, termios.TCSANOW, modes)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "TMUX", "STY"))}
        term = TERMINALS[kind]["term"]
        env.update(TERM=term, LANG="C.UTF-8", COLUMNS=str(COLS), LINES=str(ROWS))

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
        self.terminal = Terminal(kind, answers)
        self.keys = keys_of(term)
        self.unfollowed = bytearray()  # output the terminal has not followed yet
        self.answers = []  # (when due, bytes) on their way back to the program
        self.mark = 0
        self.last = None
        self.ended = None
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave,
                                     stderr=subprocess.DEVNULL if quiet_stderr else slave,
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
        # The terminal follows the output at once where a request may be in
        # it, else once the program is quiet: the time it takes then delays
        # no read of a frame.
        self.unfollowed += data
        if REQUEST.search(self.unfollowed, max(0, len(self.unfollowed) - len(data) - 32)):
            self._follow(len(data), sent)
            self._answer()
        return True

    def _follow(self, new, sent):
        """The terminal through the output not followed yet, of which the
        last new bytes are the latest read, sent at sent; the answers to the
        requests among them on their way back."""
        if not self.unfollowed:
            return
        older = len(self.unfollowed) - new
        requests = self.terminal.feed(self.unfollowed)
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

    def picture(self):
        """What the terminal shows once it has followed all the output so far."""
        self._follow(0, time.perf_counter())
        return self.terminal.picture()

    def key(self, name):
        self.mark = len(self.out)
        sent = time.perf_counter()
        os.write(self.master, self.keys.get(name, name.encode()))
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
            os.write(self.master, self.keys[name])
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

    def close(self):
        """Waits for a program that was left with Esc (whatever its status)."""
        self.proc.wait(TIMEOUT)
        os.close(self.master)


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
    and Enter on the list; and the whole run's, from exec to the first
    frame, the chooser's keys, and Esc and No until the exit."""
    argv = [rqcfg] if peak_file is None else with_peak([rqcfg], peak_file)
    s = Session(argv, facility)
    run = s.frame(b"Choose") - s.started
    keys = 0.0
    for key, marker in (("F2", b"Area List"), ("Enter", b"File Directories"), ("End", b"32767"),
                        ("Enter", b"Choose")):
        sent = s.key(key)
        keys += s.frame(marker) - sent
    sent = s.key("Esc")
    run += s.frame(b"Save new information") - sent
    sent = s.key("N")
    run += s.end() - sent
    return keys, run + keys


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


STEPS = ("FirstScreen", "FormReturn", "BarRow", "TypedChar")


def rqcfg_steps(rqcfg, facility, kind):
    """The four steps under the terminal of kind: for each, the bytes sent,
    and the pictures before and after."""
    s = Session([rqcfg], facility, kind)
    blank = s.terminal.picture()
    s.frame(b"Choose")
    steps = {"FirstScreen": (len(s.out), blank, s.picture())}
    before = s.picture()
    s.key("x")
    steps["TypedChar"] = (s.quiet(), before, s.picture())
    s.key("F2")
    s.frame(b"Area List")
    s.key("Enter")
    s.frame(b"File Directories")
    before = s.picture()
    s.key("Down")
    steps["BarRow"] = (s.quiet(), before, s.picture())
    before = s.picture()
    s.key("Esc")  # the list, back on the form
    s.frame(b"Choose")
    steps["FormReturn"] = (len(s.out) - s.mark, before, s.picture())
    leave_rqcfg(s)
    return steps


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


MENU = ["dialog", "--menu", "File Directories", "24", "64", "18"]
FORM = ["dialog", "--form", "Configuration", "13", "64", "4",
        "Path to KORADMIN.EXE:", "1", "1", "", "1", "24", "36", "45",
        "Path to USERLOG.BBS:", "2", "1", "C:\\VAZU\\", "2", "24", "36", "45",
        "Offline Drive:", "3", "1", "", "3", "24", "2", "1",
        "Request Path:", "4", "1", "", "4", "24", "36", "45"]
INPUTBOX = ["dialog", "--inputbox", "Path to KORADMIN.EXE:", "8", "64"]


def menu_and_form(rows):
    """dialog --menu over the rows, and once it is left with Enter, the form."""
    return MENU + rows + ["--and-widget"] + FORM[1:]


def dialog_menu(rows, peak_file=None):
    """Seconds dialog --menu keeps its user waiting for its keys: from End
    to the last row shown, from Enter to its end; and over its whole run,
    with the exec to its first frame."""
    argv = MENU + rows
    if peak_file is not None:
        argv = with_peak(argv, peak_file)
    s = Session(argv, None)
    first = s.frame(b"COMMUNICATION") - s.started
    sent = s.key("End")
    keys = s.frame(b"100%") - sent  # the position shown under the list: at the end
    sent = s.key("Enter")
    keys += s.end() - sent
    return keys, first + keys


def dialog_end_home(rows):
    s = Session(MENU + rows, None)
    s.frame(b"COMMUNICATION")
    sent = s.key("End")
    waited = s.frame(b"100%") - sent
    sent = s.key("Home")
    waited += s.frame(b"0%") - sent
    s.key("Esc")
    s.close()
    return waited


def dialog_slow_menu(rows, speed, carried):
    """dialog --menu on a slow line: the lag after 20 held Downs from the top
    and on the last page (from its top row)."""
    s = Session(MENU + rows, None, speed=speed, carried=carried)
    s.frame(b"COMMUNICATION")
    top = s.held("Down", 20, 25)
    s.key("End")
    s.frame(b"100%")
    for _ in range(17):  # to the last page's top row
        s.key("Up")
        s.quiet()
    last_page = s.held("Down", 20, 25)
    s.key("Esc")
    s.close()
    return last_page, top


def dialog_slow_menu_form(rows, speed, carried):
    """Seconds on a slow line from Enter on dialog --menu to the last byte
    of the form that follows (--and-widget)."""
    s = Session(menu_and_form(rows), None, speed=speed, carried=carried, quiet_stderr=True)
    s.frame(b"COMMUNICATION")
    sent = s.key("Enter")
    back = s.frame(b"Request Path") - sent
    s.key("Enter")
    s.end()
    return back


def dialog_form(peak_file=None, speed=None, carried=None):
    """Seconds from exec to dialog's form first frame."""
    s = Session(FORM if peak_file is None else with_peak(FORM, peak_file), None, speed=speed, carried=carried)
    first = s.frame(b"Request Path")
    s.key("x")
    s.quiet()
    s.key("Enter")
    s.end()
    return first - s.started


def dialog_steps(kind, rows):
    """dialog's like steps under the terminal of kind: for each, the bytes
    sent, and the pictures before and after."""
    steps = {}
    s = Session(FORM, None, kind, quiet_stderr=True)
    blank = s.terminal.picture()
    s.frame(b"Request Path")
    steps["FirstScreen"] = (len(s.out), blank, s.picture())
    s.key("Enter")
    s.end()
    s = Session(menu_and_form(rows), None, kind, quiet_stderr=True)
    s.frame(b"COMMUNICATION")
    before = s.picture()
    s.key("Enter")
    s.frame(b"Request Path")
    steps["FormReturn"] = (len(s.out) - s.mark, before, s.picture())
    s.key("Enter")
    s.end()
    s = Session(MENU + rows, None, kind, quiet_stderr=True)
    s.frame(b"COMMUNICATION")
    before = s.picture()
    s.key("Down")
    steps["BarRow"] = (s.quiet(), before, s.picture())
    s.key("Esc")
    s.close()
    s = Session(INPUTBOX, None, kind, quiet_stderr=True)
    s.frame(b"KORADMIN")
    before = s.picture()
    s.key("x")
    steps["TypedChar"] = (s.quiet(), before, s.picture())
    s.key("Enter")
    s.end()
    return steps


def menu_rows(facility):
    """The directory list's rows as dialog's tags and items."""
    rows = []
    with open(os.path.join(facility, "ROWS.TXT"), encoding="latin-1") as f:
        for line in f:
            number, _, text = line.rstrip("\n").partition(" - ")
            rows += [number.strip(), "- " + text.rstrip()]
    return rows


def glyph_rows(picture):
    return ["".join(" " if cell[0] in BLANKS else cell[0] for cell in row) for row in picture.cells]


def check_pictures(program, kind, steps, reference, told):
    """Tells (once for each) where a step's final picture under kind shows
    other glyphs than under xterm-256color."""
    for step, (_, _, after) in steps.items():
        if (program, kind, step) in told or step not in reference:
            continue
        for r, (ours, theirs) in enumerate(zip(glyph_rows(after), glyph_rows(reference[step][2]))):
            if ours != theirs:
                told.add((program, kind, step))
                print(f"terminal_bench: picture of {program}'s {step} under {TERMINALS[kind]['term']} "
                      f"({kind}) differs from xterm-256color's on row {r + 1}:\n  {ours!r}\n  {theirs!r}",
                      file=sys.stderr)
                break


TAGS = {"xterm": "Xterm", "xterm-silent": "XtermSilent", "screen": "Screen", "tmux": "Tmux",
        "linux": "Linux"}
FLOOR_KINDS = ("screen", "xterm-silent", "tmux")


def write_figures(figures, output):
    """The figures (name: [(value, unit), ...]) as Google Benchmark JSON, one
    entry a repetition, for bench/report.py; their medians on standard
    error."""
    benchmarks = [{"name": name, "run_name": name, "run_type": "iteration",
                   "real_time": value, "time_unit": unit}
                  for name, values in figures.items() for value, unit in values]
    with open(output, "w") as f:
        json.dump({"benchmarks": benchmarks}, f, indent=1)
    for name, values in figures.items():
        print(f"{name}: median {statistics.median(v for v, _ in values):.2f} {values[0][1]} "
              f"of {[round(v, 2) for v, _ in values]}", file=sys.stderr)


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
        told = set()

        def add(name, value, unit):
            figures.setdefault(name, []).append((value, unit))

        # One warm-up of each, so that no figure pays for a cold cache.
        rqcfg_chooser(rqcfg, facility)
        dialog_menu(rows)
        rqcfg_start(rqcfg, facility)
        dialog_form()
        for _ in range(repetitions):
            # Ours and the peer's, one after the other, in every repetition.
            keys, run = rqcfg_chooser(rqcfg, facility)
            add("PTY_ChooserKeysTime", keys * 1e3, "ms")
            add("PTY_ChooserRunTime", run * 1e3, "ms")
            keys, run = dialog_menu(rows)
            add("PTY_DialogMenuKeysTime", keys * 1e3, "ms")
            add("PTY_DialogMenuRunTime", run * 1e3, "ms")
            rqcfg_chooser(rqcfg, facility, peak)
            add("PTY_ChooserPeakRSS", read_peak(peak), "MiB")
            dialog_menu(rows, peak)
            add("PTY_DialogMenuPeakRSS", read_peak(peak), "MiB")
            end, home = rqcfg_end_home(rqcfg, facility)
            add("PTY_EndTime", end * 1e3, "ms")
            add("PTY_HomeTime", home * 1e3, "ms")
            add("PTY_EndHomeTime", (end + home) * 1e3, "ms")
            add("PTY_DialogEndHomeTime", dialog_end_home(rows) * 1e3, "ms")
            # The bytes of the four steps, both programs under each TERM.
            pictures = {}
            for kind, tag in TAGS.items():
                facts = terminfo(TERMINALS[kind]["term"])
                for program, steps in (("rqcfg", rqcfg_steps(rqcfg, facility, kind)),
                                       ("dialog", dialog_steps(kind, rows))):
                    who = "" if program == "rqcfg" else "Dialog"
                    for step, (sent, before, after) in steps.items():
                        add(f"PTY_{tag}_{who}{step}Bytes", sent, "bytes")
                        if kind in FLOOR_KINDS:
                            add(f"PTY_{tag}_{who}{step}Floor", floor_bytes(before, after, facts), "bytes")
                    if kind == "xterm":
                        pictures[program] = steps
                    else:
                        check_pictures(program, kind, steps, pictures[program], told)
            for name, value in LIMITS.items():
                add(name, value, "ms")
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
                add(f"SLOW{tag}_DialogMenuForm", dialog_slow_menu_form(rows, speed, carried) * 1e3, "ms")
                last_page, top = dialog_slow_menu(rows, speed, carried)
                add(f"SLOW{tag}_DialogHeldLastPage", last_page * 1e3, "ms")
                add(f"SLOW{tag}_DialogHeldTop", top * 1e3, "ms")
        write_figures(figures, output)
    except Failure as failure:
        print(f"terminal_bench: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
