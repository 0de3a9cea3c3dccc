// The real terminal backend: start-up on a tty whose terminfo description
// allows a full screen, the raw keyboard and the mouse reports read from
// standard input and decoded by the key decoder, the termination and crash
// signals, and the one shutdown that every way out goes through, and the
// pacing of pictures to what the line can carry. The screen's output is our
// own: the encoder (screen_encoder.h) turns the terminal's facts, what it
// shows and the cell array into bytes, and this file alone writes them.
// Nothing else reads the input, so the bytes waiting are always the
// terminal's own and can be polled for.
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "backend.h"
#include "host.h"
#include "keydecode.h"
#include "line_pacing.h"
#include "platform/platform.h"
#include "screen_encoder.h"
#include "terminal.h"
#include "terminal_facts.h"

namespace platform {
namespace detail {
namespace {

enum class State { kOff, kOn, kDown };

// The backend's state: the tty's modes, the terminal's facts and what it
// shows, the input decoded and held, the mouse reports, the line's pacing.
struct Tty {
  State state = State::kOff;
  termios shell_modes{};
  termios program_modes{};  // the raw modes, put back after a suspension
  bool gone = false;
  bool failed = false;  // a write to the terminal failed: the run ends as a hang-up does
  TerminalFacts facts;
  TerminalView view;
  KeyDecoder decoder;
  std::vector<DecodedInput> decoded;
  std::deque<DecodedInput> held_keys;  // typed while the terminal is too small
  bool mouse_on = false;
  // The output is a pseudo-terminal or a virtual console: worked out at start.
  bool output_lineless = false;
  LinePacing line;
  // Until then the first picture waits for the answers to the probe of the
  // repeat (0: it waits no more).
  uint64_t probe_deadline_us = 0;
};
Tty tty;

// How long the first picture waits at most for the probe's answers on a
// line at full speed; a slow line adds the time the takeover and the
// answers take on it. A terminal that answers at once costs nothing; one
// that never answers costs this once.
constexpr uint64_t kProbeWaitUs = 150'000;

// Set by signal handlers.
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t resumed = 0;  // continued after a suspension
// The cursor's shape was changed: read by a crash signal's handler.
volatile std::sig_atomic_t shape_changed = 0;

// xterm's mouse reports: presses, releases and motion with a button down
// (1002), as SGR reports (1006). The modes the terminal had before are
// saved at the start and put back at the end (XTSAVE, XTRESTORE); a
// terminal that knows neither ends with the reports off.
constexpr char kMouseSave[] = "\x1b[?1002;1006s";
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1002l\x1b[?1006l";
constexpr char kMouseRestore[] = "\x1b[?1002;1006r";

// xterm sends Alt with a letter as an 8-bit character (Alt-a as a typed á)
// unless asked to send Esc and the letter instead, which decodes as Alt:
// its own setting saved, the Esc form asked for, the setting put back.
constexpr char kMetaEscapeOn[] = "\x1b[?1036s\x1b[?1036h";
constexpr char kMetaEscapeRestore[] = "\x1b[?1036r";

// Written by a crash signal's handler, which may do nothing that is not
// async-signal-safe: prepared at start-up.
char crash_restore[512];
std::size_t crash_restore_length = 0;
char crash_shape_reset[64];  // written only when the cursor's shape was changed
std::size_t crash_shape_reset_length = 0;

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

uint64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

uint64_t NowMs() { return NowUs() / 1000u; }

// The terminfo library does not check every allocation while it reads a
// description: with the address space nearly used up it would crash there.
// The room it needs (a few tens of kilobytes) is made sure of first.
bool RoomForTheDescription() {
  constexpr std::size_t kRoom = 256 * 1024;
  void* volatile block = std::malloc(kRoom);
  if (block == nullptr) return false;
  std::free(block);
  return true;
}

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "rqcfg: %s\n", message.c_str());
  std::exit(1);
}

// ---- Signals ------------------------------------------------------------------

void OnTermination(int sig) { pending_signal = sig; }
void OnResize(int) { resized = 1; }

// The terminal as the shell had it, from a signal handler: only the bytes
// and modes prepared at start-up.
void GiveTerminalBack(int when) {
  ssize_t ignored = write(STDOUT_FILENO, crash_restore, crash_restore_length);
  if (shape_changed) ignored = write(STDOUT_FILENO, crash_shape_reset, crash_shape_reset_length);
  (void)ignored;
  tcsetattr(STDIN_FILENO, when, &tty.shell_modes);
}

// SIGTSTP (a suspension from the shell): the terminal as the shell had it
// while the program is stopped; once continued, the next wait or screen
// update takes the terminal back and draws the whole screen again.
void OnSuspend(int) {
  int saved_errno = errno;
  if (!tty.gone) GiveTerminalBack(TCSADRAIN);
  struct sigaction stop {}, mine {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  resumed = 1;
  errno = saved_errno;
}

void OnCrash(int sig) {
  GiveTerminalBack(TCSANOW);
  raise(sig);  // the default action now, thanks to SA_RESETHAND
}

void CatchSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a signal ends the wait for input
  action.sa_handler = OnTermination;
  for (int sig : kTerminationSignals) sigaction(sig, &action, nullptr);
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, nullptr);
  // Left ignored when the program was started so (a shell without job
  // control), as it would stay by default.
  struct sigaction before {};
  if (sigaction(SIGTSTP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
    action.sa_handler = OnSuspend;
    sigaction(SIGTSTP, &action, nullptr);
  }
  action.sa_handler = OnCrash;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kCrashSignals) sigaction(sig, &action, nullptr);
}

// The modes the program set, given back: the mouse reports and the Meta
// setting as the terminal had them.
std::string ModesBack() {
  std::string bytes;
  if (tty.facts.mouse) bytes += std::string(kMouseOff) + kMouseRestore;
  if (tty.facts.meta_escape) bytes += kMetaEscapeRestore;
  return bytes;
}

void PrepareCrashRestore() {
  const TerminalFacts& f = tty.facts;
  // The terminal as it was (screen_encoder.h), the modes back.
  std::string bytes = EncodeRestore(f) + ModesBack();
  crash_restore_length = std::min(bytes.size(), sizeof crash_restore);
  std::memcpy(crash_restore, bytes.data(), crash_restore_length);
  crash_shape_reset_length = std::min(f.shape_reset.size(), sizeof crash_shape_reset);
  std::memcpy(crash_shape_reset, f.shape_reset.data(), crash_shape_reset_length);
}

// ---- Start-up checks ------------------------------------------------------------

// Raw input: Ctrl-C, -S, -Q, -Z, -V arrive as keys, Enter as 13, all eight
// bits, nothing echoed; output as written (no newline made into CR LF).
void SetRawModes() {
  termios modes = tty.shell_modes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | IXON | IXOFF | ICRNL | INLCR | IGNCR);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  tcgetattr(STDIN_FILENO, &tty.program_modes);
}

