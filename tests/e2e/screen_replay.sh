# The terminal's output, cell by cell: the program's own screens (the form,
# both lists with the bar moved and the directory list scrolled both ways,
# the form back after a list, a typed character, the save prompt, the
# closing banner, the fatal-error screen) recorded on the headless console
# and shown one after the other through the real terminal backend
# (tests/tools/screenreplay.cpp), each as an update of the one before, under
# TERM xterm-256color, screen, vt100 and linux. Every cell of the pane (its
# glyph, its colours, bold, blink and reverse video) and the cursor must be
# what the cell array holds, as the colour rules of each terminal type give
# it; so must the picture drawn again after the terminal was made too small
# and large again, and after a suspension. Once more with the terminal's
# speed set to 9 600 baud, where the pictures are paced to the line and a
# burst of keys shows only its last picture (a short run: the pacing is
# tested with the clock passed in).
source "$TEST_SRC/e2e/tmux_helpers.bash"

# Compares the pane with an expected screen file; prints the differences.
compare_cells() {
  local term=$1 expected=$2
  T capture-pane -p -e -N >"$WORK/pane"
  pane_format '#{cursor_x} #{cursor_y} #{cursor_flag}' >"$WORK/cursor"
  /usr/bin/python3 - "$term" "$expected" "$WORK/pane" "$WORK/cursor" <<'EOF'
import codecs, re, sys

term, expected_file, pane_file, cursor_file = sys.argv[1:5]
LOW = [0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
       0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
       0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]
def glyph(ch):
    if ch < 0x20: return chr(LOW[ch])
    if ch == 0x7F: return "\u2302"
    return bytes([ch]).decode("cp437")
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # the ANSI colour of each DOS colour
DEPTH = {"xterm-256color": 16, "tmux-256color": 16, "screen": 8, "linux": 8, "vt100": 0}[term]
LIGHT = [False, False, True, True, False, False, True, True]

def look(attr):
    """(fg, bg, bold, blink, reverse) of a text attribute; None: the terminal's own colour."""
    fg, bg, blink = attr & 15, (attr >> 4) & 7, bool(attr & 0x80)
    if DEPTH == 16:
        return (ANSI[fg & 7] + (fg & 8), ANSI[bg], False, blink, False)
    if DEPTH == 8:
        if bg == 0 and fg & 7 == 7:
            return (None, None, bool(fg & 8), blink, False)
        return (ANSI[fg & 7], ANSI[bg], bool(fg & 8), blink, False)
    return (None, None, bool(fg & 8), blink, LIGHT[bg])

def parse_pane(lines):
    """Each cell's glyph and look from tmux's SGR-annotated capture."""
    state = {"fg": None, "bg": None, "bold": False, "blink": False, "rev": False}
    rows = []
    for line in lines:
        cells = []
        for token in re.findall(r"\x1b\[[0-9;:]*m|.", line):
            if not token.startswith("\x1b"):
                cells.append((token, (state["fg"], state["bg"], state["bold"], state["blink"], state["rev"])))
                continue
            params = [int(p) if p else 0 for p in token[2:-1].replace(":", ";").split(";")]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    state.update(fg=None, bg=None, bold=False, blink=False, rev=False)
                elif p == 1: state["bold"] = True
                elif p == 22: state["bold"] = False
                elif p == 5: state["blink"] = True
                elif p == 25: state["blink"] = False
                elif p == 7: state["rev"] = True
                elif p == 27: state["rev"] = False
                elif 30 <= p <= 37: state["fg"] = p - 30
                elif 90 <= p <= 97: state["fg"] = p - 90 + 8
                elif p == 39: state["fg"] = None
                elif 40 <= p <= 47: state["bg"] = p - 40
                elif 100 <= p <= 107: state["bg"] = p - 100 + 8
                elif p == 49: state["bg"] = None
                elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                    state["fg" if p == 38 else "bg"] = params[i + 2]
                    i += 2
                i += 1
        rows.append(cells)
    return rows

with open(expected_file) as f:
    lines = f.read().split("\n")
expected = [[(int(l[i:i + 2], 16), int(l[i + 2:i + 4], 16)) for i in range(0, 320, 4)] for l in lines[:25]]
_, cur_row, cur_col, visible = lines[25].split()
with open(pane_file, encoding="utf-8") as f:
    pane = parse_pane(f.read().split("\n")[:25])
problems = []
for r in range(25):
    for c in range(80):
        ch, attr = expected[r][c]
        want_glyph, want = glyph(ch), look(attr)
        got_glyph, got = pane[r][c] if r < len(pane) and c < len(pane[r]) else (" ", (None, None, False, False, False))
        blank = want_glyph in (" ", "\u00a0")
        # The foreground, bold and blink of a blank cannot be seen.
        if blank:
            ok = got_glyph == want_glyph and got[1] == want[1] and got[4] == want[4]
        else:
            ok = got_glyph == want_glyph and got == want
        if not ok:
            problems.append(f"row {r + 1} col {c + 1}: want {want_glyph!r} {want}, got {got_glyph!r} {got}")
with open(cursor_file) as f:
    x, y, flag = f.read().split()
if visible == "1":
    if (int(y), int(x), flag) != (int(cur_row), int(cur_col), "1"):
        problems.append(f"cursor: want row {int(cur_row) + 1} col {int(cur_col) + 1} shown, "
                        f"got row {int(y) + 1} col {int(x) + 1} flag {flag}")
elif term != "vt100" and flag != "0":  # vt100 cannot hide it
    problems.append("cursor: want it hidden")
print("\n".join(problems[:12]))
sys.exit(1 if problems else 0)
EOF
}

