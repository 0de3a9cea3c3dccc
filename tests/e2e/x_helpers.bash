# Shared by the emulator scripts: a private virtual X display, one terminal
# emulator on it running rqcfg in a facility directory with the demo product
# in PROD\, synthetic key presses and clicks, and the waits between them.
# Source it; it sets WORK and a trap that ends what it started.
#
# The emulator is a real one, so its screen cannot be read back as text.
# Each key or click is followed by a wait until rqcfg has read the input,
# dealt with it and gone back to waiting for the next (asleep in poll with
# nothing left to read, the emulator holding all it wrote, and nothing read
# or written for a while): the pick list throws away keys typed ahead of it,
# and mouse reports only come while the program asks for them.
set -euo pipefail

: "${TEST_TMP:?}" "${TOOLS_DIR:?}" "${RQCFG_BIN:?}"
export LC_ALL=C.UTF-8
WORK="$TEST_TMP/$(basename "$0" .sh)-$$"
FACILITY="$WORK/facility"
XVFB_PID="" EMULATOR_PID="" RQCFG_PID="" WINDOW=""
DEADLINE_SECONDS=60  # per wait; generous for the sanitizer build on a busy machine

stop_started() {
  [[ -n $EMULATOR_PID ]] && kill "$EMULATOR_PID" 2>/dev/null
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null
  return 0
}
trap stop_started EXIT
rm -rf "$WORK"
mkdir -p "$WORK" "$FACILITY/PROD"

fail() {
  echo "FAIL: $*" >&2
  for f in emulator.log status stty typed; do
    [[ -s $WORK/$f ]] && { echo "--- $f:" >&2; cat "$WORK/$f" >&2; }
  done
  exit 1
}

# Polls until the condition command succeeds, against the deadline.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + DEADLINE_SECONDS))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.02
  done
}

# A display of its own: Xvfb picks a free number and writes it when ready.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  wait_until "the virtual display" test -s "$WORK/display"
  export DISPLAY=":$(head -n 1 "$WORK/display")"
}

# The program the emulator runs: rqcfg in the facility directory, its pid
# and exit status written to files, the terminal's modes after it, then one
# line read in the terminal's own line mode, which shows that the keys come
# as plain text again.
write_session_script() {
  cat >"$WORK/session.sh" <<EOF
cd '$FACILITY'
sh -c 'echo \$\$ >"\$1.new"; mv "\$1.new" "\$1"; exec "\$2"' sh '$WORK/rqcfg.pid' '$RQCFG_BIN'
echo \$? >'$WORK/status.new'
stty -a >'$WORK/stty'
mv '$WORK/status.new' '$WORK/status'
IFS= read -r line
printf '%s\n' "\$line" >'$WORK/typed.new'
mv '$WORK/typed.new' '$WORK/typed'
exec sleep 86400
EOF
}

# start_emulator COMMAND ARGUMENT...: the emulator, 80x25 at the display's
# corner with $TITLE as its window title, running "bash $WORK/session.sh".
# Waits for the window, gives it the keyboard,
# and waits until rqcfg is in its form.
start_emulator() {
  start_display
  (cd "$FACILITY/PROD" && "$TOOLS_DIR/make_demo" >/dev/null) || fail "make_demo failed"
  write_session_script
  "$@" >"$WORK/emulator.log" 2>&1 &
  EMULATOR_PID=$!
  WINDOW=$(timeout "$DEADLINE_SECONDS" xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -n 1) ||
    fail "no window titled $TITLE"
  # The window may be found a moment before it can take the focus.
  wait_until "the keyboard's focus on the window" focus_window
  wait_until "rqcfg to start" test -s "$WORK/rqcfg.pid"
  RQCFG_PID=$(cat "$WORK/rqcfg.pid")
  cell_geometry
  settle 0 || fail "rqcfg never waited for a key at start"
}
TITLE="rqcfg-emulator-$$"

focus_window() { timeout 10 xdotool windowfocus --sync "$WINDOW" 2>/dev/null; }