// A pseudo-terminal's slave (Unix 98 or the old BSD kind), or one of the
// Linux console's virtual terminals: no line behind either.
bool IsLineless(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3 || (m == 4 && minor(st.st_rdev) < 64);
}

// The line's output speed as it is set now (read at start and on coming back
// from a suspension, when somebody may have changed it).
void ReadLineSpeed() {
  termios modes{};
  tty.line.bits_per_second = 0;
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return;
  tty.line.bits_per_second = LineSpeed(cfgetospeed(&modes), tty.output_lineless);
}

// The facts of the terminal whose description was loaded.
void ReadFacts(const char* term, bool utf8) {
  TerminalEnvironment env;
  env.term = term;
  env.utf8 = utf8;
  env.multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr;
  env.escdelay = std::getenv("ESCDELAY");
  termios modes{};
  env.onlcr = tcgetattr(STDOUT_FILENO, &modes) == 0 && (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
  TerminalSize(env.rows, env.cols);
  ReadTerminalFacts(tty.facts, env);
}

// ---- Output ---------------------------------------------------------------------

// Writes all of the bytes to the terminal; false when it is gone.
bool WriteTerminal(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void HangUp() {
  tty.gone = true;
  pending_signal = SIGHUP;
}

// Bytes for the terminal while the program runs. A terminal that fails a
// write is as good as gone: the program ends as on a hang-up, and the
// hand-back is tried at the end all the same.
void Emit(const std::string& bytes) {
  if (tty.gone || bytes.empty()) return;
  if (!WriteTerminal(bytes)) {
    tty.failed = true;
    HangUp();
  }
}

// The bytes of the screen's output sent.
void Send(const std::string& bytes) {
  shape_changed = tty.view.shape_changed ? 1 : 0;
  if (bytes.empty()) return;
  LineSent(tty.line, bytes.size(), NowUs());
  Emit(bytes);
}

// Input the program has not read yet: the picture it would bring replaces
// any drawn before it.
bool InputWaiting() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return poll(&in, 1, 0) > 0 && (in.revents & POLLIN) != 0;
}

void SendPicture() {
  tty.line.picture_due = false;
  int row = 0, col = 0;
  GetCursorPos(row, col);
  uint8_t start = 0, end = 0;
  GetCursorShape(start, end);
  CursorWanted cursor{row, col, ShapeOfLines(start, end)};
  Send(EncodeUpdate(tty.facts, tty.view, TextBuffer(), cursor));
}

// Sends the picture, or holds it back while input waits or the line is busy.
void OfferPicture() {
  if (PictureMayGo(tty.line, NowUs(), InputWaiting())) SendPicture();
}

// A held-back picture that may go now: the line free, no input waiting.
void SendDuePicture() {
  if (tty.line.picture_due && !LineBusy(tty.line, NowUs()) && !InputWaiting()) SendPicture();
}

// ---- Input ------------------------------------------------------------------------

void Queue(const DecodedInput& in) {
  SetShiftFlags(in.shift);
  QueueKeyByte(in.ascii);
  if (in.ascii == 0) QueueKeyByte(in.scan);
}

// Hands the decoded input on; true when something was. The answers to the
// probe are facts about the terminal, not input.
bool Deliver() {
  bool any = false;
  for (const DecodedInput& in : tty.decoded) {
    if (in.position_report) {
      RepeatProbeAnswered(tty.facts, in.report_row, in.report_col);
      continue;
    }
    if (TooSmall(tty.view)) {
      if (!in.mouse) tty.held_keys.push_back(in);  // a position on the notice means nothing
      continue;
    }
    if (in.mouse) {
      SetShiftFlags(in.shift);
      DeliverMouseReport(in.mask, in.buttons, in.x, in.y);
    } else {
      Queue(in);
    }
    any = true;
  }
  tty.decoded.clear();
  return any;
}

void FollowResize() {
  resized = 0;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  ViewResized(tty.view, size.ws_row, size.ws_col);
}

// Back from a suspension: the raw modes, the alternate screen, the mouse
// reports and the Meta setting as they were, then every cell drawn afresh
// (the terminal may also have changed its size meanwhile).
void Resume() {
  resumed = 0;
  if (tty.gone) return;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.program_modes);
  std::string bytes = EncodeResumed(tty.facts);  // the alternate screen and the mapping again
  if (tty.mouse_on) bytes += std::string(kMouseSave) + kMouseOn;
  if (tty.facts.meta_escape) bytes += kMetaEscapeOn;
  Emit(bytes);
  ViewResumed(tty.view);
  FollowResize();
  ReadLineSpeed();
  SendPicture();
}

