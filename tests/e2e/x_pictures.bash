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
source "$TEST_SRC/e2e/x_helpers.bash"

OUT="$WORK/screens"
SESSION="$WORK/pictures-session.sh"
CAMERA_PID=""
MATCH_SECONDS=10  # for a picture to become its reference
# "repaint": each picture taken after the emulator has drawn its whole
# window again from the cells it holds (see the top of this file).
REPAINT=${REPAINT:-as-drawn}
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
# the replay's status, then nothing more written to the terminal.
cat >"$SESSION" <<EOF
cd '$WORK/record' && '$TOOLS_DIR/picturereplay' record '$OUT' 2>'$WORK/record.log' ||
  { echo recording failed >'$WORK/session.failed'; exec sleep 86400; }
/usr/bin/python3 '$WORK/painter.py' '$OUT' 2>'$WORK/painter.log' ||
  { echo painter failed >'$WORK/session.failed'; exec sleep 86400; }
cd '$WORK/replay'
'$TOOLS_DIR/picturereplay' replay '$OUT' 2>'$WORK/replay.log'
echo \$? >'$WORK/status.new'
mv '$WORK/status.new' '$WORK/status'
exec sleep 86400
EOF

cat >"$WORK/painter.py" <<'EOF'
# Draws each expected screen with the plainest bytes, waiting for the
# harness's go-ahead between them: OUT/painted names the picture shown
# once the terminal has answered a request sent after it; OUT/go-NAME
# lets it go on.
import os, select, sys, termios, time, tty

out_dir = sys.argv[1]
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

def sgr(attr):
    fg, bg = attr & 15, (attr >> 4) & 7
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
        attr = None
        for ch, a in row[:last]:
            if a != attr:
                text += sgr(a)
                attr = a
            text += glyph(ch)
        text += "\x1b[0m"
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
    corners[0][0] = corners[24][79] = (0x20, 0x47)
    show("calibrate-corners", picture(corners, False))
    with open(os.path.join(out_dir, "count")) as f:
        count = int(f.read())
    show("final", picture(read_screen(f"screen-{count:02d}"), True))
    for n in range(1, count + 1):
        name = f"screen-{n:02d}"
        show(name, picture(read_screen(name), False))
    # Something else on the normal screen, so that what the program leaves
    # there after its end is its own.
    os.write(1, b"\x1b[0m\x1b[H\x1b[2Jpainted\r\n")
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
#                         when ROW is not -1; "ok", or "differs ..." with the
#                         pictures saved
import os, subprocess, sys, time
from PIL import Image, ImageChops, ImageDraw, ImageGrab

pictures, repaint = sys.argv[1], sys.argv[2] == "repaint"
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
    for r in range(25):
        for c in range(80):
            if diff.crop((x0 + c * w, y0 + r * h, x0 + (c + 1) * w, y0 + (r + 1) * h)).getbbox():
                found.append(f"r{r + 1}c{c + 1}")
                rows.add(r + 1)
    outside = diff.copy()
    ImageDraw.Draw(outside).rectangle([x0, y0, x0 + 80 * w - 1, y0 + 25 * h - 1], fill=0)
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
        answer("ok %d %d %d %d" % cells)
    elif words[0] == "match":
        name, row, col, seconds = words[1], int(words[2]), int(words[3]), float(words[4])
        want = masked(refs[name], row, col)
        deadline = time.monotonic() + seconds
        while True:
            # Steady, so that a picture on its way through is not taken.
            shown = masked(steady(deadline, 0.3) or grab(), row, col)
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
# the cursor is hidden.
cursor_cell() {
  local word row col visible
  read -r word row col visible < <(sed -n 26p "$1")
  if [[ $word == cursor && $visible == 1 ]]; then echo "$row $col"; else echo "-1 -1"; fi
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
  coproc CAMERA { exec /usr/bin/python3 "$WORK/camera.py" "$WORK/pictures" "$REPAINT" 2>"$WORK/camera.log"; }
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
  # left it, shown.
  STEP_NAME="the normal screen after the end"
  # shellcheck disable=SC2046
  expect_picture final $(sed -n 26p "$OUT/screen-$(printf '%02d' "$count")" | awk '{print $2, $3}')
  if ((${#DIFFERENCES[@]})); then
    printf '%s\n' "${DIFFERENCES[@]}" >&2
    fail "${#DIFFERENCES[@]} of $((count + 1)) pictures differ from the plain painter's (pictures in $WORK/pictures)"
  fi
  echo "$(basename "$0" .sh): $((count + 1)) pictures equal to the plain painter's in $((SECONDS - started)) s"
}
