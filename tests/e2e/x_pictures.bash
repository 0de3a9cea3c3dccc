# Shared by the emulator_pictures_* scripts: the pictures a real terminal
# emulator shows of the program's own screens, compared pixel for pixel
# with reference pictures that the same emulator draws in the same run.
# Source it (with REPAINT=repaint set first for an emulator whose pictures
# depend on the order its text came in, see below), then call run_pictures
# with the emulator's command line, which must run "bash $SESSION" in an
# 80x25 window.
#
# In the emulator's one window, one after the other:
# 1. picturereplay (tests/tools/picturereplay.cpp) records the program's
#    screens on the headless console and writes the cells of each to
#    $OUT/screen-NN: the INITIALIZE boxes of a first run, the form, typed
#    characters, both pick lists with End and Home, the form back after the
#    choice, the save prompt, the closing banner.
# 2. A plain painter draws pictures with the simplest bytes there are:
#    clear, then for every row the cursor put at its start, a full SGR at
#    every change of attribute (DOS colour n as ANSI {0,4,2,6,1,5,3,7}[n & 7],
#    30-37 or 90-97 for the text, 40-47 for the background, bit 7 as SGR 5)
#    and the code page 437 glyphs in UTF-8, the cursor hidden. First two
#    calibration pictures (the screen cleared, then two corner cells in a
#    colour), which give where the cells lie in the window; then the
#    closing banner as the normal screen keeps it after the end (the rows
#    without the blanks in the normal attribute at their ends, which the
#    cleared screen shows); then every screen. A picture is taken once the
#    emulator has answered a request sent after it, and has stopped
#    changing, and has changed from the picture before (unless the cells
#    did not): the reference.
# 3. picturereplay replays the same screens through the real terminal
#    backend, each as an update of the one before, waiting for a key
#    between them. After each key, once the replay has settled (x_helpers'
#    settle), the window's picture must become its reference, pixel for
#    pixel; after the end, the normal screen must become the reference of
#    the closing banner. Where the program shows the cursor, its cell is
#    left out of the comparison: the painter hides it, and emulators blink
#    it and draw it in their own ways.
# With REPAINT=repaint each picture, the painter's and the program's, is
# taken after the emulator drew its whole window afresh from the cells it
# holds (the window unmapped and mapped again): such an emulator draws text
# as it arrives, in runs whose anti-aliased edges overlap their
# neighbours', so that equal cells can leave different pixels behind.
# Each difference is reported with the cells it touches; the pictures go to
# $WORK/pictures (reference, shown, and the difference).
#
# Set before sourcing, for other windows and terminals (each optional):
# WINDOW_CELLS=COLSxROWS  the emulator's window is that large (80x25 by
#     default); every picture, the painter's and the program's, is the
#     80x25 one at the top left with the rest in the terminal's own colours,
#     and a difference anywhere in the window is named by its cell.
# LOOK=mono  a terminal without colours: the painter gives each attribute
#     the look it has there, a bright text bold (SGR 1), a light background
#     (green, cyan, brown, light grey) reverse video (SGR 7), bit 7 blinking
#     (SGR 5), all else the terminal's own colours.
# GLYPHS=ascii  a locale without UTF-8 (the session's LC_ALL): the painter
#     writes ASCII only; the lines, shades, blocks and arrows in the
#     terminal's line-drawing set (the characters its description's acsc
#     gives for them, between ESC ( 0 and ESC ( B), each other glyph an ASCII
#     look-alike; the picture left on the normal screen all in look-alikes
#     (lines as + | - =, shades and blocks as #, arrows as ^ v < >).
# AFTER_END=TEXT  once the program has ended, the session prints the line
#     "TEXT [exit STATUS]" where the program left the cursor, as a shell
#     would print its next line; the picture after the end must show it as
#     plain text, as the painter prints it after the closing banner with the
#     character set first put back (ESC ( B, SI). TEXT has no single quote
#     and fits on the row, which is not the window's last.
# CURSOR_STAYS=yes  the terminal's description cannot hide the cursor: where
#     the program hides it, it stays visible on a cell of its own choice,
#     which is found as the one cell whose look changes when the window
#     loses the keyboard, and left out of the comparison.
source "$TEST_SRC/e2e/x_helpers.bash"