# Waits until the pane shows the expected screen; fails with what differs.
expect_screen() {
  local term=$1 expected=$2 what=$3 deadline=$((SECONDS + 10))
  until compare_cells "$term" "$expected" >"$WORK/differences"; do
    ((SECONDS < deadline)) || { cat "$WORK/differences" >&2; fail "$term: $what differs from the cell array"; }
    sleep 0.05
  done
}

# Each terminal type at full speed; xterm-256color also on a line set to
# 9 600 baud, where pictures wait for the line: there keys come in bursts
# too, and only the last picture of a burst need be shown, but it must be.
for run in xterm-256color screen vt100 linux xterm-256color@9600; do
  term=${run%@*} speed=""
  [[ $run == *@* ]] && speed=${run#*@}
  out="$WORK/$run"
  mkdir -p "$out/expected"
  # From a shell with job control, so that the suspension stops it.
  T kill-server 2>/dev/null || true
  RUNS=$((RUNS + 1))
  SOCKET="$SOCKET_BASE-$RUNS"
  T -f "$WORK/tmux.conf" new-session -d -x 80 -y 25 -c "$out" "env TERM=$term LC_ALL=C.UTF-8 PS1='$ ' dash -i"
  remember_pane
  wait_for_text "$"
  [[ -n $speed ]] && T send-keys "stty $speed" Enter
  T send-keys "$TOOLS_DIR/screenreplay $out/expected" Enter
  wait_until "the screens recorded ($run)" test -s "$out/expected/pid"
  read -r pid count <"$out/expected/pid"
  ((count >= 18)) || fail "$run: only $count screens recorded"
  n=1
  while ((n <= count)); do
    file=$(printf '%s/expected/screen-%02d' "$out" "$n")
    wait_until "screen $n ($run)" test -e "$file"
    expect_screen "$term" "$file" "screen $n ($run)"
    keys=1
    if ((n == 5)); then
      # Too small: the notice; large enough again: everything drawn afresh.
      T resize-window -x 60 -y 20
      wait_for_text "This screen needs a terminal of 80x25; this one is 60x20."
      T resize-window -x 80 -y 25
      expect_screen "$term" "$file" "screen $n after a resize ($run)"
      [[ -n $speed ]] && keys=3
    elif ((n == 12)); then
      # Suspended and continued: everything drawn afresh.
      kill -TSTP "$pid"
      stopped() { [[ $(ps -o stat= -p "$pid") == T* ]]; }
      wait_until "the program stopped" stopped
      wait_for_text "Stopped"
      T send-keys fg Enter
      expect_screen "$term" "$file" "screen $n after a suspension ($run)"
    elif [[ -n $speed ]] && ((n >= 8 && n < count)); then
      # On the slow line, the rest as one burst: its last picture is shown.
      # (The pacing itself is tested with the clock passed in.)
      keys=$((count - n))
    fi
    for ((k = 0; k < keys; k++)); do T send-keys n; done
    n=$((n + keys))
  done
  gone() { ! kill -0 "$pid" 2>/dev/null; }
  wait_until "the end ($run)" gone
  T send-keys 'echo "[exit $?]"' Enter
  wait_for_text "[exit 0]"
done
echo "screen_replay: ok"