// What a poll of standard input reports when there is something to read
// (a hang-up and an error too: the read then tells).
constexpr short kReadable = POLLIN | POLLHUP | POLLERR | POLLNVAL;

// Reads what the terminal has sent; settles held bytes when there is
// nothing. False when the terminal is gone. readable: a wait has just
// reported something to read, which is then read without asking again.
bool ReadAvailable(bool readable = false) {
  if (!readable) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&in, 1, 0);
    if (ready < 0) return errno == EINTR;
    readable = ready > 0 && (in.revents & kReadable) != 0;
  }
  if (readable) {
    char bytes[512];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
      DecodeInput(tty.decoder, std::string_view(bytes, static_cast<std::size_t>(n)), NowMs(), tty.decoded);
      return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
  }
  DecodeInput(tty.decoder, {}, NowMs(), tty.decoded);
  return true;
}

// How long a wait for input may last: to the deadline, to the end of the
// hold of an incomplete sequence, to the line's being free for a picture
// held back.
int WaitFor(uint64_t now, uint64_t deadline, int timeout_ms) {
  int wait = static_cast<int>(deadline - now);
  int hold = DecodeHoldLeft(tty.decoder, now);
  if (hold >= 0 && hold < wait) wait = hold > 0 ? hold : 1;
  if (tty.line.picture_due && timeout_ms > 0) {
    int free_in = static_cast<int>((LineBusyFor(tty.line, NowUs()) + 999) / 1000);
    if (free_in < wait) wait = free_in > 0 ? free_in : 1;
  }
  return wait;
}