OUT="$WORK/screens"
SESSION="$WORK/pictures-session.sh"
CAMERA_PID=""
MATCH_SECONDS=10  # for a picture to become its reference
# "repaint": each picture taken after the emulator has drawn its whole
# window again from the cells it holds (see the top of this file).
REPAINT=${REPAINT:-as-drawn}
WINDOW_CELLS=${WINDOW_CELLS:-80x25} LOOK=${LOOK:-colours} GLYPHS=${GLYPHS:-utf-8}
AFTER_END=${AFTER_END:-} CURSOR_STAYS=${CURSOR_STAYS:-no}
mkdir -p "$OUT" "$WORK/pictures" "$WORK/record" "$WORK/replay" "$WORK/config"
# The emulators read their settings from here, none from the user's own.
export XDG_CONFIG_HOME="$WORK/config" NO_AT_BRIDGE=1

# As x_helpers' fail, with what the session's parts logged.
fail() {
  echo "FAIL: $*" >&2
  local f
  for f in emulator.log camera.log record.log painter.log replay.log status; do
    [[ -s $WORK/$f ]] && { echo "--- $f:" >&2; cat "$WORK/$f" >&2; }
  done
  exit 1
}

# What run_pictures started; the emulator ends before its display does, so
# that it does not see the display go away.
stop_pictures() {
  [[ -z $CAMERA_PID ]] || kill "$CAMERA_PID" 2>/dev/null || true
  if [[ -n $EMULATOR_PID ]] && kill "$EMULATOR_PID" 2>/dev/null; then
    local n
    for ((n = 0; n < 250; n++)); do
      kill -0 "$EMULATOR_PID" 2>/dev/null || break
      sleep 0.02
    done
  fi
  [[ -z $XVFB_PID ]] || kill "$XVFB_PID" 2>/dev/null || true
}
trap stop_pictures EXIT

# The session the emulator runs: the recording, the painter, the replay,
# (with AFTER_END its line), the replay's status, then nothing more written
# to the terminal.
cat >"$SESSION" <<EOF
cd '$WORK/record' && '$TOOLS_DIR/picturereplay' record '$OUT' 2>'$WORK/record.log' ||
  { echo recording failed >'$WORK/session.failed'; exec sleep 86400; }
/usr/bin/python3 '$WORK/painter.py' '$OUT' '$LOOK' '$GLYPHS' '$AFTER_END' '$CURSOR_STAYS' 2>'$WORK/painter.log' ||
  { echo painter failed >'$WORK/session.failed'; exec sleep 86400; }
cd '$WORK/replay'
'$TOOLS_DIR/picturereplay' replay '$OUT' 2>'$WORK/replay.log'
status=\$?
[[ -z '$AFTER_END' ]] || printf '%s [exit %d]\\n' '$AFTER_END' "\$status"
echo "\$status" >'$WORK/status.new'
mv '$WORK/status.new' '$WORK/status'
exec sleep 86400
EOF

cat >"$WORK/painter.py" <<'EOF'
# Draws each expected screen with the plainest bytes, waiting for the
# harness's go-ahead between them: OUT/painted names the picture shown
# once the terminal has answered a request sent after it; OUT/go-NAME
# lets it go on. Arguments after OUT: the look (colours, mono), the glyphs
# (utf-8, ascii), the text of the line printed after the end (empty: none)
# and whether the program cannot hide the cursor (yes: the painter shows it
# again at its end); see the top of x_pictures.bash.
import curses, os, select, sys, termios, time, tty, unicodedata