# The cell size from the window's size: 80x25 cells inside an equal border
# on every side (the tests turn scroll bars off).
cell_geometry() {
  local WIDTH HEIGHT b
  eval "$(xdotool getwindowgeometry --shell "$WINDOW" | grep -E '^(WIDTH|HEIGHT)=')"
  for ((b = 0; b < 40; b++)); do
    if (((WIDTH - 2 * b) % 80 == 0 && (HEIGHT - 2 * b) % 25 == 0)); then
      CELL_W=$(((WIDTH - 2 * b) / 80)) CELL_H=$(((HEIGHT - 2 * b) / 25)) BORDER=$b
      return 0
    fi
  done
  fail "window ${WIDTH}x$HEIGHT is not 80x25 cells inside a border"
}

# How many reads rqcfg has made.
reads_so_far() { sed -n 's/^syscr: //p' "/proc/$RQCFG_PID/io"; }

# settle READS: waits until rqcfg has made more than READS reads and then
# settled: asleep in poll, nothing waiting in either direction of its
# terminal, and no read or write for 100 ms (longer than the hold on a lone
# Esc). Status 3 when rqcfg ended instead.
settle() {
  /usr/bin/python3 - "$RQCFG_PID" "$1" "$DEADLINE_SECONDS" <<'EOF'
import fcntl, os, struct, sys, termios, time
pid, reads, limit = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
# The numbers of poll and ppoll in the traced program's own system-call
# table, which /proc/PID/syscall shows: that of the architecture its
# executable was built for (a 32-bit program on a 64-bit kernel calls the
# 32-bit table; under an emulator the executable is the emulator's), from
# its ELF header: the class, the byte order and e_machine. Read each time:
# the pid is the shell's until it has started rqcfg in its place.
POLLS = {(2, 62): {"7", "271"},     # x86_64
         (1, 3): {"168", "309"},    # i386
         (2, 183): {"73"},          # aarch64: ppoll only
         (1, 40): {"168", "336"}}   # arm (armhf, armel)
def poll_calls():
    with open(f"/proc/{pid}/exe", "rb") as f:
        elf = f.read(20)
    if len(elf) < 20 or elf[:4] != b"\x7fELF" or elf[5] not in (1, 2):
        sys.exit(f"/proc/{pid}/exe is not an ELF executable")
    machine = int.from_bytes(elf[18:20], "little" if elf[5] == 1 else "big")
    if (elf[4], machine) not in POLLS:
        sys.exit(f"no poll system-call numbers known for ELF class {elf[4]}, machine {machine}")
    return POLLS[(elf[4], machine)]
def queued(fd, request):
    return struct.unpack("i", fcntl.ioctl(fd, request, b"\0" * 4))[0]
try:
    tty = os.open(f"/proc/{pid}/fd/0", os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
except OSError:
    sys.exit(3)
deadline = time.monotonic() + limit
quiet_since, last_io = None, None
while True:
    now = time.monotonic()
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
        with open(f"/proc/{pid}/syscall") as f:
            call = f.read().split()[0]
        with open(f"/proc/{pid}/io") as f:
            io = f.read()
        polls = poll_calls()
    except OSError:
        sys.exit(3)
    if stat[stat.rindex(")") + 2] == "Z":
        sys.exit(3)
    made = int(io.split("syscr:")[1].split()[0])
    idle = (stat[stat.rindex(")") + 2] == "S" and call in polls and made > reads
            and queued(tty, termios.FIONREAD) == 0 and queued(tty, termios.TIOCOUTQ) == 0)
    if idle and io == last_io:
        if quiet_since is None:
            quiet_since = now
        elif now - quiet_since >= 0.1:
            sys.exit(0)
    elif not idle or io != last_io:
        quiet_since = None
    last_io = io
    if now > deadline:
        print(f"still busy: state {stat[stat.rindex(')') + 2]}, call {call}, reads {made} (before {reads})",
              file=sys.stderr)
        sys.exit(1)
    time.sleep(0.01)
EOF
}

# keys KEY...: each key (xdotool's names) pressed, and dealt with before the next.
keys() {
  local key reads
  for key in "$@"; do
    reads=$(reads_so_far)
    xdotool key "$key"
    settle "$reads" || fail "rqcfg did not settle after the key $key"
  done
}

# last_key KEY: a key after which rqcfg ends.
last_key() { xdotool key "$1"; }

# click COLUMN ROW: the left button pressed and let go on that cell (from 1).
click() {
  local x=$((BORDER + ($1 - 1) * CELL_W + CELL_W / 2)) y=$((BORDER + ($2 - 1) * CELL_H + CELL_H / 2)) reads
  xdotool mousemove --window "$WINDOW" "$x" "$y"
  reads=$(reads_so_far)
  xdotool mousedown 1
  settle "$reads" || fail "rqcfg did not settle after the press at column $1, row $2"
  reads=$(reads_so_far)
  xdotool mouseup 1
  settle "$reads" || fail "rqcfg did not settle after the release at column $1, row $2"
}

# The whole program once: the product path typed with the editing keys, the
# chooser by F2, the user log's path edited, fields changed by keys and by a
# click, the save prompt cancelled by a click on CANCEL, then YES by its key.
run_session() {
  # Field 1, the product path: ZROD, Del at Home gives ROD, P inserted in
  # front, an X added at the end and rubbed out: PROD; Tab stores PROD\.
  keys z r o d Home Delete Insert p End x BackSpace Tab
  # Field 2: F2 runs the chooser; U finds UTILS in the area list, Down and
  # End reach its last directory (Archivers), Enter takes it.
  keys F2 u Return Down End Return
  # Field 2 holds C:\VAZU\: LOG added at its end (still inserting), then
  # Ctrl-Y on the fourth column leaves C:\ and BBS follows. Alt-X and Alt-F2
  # mean nothing in a field. Shift-Tab goes back to field 1, storing C:\BBS\.
  keys End l o g Home Right Right Right ctrl+y b b s alt+x alt+F2 shift+Tab
  # A click on the offline drive's field; D fills it, which ends the
  # reading, and the next one starts in field 1.
  click 28 14
  keys d
  # Esc asks; a click on CANCEL goes back to the form; Esc again, then Y.
  keys Escape
  click 45 14
  keys Escape
  last_key y
}

# After the session: status 0, the settings as chosen, the emulator alive
# and its terminal back in line mode with the mouse no longer reported.
expect_outcome() {
  wait_until "rqcfg to end" test -s "$WORK/status"
  [[ $(cat "$WORK/status") == 0 ]] || fail "exit status $(cat "$WORK/status")"
  grep -qE '(^| )icanon( |$)' "$WORK/stty" || fail "icanon is off after the end"
  grep -qE '(^| )echo( |$)' "$WORK/stty" || fail "echo is off after the end"
  grep -qE '(^| )isig( |$)' "$WORK/stty" || fail "isig is off after the end"
  local settings
  settings=$(cd "$FACILITY" && /usr/bin/python3 -c '
import dbfread
records = list(dbfread.DBF("CTL/_GSET.DBF", char_decode_errors="strict"))
print(len(records))
for name in ("PROGPATH", "ULOGPATH", "OFFLINEDRV", "REQDFILE", "REQDNAME", "REQPATH"):
    print(name + "=" + records[0][name])
') || fail "CTL/_GSET.DBF could not be read"
  local expected
  expected=$(printf '%s\n' 1 'PROGPATH=PROD\' 'ULOGPATH=C:\BBS\' OFFLINEDRV=D REQDFILE=ARCHIVE. \
    REQDNAME=DATA2 'REQPATH=E:\FILES\UTILS\ARC\')
  [[ $settings == "$expected" ]] || fail "the settings table holds:
$settings
expected:
$expected"
  kill -0 "$EMULATOR_PID" 2>/dev/null || fail "the emulator ended with the program"
  # Text typed now, with a click between, reaches the shell's read as it was
  # typed: no mouse report, no stray key.
  xdotool type --delay 20 "still here"
  xdotool mousemove --window "$WINDOW" $((BORDER + 10 * CELL_W)) $((BORDER + 5 * CELL_H)) click 1
  xdotool type --delay 20 " after"
  xdotool key Return
  wait_until "the line typed after the end" test -s "$WORK/typed"
  [[ $(cat "$WORK/typed") == "still here after" ]] || fail "the line typed after the end came as '$(cat -v "$WORK/typed")'"
  kill -0 "$EMULATOR_PID" 2>/dev/null || fail "the emulator is gone"
}