// Keys held while the terminal was too small, handed on once it is large
// enough; true when there were.
bool HandHeldKeys() {
  if (tty.held_keys.empty() || TooSmall(tty.view)) return false;
  while (!tty.held_keys.empty()) {
    Queue(tty.held_keys.front());
    tty.held_keys.pop_front();
  }
  return true;
}

// ---- The backend's entries --------------------------------------------------------

void Pump(int timeout_ms) {
  if (tty.state != State::kOn || tty.gone) return;
  uint64_t deadline = NowMs() + static_cast<uint64_t>(timeout_ms > 0 ? timeout_ms : 0);
  bool readable = false;  // the wait reported something to read
  for (;;) {
    if (resumed) Resume();
    if (resized) FollowResize();
    if (HandHeldKeys() || pending_signal != 0) return;
    if (!ReadAvailable(readable)) {
      HangUp();
      return;
    }
    if (Deliver()) return;
    // A real wait: the picture held back for the line goes out once it is
    // free (the cell array is whole here, as the wait's caller showed it).
    if (timeout_ms > 0) SendDuePicture();
    uint64_t now = NowMs();
    if (now >= deadline) return;
    // The wait itself: input, a signal or the time, whichever comes first.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&in, 1, WaitFor(now, deadline, timeout_ms));
    if (ready < 0 && errno != EINTR) {
      HangUp();
      return;
    }
    readable = ready > 0 && (in.revents & kReadable) != 0;
  }
}

// The first picture: drawn once the probe's answers are in, or its time is
// up, so that it can already use the repeat (on a slow line it is the
// longest picture of all). Keys typed meanwhile are queued as ever.
void AwaitProbeAnswers() {
  while (tty.probe_deadline_us != 0 && tty.facts.probe.answers_due > 0 && !tty.gone && pending_signal == 0) {
    uint64_t now = NowUs();
    if (now >= tty.probe_deadline_us) break;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&in, 1, static_cast<int>((tty.probe_deadline_us - now + 999) / 1000));
    if ((ready < 0 && errno != EINTR) || (ready > 0 && !ReadAvailable((in.revents & kReadable) != 0))) {
      HangUp();
      break;
    }
    Deliver();
  }
  tty.probe_deadline_us = 0;
}

void Show() {
  if (tty.state != State::kOn || tty.gone) return;
  if (resumed) Resume();
  if (resized) FollowResize();
  if (tty.probe_deadline_us != 0) AwaitProbeAnswers();
  OfferPicture();
}

// A pause: a picture held back for the line goes out once the line is free.
void Pause(unsigned milliseconds) {
  uint64_t end = NowUs() + uint64_t{milliseconds} * 1000u;
  while (tty.state == State::kOn && !tty.gone && tty.line.picture_due && pending_signal == 0) {
    uint64_t now = NowUs();
    if (now >= end) return;
    uint64_t busy = LineBusyFor(tty.line, now);
    if (busy == 0) {
      if (!InputWaiting()) SendPicture();
      break;
    }
    HostDelay(static_cast<unsigned>((std::min(busy, end - now) + 999) / 1000));
  }
  uint64_t now = NowUs();
  if (now < end && pending_signal == 0) HostDelay(static_cast<unsigned>((end - now + 999) / 1000));
}

int MouseResetEntry() { return tty.facts.mouse ? 3 : 0; }

void MouseReporting(bool on) {
  if (tty.state != State::kOn || !tty.facts.mouse || on == tty.mouse_on) return;
  if (on) tty.decoder.mouse_buttons = 0;
  tty.mouse_on = on;
  Emit(on ? kMouseOn : kMouseOff);
}