out_dir = sys.argv[1]
look = sys.argv[2] if len(sys.argv) > 2 else "colours"
glyphs = sys.argv[3] if len(sys.argv) > 3 else "utf-8"
after_end = sys.argv[4] if len(sys.argv) > 4 else ""
cursor_stays = len(sys.argv) > 5 and sys.argv[5] == "yes"
LOW = [0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
       0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
       0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

def glyph(ch):
    if ch < 0x20:
        return chr(LOW[ch])
    if ch == 0x7F:
        return "\u2302"
    return bytes([ch]).decode("cp437")

# Without UTF-8: the line-drawing set's character (as the VT100 names it)
# and an ASCII look-alike for each glyph outside ASCII that the screens
# show, worked out from the glyph's Unicode name.
LINES = {frozenset("lr"): "q", frozenset("ud"): "x", frozenset("dr"): "l", frozenset("dl"): "k",
         frozenset("ur"): "m", frozenset("ul"): "j", frozenset("udr"): "t", frozenset("udl"): "u",
         frozenset("dlr"): "w", frozenset("ulr"): "v", frozenset("udlr"): "n"}
ARROWS = {"UPWARDS": ("-", "^"), "DOWNWARDS": (".", "v"), "RIGHTWARDS": ("+", ">"), "LEFTWARDS": (",", "<")}

def ascii_glyph(ch):
    """(the VT100 line-drawing name or None, the ASCII look-alike)"""
    text = glyph(ch)
    if " " <= text <= "~":
        return None, text
    name = unicodedata.name(text, "")
    if name.startswith("BOX DRAWINGS "):
        ways = set()
        for word in name.split()[2:]:
            ways |= {"HORIZONTAL": {"l", "r"}, "VERTICAL": {"u", "d"}, "UP": {"u"}, "DOWN": {"d"},
                     "LEFT": {"l"}, "RIGHT": {"r"}}.get(word, set())
        plain = "|" if ways == {"u", "d"} else ("=" if "DOUBLE" in name else "-") if ways == {"l", "r"} else "+"
        return LINES[frozenset(ways)], plain
    if name.endswith(" SHADE") or name.endswith(" BLOCK"):
        return ("a" if name.endswith(" SHADE") else "0"), "#"
    if name.split()[0] in ARROWS and name.endswith(" ARROW"):
        return ARROWS[name.split()[0]]
    raise SystemExit(f"no ASCII look for U+{ord(text):04X} {name}")

def line_drawing_set():
    """What the terminal's line-drawing set sends for each VT100 name."""
    curses.setupterm()
    pairs = (curses.tigetstr("acsc") or b"").decode("ascii")
    return {pairs[i]: pairs[i + 1] for i in range(0, len(pairs) - 1, 2)}
alternate = line_drawing_set() if glyphs == "ascii" else {}

def cell_text(ch, normal_screen):
    """The bytes of a cell's glyph, and whether they belong to the
    line-drawing set."""
    if glyphs != "ascii":
        return glyph(ch), False
    name, plain = ascii_glyph(ch)
    if name is None or normal_screen or name not in alternate:
        return plain, False
    return alternate[name], True

# Light backgrounds: green, cyan, brown, light grey.
LIGHT = {2, 3, 6, 7}

def sgr(attr):
    fg, bg = attr & 15, (attr >> 4) & 7
    if look == "mono":
        codes = ["0"] + (["1"] if fg & 8 else []) + (["7"] if bg in LIGHT else [])
    else:
        codes = ["0", str((90 if fg & 8 else 30) + ANSI[fg & 7]), str(40 + ANSI[bg])]
    if attr & 0x80:
        codes.append("5")
    return "\x1b[" + ";".join(codes) + "m"

def read_screen(name):
    with open(os.path.join(out_dir, name)) as f:
        lines = f.read().split("\n")
    return [[(int(l[i:i + 2], 16), int(l[i + 2:i + 4], 16)) for i in range(0, 320, 4)] for l in lines[:25]]

def picture(cells, normal_screen):
    """Every cell; on the normal screen the blanks in the normal attribute at
    a row's end are left to the cleared screen."""
    text = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J"
    for r, row in enumerate(cells):
        last = len(row)
        if normal_screen:
            while last > 0 and row[last - 1][0] in (0x00, 0x20) and row[last - 1][1] == 0x07:
                last -= 1
            if last == 0:
                continue
        text += f"\x1b[{r + 1};1H"
        attr, drawing = None, False
        for ch, a in row[:last]:
            if a != attr:
                text += sgr(a)
                attr = a
            bytes_, acs = cell_text(ch, normal_screen)
            if acs != drawing:
                text += "\x1b(0" if acs else "\x1b(B"
                drawing = acs
            text += bytes_
        text += "\x1b(B\x1b[0m" if drawing else "\x1b[0m"
    return text

tty_fd = sys.stdin.fileno()
saved = termios.tcgetattr(tty_fd)
tty.setcbreak(tty_fd)

def show(name, text):
    os.write(1, text.encode("utf-8") + b"\x1b[c")
    # The answer to the request comes once everything before it was taken.
    answer, deadline = b"", time.monotonic() + 30
    while not answer.endswith(b"c"):
        if time.monotonic() > deadline or not select.select([tty_fd], [], [], 1)[0]:
            raise SystemExit(f"no answer from the terminal after {name}")
        answer += os.read(tty_fd, 64)
    with open(os.path.join(out_dir, "painted.new"), "w") as f:
        f.write(name + "\n")
    os.rename(os.path.join(out_dir, "painted.new"), os.path.join(out_dir, "painted"))
    go = os.path.join(out_dir, "go-" + name)
    while not os.path.exists(go):
        time.sleep(0.01)

try:
    blank = [[(0x20, 0x07)] * 80 for _ in range(25)]
    show("calibrate-blank", picture(blank, True))
    corners = [row[:] for row in blank]
    # In a colour that the look shows: red, or without colours reverse video.
    corners[0][0] = corners[24][79] = (0x20, 0x70 if look == "mono" else 0x47)
    show("calibrate-corners", picture(corners, False))
    with open(os.path.join(out_dir, "count")) as f:
        count = int(f.read())
    final = picture(read_screen(f"screen-{count:02d}"), True)
    if after_end:
        # The shell's next line where the program left the cursor, in the
        # normal character set.
        with open(os.path.join(out_dir, f"screen-{count:02d}")) as f:
            _, row, col, _ = f.read().split("\n")[25].split()
        final += f"\x1b[{int(row) + 1};{int(col) + 1}H\x1b(B\x0f{after_end} [exit 0]\r\n"
    show("final", final)
    for n in range(1, count + 1):
        name = f"screen-{n:02d}"
        show(name, picture(read_screen(name), False))
    # Something else on the normal screen, so that what the program leaves
    # there after its end is its own. A program that cannot hide the cursor
    # finds it shown, as the terminal had it before the painter.
    os.write(1, b"\x1b[0m\x1b[H\x1b[2Jpainted\r\n" + (b"\x1b[?25h" if cursor_stays else b""))
finally:
    termios.tcsetattr(tty_fd, termios.TCSADRAIN, saved)
EOF

cat >"$WORK/camera.py" <<'EOF'
# Takes the window's pictures, one command a line on stdin, one answer a
# line on stdout:
#   window ID X Y W H     the window and its place on the display
#   ref NAME BEFORE       the reference: the picture once it stays the same
#                         and differs from the reference BEFORE ("-": none)
#   calibrate             the cells' place, from the two calibration pictures
#   match NAME ROW COL S  waits up to S seconds for the picture to be the
#                         reference NAME, the cell ROW COL (from 0) left out
#                         when ROW is not -1; when ROW is -2, the cell the
#                         cursor shows on, found by the keyboard's going
#                         away from the window; "ok", or "differs ..." with
#                         the pictures saved
# Arguments: the directory for the pictures, "repaint" or not, and the
# window's size in cells (COLSxROWS, 80x25 when left out).
import os, subprocess, sys, time
from PIL import Image, ImageChops, ImageDraw, ImageGrab

pictures, repaint = sys.argv[1], sys.argv[2] == "repaint"
grid_cols, grid_rows = map(int, (sys.argv[3] if len(sys.argv) > 3 else "80x25").split("x"))
display = os.environ["DISPLAY"]
box = window = None
refs = {}
cells = None  # x0, y0, cell width, cell height

def grab():
    return ImageGrab.grab(bbox=box, xdisplay=display).convert("RGB")

def same(a, b):
    return ImageChops.difference(a, b).getbbox() is None

def drawn_afresh():
    """The whole window drawn again from what the emulator holds: unmapped,
    mapped and given the keyboard again."""
    subprocess.run(["xdotool", "windowunmap", "--sync", window, "windowmap", "--sync", window,
                    "windowfocus", "--sync", window], check=True, timeout=20)

def steady(deadline, quiet):
    """The picture once it has not changed for quiet seconds; None when it
    keeps changing past the deadline."""
    if repaint:
        drawn_afresh()
    last, since = grab(), time.monotonic()
    while True:
        time.sleep(0.04)
        now_picture = grab()
        now = time.monotonic()
        if not same(now_picture, last):
            last, since = now_picture, now
        elif now - since >= quiet:
            return last
        if now > deadline:
            return None

def cursor_cell():
    """The cell the cursor shows on: the one whose look changes when the
    window loses the keyboard (the emulator draws the cursor of a window
    without it as an outline); (-1, -1) when none does, None when more than
    one cell does."""
    focused = grab()
    root = subprocess.run(["xdotool", "search", "--maxdepth", "0", ""], check=True, timeout=20,
                          capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", root], check=True, timeout=20)
    try:
        deadline = time.monotonic() + 2
        while True:
            time.sleep(0.04)
            box_ = ImageChops.difference(focused, grab()).getbbox()
            if box_ is not None or time.monotonic() > deadline:
                break
        time.sleep(0.2)
        box_ = ImageChops.difference(focused, grab()).getbbox()
    finally:
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
    if box_ is None:
        return -1, -1
    x0, y0, w, h = cells
    left, top = (box_[0] - x0) // w, (box_[1] - y0) // h
    right, bottom = (box_[2] - 1 - x0) // w, (box_[3] - 1 - y0) // h
    return (top, left) if (left, top) == (right, bottom) else None

def masked(picture, row, col):
    if row < 0:
        return picture
    x0, y0, w, h = cells
    picture = picture.copy()
    ImageDraw.Draw(picture).rectangle([x0 + col * w, y0 + row * h, x0 + (col + 1) * w - 1, y0 + (row + 1) * h - 1],
                                      fill=(255, 0, 255))
    return picture

def differing_cells(a, b):
    x0, y0, w, h = cells
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    found, rows = [], set()
    for r in range(grid_rows):
        for c in range(grid_cols):
            if diff.crop((x0 + c * w, y0 + r * h, x0 + (c + 1) * w, y0 + (r + 1) * h)).getbbox():
                found.append(f"r{r + 1}c{c + 1}")
                rows.add(r + 1)
    outside = diff.copy()
    ImageDraw.Draw(outside).rectangle([x0, y0, x0 + grid_cols * w - 1, y0 + grid_rows * h - 1], fill=0)
    if outside.getbbox():
        found.append("outside the cells")
    where = f"rows {min(rows)} to {max(rows)}" if len(rows) > 1 else f"row {min(rows)}" if rows else "no cell"
    return found, where, diff

def answer(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()

for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "window":
        window = words[1]
        x, y, w, h = map(int, words[2:6])
        box = (x, y, x + w, y + h)
        answer("ok")
    elif words[0] == "ref":
        # Steady, and changed from the one before where the cells did
        # change: a picture taken before the emulator drew is not taken.
        name, before = words[1], refs.get(words[2])
        deadline = time.monotonic() + 30
        picture = steady(deadline, 0.4)
        while picture is not None and before is not None and same(picture, before):
            picture = steady(deadline, 0.4)
        if picture is None:
            answer(f"the picture of {name} never stayed the same" +
                   ("" if before is None else f" after it changed from {words[2]}'s"))
            continue
        refs[name] = picture
        picture.save(os.path.join(pictures, name + "-reference.png"))
        answer("ok")
    elif words[0] == "calibrate":
        diff = ImageChops.difference(refs["calibrate-blank"], refs["calibrate-corners"]).getbbox()
        if diff is None:
            answer("the calibration pictures are the same")
            continue
        left, top, right, bottom = diff
        if (right - left) % 80 or (bottom - top) % 25:
            answer(f"the corner cells span {right - left}x{bottom - top} pixels, not 80x25 cells")
            continue
        cells = (left, top, (right - left) // 80, (bottom - top) // 25)
        # The window holds its whole grid of such cells.
        if left + grid_cols * cells[2] > box[2] - box[0] or top + grid_rows * cells[3] > box[3] - box[1]:
            answer(f"{grid_cols}x{grid_rows} cells of {cells[2]}x{cells[3]} pixels from {left},{top}"
                   f" do not fit in the window of {box[2] - box[0]}x{box[3] - box[1]}")
            continue
        answer("ok %d %d %d %d" % cells)
    elif words[0] == "match":
        name, row, col, seconds = words[1], int(words[2]), int(words[3]), float(words[4])
        find_cursor = row == -2
        deadline = time.monotonic() + seconds
        while True:
            # Steady, so that a picture on its way through is not taken.
            shown = steady(deadline, 0.3) or grab()
            if find_cursor:
                # The cursor on a cell of its own choice: that cell left out
                # (more than one cell that changes: none, so that they show).
                found = cursor_cell()
                row, col = found if found is not None else (-1, -1)
            want = masked(refs[name], row, col)
            shown = masked(shown, row, col)
            if same(shown, want):
                answer("ok")
                break
            if time.monotonic() > deadline:
                found, where, diff = differing_cells(shown, want)
                shown.save(os.path.join(pictures, name + "-shown.png"))
                want.save(os.path.join(pictures, name + "-reference-masked.png"))
                diff.save(os.path.join(pictures, name + "-difference.png"))
                more = f" and {len(found) - 12} more" if len(found) > 12 else ""
                answer(f"differs in {len(found)} cells, {where}: {' '.join(found[:12])}{more}")
                break
    else:
        answer("unknown command " + words[0])
EOF

# camera COMMAND...: the camera's answer to one command.
camera() {
  echo "$*" >&"${CAMERA[1]}"
  IFS= read -r CAMERA_ANSWER <&"${CAMERA[0]}" || fail "the camera ended (see $WORK/camera.log)"
}

# Whether the painter shows its picture NAME.
painted() {
  [[ -e $WORK/session.failed ]] && fail "$(cat "$WORK/session.failed")"
  [[ -e $OUT/painted && $(cat "$OUT/painted") == "$1" ]]
}
# reference NAME BEFORE: the painter's picture NAME taken as the reference,
# to differ from the reference BEFORE ("-": need not), then the painter
# goes on.
reference() {
  wait_until "the painter's $1" painted "$1"
  camera ref "$1" "$2"
  [[ $CAMERA_ANSWER == ok ]] || fail "$1: $CAMERA_ANSWER"
  touch "$OUT/go-$1"
}

# The cell the cursor stands on in an expected screen file, "-1 -1" when
# the cursor is hidden ("-2 -2" with CURSOR_STAYS: to be found).
cursor_cell() {
  local word row col visible
  read -r word row col visible < <(sed -n 26p "$1")
  if [[ $word == cursor && $visible == 1 ]]; then
    echo "$row $col"
  elif [[ $CURSOR_STAYS == yes ]]; then
    echo "-2 -2"
  else
    echo "-1 -1"
  fi
}

# expect_picture NAME ROW COL: the window's picture becomes the reference
# NAME, the cell ROW COL left out unless ROW is -1; a difference is noted.
# After a first difference the later pictures get a second each: the run
# stays short and still names every picture that differs.
DIFFERENCES=()
expect_picture() {
  local seconds=$MATCH_SECONDS
  ((${#DIFFERENCES[@]} == 0)) || seconds=1
  camera match "$1" "$2" "$3" "$seconds"
  [[ $CAMERA_ANSWER == ok ]] || DIFFERENCES+=("$1 ($STEP_NAME) $CAMERA_ANSWER")
}

# What each recorded screen shows, for the messages.
STEP_NAMES=("" "INITIALIZE: HELP directory" "INITIALIZE: CTL directory" "INITIALIZE: _VER.DBF"
  "INITIALIZE: _GSET.DBF" "the form" "a character typed" "the next field" "the area list"
  "the area list at End" "the area list at Home" "the directory list" "the directory list at End"
  "the directory list at Home" "the directory list's bar moved down" "the form back after the choice"
  "a character typed" "the save prompt" "the closing banner")

# run_pictures FIND EMULATOR-COMMAND...: the whole comparison in that
# emulator. FIND is how its window is found: "name" (by the title $TITLE)
# or "pid" (by the emulator's process).
run_pictures() {
  local find=$1 started=$SECONDS
  shift
  command -v "$1" >/dev/null || fail "$1 is not installed"
  start_display
  coproc CAMERA { exec /usr/bin/python3 "$WORK/camera.py" "$WORK/pictures" "$REPAINT" "$WINDOW_CELLS" 2>"$WORK/camera.log"; }
  "$@" >"$WORK/emulator.log" 2>&1 &
  EMULATOR_PID=$!
  if [[ $find == pid ]]; then
    WINDOW=$(timeout "$DEADLINE_SECONDS" xdotool search --sync --onlyvisible --pid "$EMULATOR_PID" | head -n 1) ||
      fail "no window of the emulator"
  else
    WINDOW=$(timeout "$DEADLINE_SECONDS" xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -n 1) ||
      fail "no window titled $TITLE"
  fi
  wait_until "the keyboard's focus on the window" focus_window
  # The pointer off the window: nothing there reacts to it.
  xdotool mousemove 1023 767
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$WINDOW" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  camera window "$WINDOW" "$X" "$Y" "$WIDTH" "$HEIGHT"

  reference calibrate-blank -
  reference calibrate-corners calibrate-blank
  camera calibrate
  [[ $CAMERA_ANSWER == ok* ]] || fail "calibration: $CAMERA_ANSWER"
  local count n name before=final
  count=$(cat "$OUT/count")
  ((count == ${#STEP_NAMES[@]} - 1)) || fail "$count screens recorded, expected $((${#STEP_NAMES[@]} - 1))"
  reference final calibrate-corners
  for ((n = 1; n <= count; n++)); do
    name=$(printf 'screen-%02d' "$n")
    # Where only the cursor moved, the painter's pictures are the same.
    ((n > 1)) && cmp -s <(head -n 25 "$OUT/$name") <(head -n 25 "$OUT/$before") && before=-
    reference "$name" "$before"
    before=$name
  done

  wait_until "the replay to start" test -s "$OUT/pid"
  RQCFG_PID=$(cat "$OUT/pid")
  settle 0 || fail "the replay never waited for a key"
  for ((n = 1; n <= count; n++)); do
    name=$(printf 'screen-%02d' "$n")
    STEP_NAME=${STEP_NAMES[n]}
    ((n == 1)) || keys n
    wait_until "the replay's $name" test -e "$OUT/replayed-${name#screen-}"
    cmp -s "$OUT/$name" "$OUT/replayed-${name#screen-}" || fail "the replay's $name is not the recorded one"
    # shellcheck disable=SC2046  # the row and the column
    expect_picture "$name" $(cursor_cell "$OUT/$name")
  done
  last_key n
  wait_until "the replay to end" test -s "$WORK/status"
  [[ $(cat "$WORK/status") == 0 ]] || fail "the replay ended with status $(cat "$WORK/status")"
  # The normal screen after the end; the cursor stands where the console
  # left it, shown, or with AFTER_END at the start of the line after the
  # one printed there.
  STEP_NAME="the normal screen after the end"
  local cursor
  cursor=$(sed -n 26p "$OUT/screen-$(printf '%02d' "$count")" | awk '{print $2, $3}')
  if [[ -n $AFTER_END ]]; then
    STEP_NAME+=" with the line printed after it"
    cursor="$((${cursor% *} + 1)) 0"
  fi
  # shellcheck disable=SC2086
  expect_picture final $cursor
  if ((${#DIFFERENCES[@]})); then
    printf '%s\n' "${DIFFERENCES[@]}" >&2
    fail "${#DIFFERENCES[@]} of $((count + 1)) pictures differ from the plain painter's (pictures in $WORK/pictures)"
  fi
  echo "$(basename "$0" .sh): $((count + 1)) pictures equal to the plain painter's in $((SECONDS - started)) s"
}