void Shutdown() {
  if (tty.state != State::kOn) return;
  tty.state = State::kDown;
  tty.mouse_on = false;
  const TerminalFacts& f = tty.facts;
  std::string restore = ModesBack() + EncodeShapeReset(f, tty.view) + f.cnorm;  // the cursor visible
  int row = 0, col = 0;
  GetCursorPos(row, col);
  std::string picture = EncodeFinalPicture(f, tty.view, TextBuffer(), row, col, ended_by_signal);
  // Tried even when the terminal seemed gone or a write failed, and once
  // more after a failure: a terminal left in the program's modes would send
  // the shell mouse reports.
  // A failed write all the same says that the terminal failed.
  std::string hand_back = restore + EncodeHandBack(f, tty.view);
  bool handed = WriteTerminal(hand_back);
  if (!handed) {
    tty.failed = true;
    handed = WriteTerminal(hand_back);
  }
  tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.shell_modes);
  if (handed && !tty.gone && !WriteTerminal(picture)) tty.failed = true;
}

// The end: a terminal that failed ends the run as a hang-up does (129),
// whatever the program's own status would have been on success.
[[noreturn]] void EndTerminal(int status) {
  if (tty.failed && status == 0) status = 128 + SIGHUP;
  EndProcess(status);
}

// exit() from anywhere still runs the end-of-program steps, then restores.
void AtExit() {
  RunExitStepsAtExit();
  bool was_on = tty.state == State::kOn;
  Shutdown();
  if (was_on && tty.failed) {
    std::fflush(nullptr);
    _exit(128 + SIGHUP);
  }
}

const Backend kTerminalBackend = {
    .show = Show,
    .pump = Pump,
    .shutdown = Shutdown,
    .mouse_reset = MouseResetEntry,
    .mouse_reporting = MouseReporting,
    .ticks = HostTicks,
    .delay = Pause,
    .today = HostToday,
    .largest_free_block = HostLargestFreeBlock,
    .country_code = HostCountryCode,
    .end = EndTerminal,
};

}  // namespace

}  // namespace detail

void StartTerminal() {
  using namespace detail;
  if (tty.state != State::kOff) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) Refuse("needs a terminal");
  PrepareHost(false);
  const char* term = std::getenv("TERM");
  if (!RoomForTheDescription()) {
    std::fputs("rqcfg: error 8 (Not enough memory): no room to load the terminal's description\n", stderr);
    std::exit(8);
  }
  std::string problem = TerminalTypeProblem(term);
  if (!problem.empty()) Refuse(problem);
  tty = Tty{};
  tcgetattr(STDIN_FILENO, &tty.shell_modes);
  CatchSignals();
  SetRawModes();
  tty.output_lineless = IsLineless(STDOUT_FILENO);
  ReadLineSpeed();
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  ReadFacts(term, utf8);
  tty.decoder.utf8 = utf8;
  tty.decoder.hold_ms = tty.facts.escape_delay_ms;
  std::string takeover = EncodeTakeover(tty.facts, tty.view);
  tty.decoder.reports_due = tty.facts.probe.answers_due;
  if (tty.facts.mouse) takeover += kMouseSave;
  if (tty.facts.meta_escape) takeover += kMetaEscapeOn;
  PrepareCrashRestore();  // before the takeover goes out: a crash from then on gives it back
  Emit(takeover);
  LineSent(tty.line, takeover.size(), NowUs());
  if (tty.facts.probe.answers_due > 0) {
    // The takeover on its way out, and the answers (8 bytes each) back.
    uint64_t on_the_line = LineBusyFor(tty.line, NowUs()) +
                           (tty.line.bits_per_second > 0 ? 160u * 1000000u / static_cast<uint64_t>(tty.line.bits_per_second) : 0u);
    tty.probe_deadline_us = NowUs() + kProbeWaitUs + on_the_line;
  }
  ResetConsole();
  ResetInput();
  tty.state = State::kOn;
  Install(kTerminalBackend);
  std::atexit(AtExit);
}

}  // namespace platform
