// The real terminal backend: start-up on a tty that curses can drive, the
// raw keyboard and the mouse reports read from standard input and decoded
// by the key decoder, the termination and crash signals, and the one
// shutdown that every way out goes through. Curses is only the cell
// blitter; it never reads the input, so the bytes waiting are always the
// terminal's own and can be polled for.
#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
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
#include "platform/platform.h"
#include "terminal.h"

namespace platform {
namespace detail {
namespace {

enum class State { kOff, kOn, kDown };
State state = State::kOff;
SCREEN* screen = nullptr;
termios shell_modes{};
termios program_modes{};  // the raw modes, put back after a suspension
bool terminal_gone = false;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t resumed = 0;  // continued after a suspension

KeyDecoder decoder;
std::vector<DecodedInput> decoded;
std::deque<DecodedInput> held_keys;  // typed while the terminal is too small

bool mouse_capable = false;
bool mouse_on = false;
constexpr char kMouseOn[] =
    "\x1b[?1002h"   // report presses, releases and motion with a button down
    "\x1b[?1006h";  // as SGR reports: button and cell in decimal, release distinct
constexpr char kMouseOff[] =
    "\x1b[?1002l"   // no more mouse reports
    "\x1b[?1006l";  // and the default report encoding again

// xterm sends Alt with a letter as an 8-bit character (Alt-a as a typed á)
// unless asked to send Esc and the letter instead, which decodes as Alt.
bool meta_escape = false;
constexpr char kMetaEscapeOn[] =
    "\x1b[?1036s"   // remember the terminal's own Meta setting
    "\x1b[?1036h";  // Meta (Alt) with a key sends Esc and the key
constexpr char kMetaEscapeRestore[] = "\x1b[?1036r";  // the terminal's own Meta setting back

// Written by a crash signal's handler, which may do nothing that is not
// async-signal-safe: prepared at start-up.
char crash_restore[512];
std::size_t crash_restore_length = 0;
char crash_shape_reset[64];  // written only when the cursor's shape was changed
std::size_t crash_shape_reset_length = 0;

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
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
  if (ScreenShapeChanged()) ignored = write(STDOUT_FILENO, crash_shape_reset, crash_shape_reset_length);
  (void)ignored;
  tcsetattr(STDIN_FILENO, when, &shell_modes);
}

// SIGTSTP (a suspension from the shell): the terminal as the shell had it
// while the program is stopped; once continued, the next wait or screen
// update takes the terminal back and draws the whole screen again.
void OnSuspend(int) {
  int saved_errno = errno;
  if (!terminal_gone) GiveTerminalBack(TCSADRAIN);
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

// Installed before curses starts, so that it leaves these signals to us.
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
  // A write past the file-size limit fails (EFBIG) and is reported as a
  // full disk like any other failed write, instead of the signal ending the
  // program at once with the terminal raw and a table half written.
  action.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &action, nullptr);
  action.sa_handler = OnCrash;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kCrashSignals) sigaction(sig, &action, nullptr);
}

void PrepareCrashRestore() {
  std::string bytes;
  AppendTerminfo(bytes, "rmcup");  // leave the alternate screen
  AppendTerminfo(bytes, "cnorm");  // cursor visible
  AppendTerminfo(bytes, "sgr0");   // attributes off
  if (mouse_capable) bytes += kMouseOff;
  if (meta_escape) bytes += kMetaEscapeRestore;
  crash_restore_length = std::min(bytes.size(), sizeof crash_restore);
  std::memcpy(crash_restore, bytes.data(), crash_restore_length);
  std::string shape = ScreenShapeReset();
  crash_shape_reset_length = std::min(shape.size(), sizeof crash_shape_reset);
  std::memcpy(crash_shape_reset, shape.data(), crash_shape_reset_length);
}

// ---- Start-up checks ------------------------------------------------------------

// Raw input: Ctrl-C, -S, -Q, -Z, -V arrive as keys, Enter as 13, all eight bits.
void SetRawModes() {
  raw();
  noecho();
  nonl();
  typeahead(-1);  // curses must not look at the input to cut updates short
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | IXON | IXOFF | ICRNL | INLCR | IGNCR);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  tcgetattr(STDIN_FILENO, &program_modes);
  def_prog_mode();
}

// ---- Input ------------------------------------------------------------------------

void HangUp() {
  terminal_gone = true;
  pending_signal = SIGHUP;
}

void Queue(const DecodedInput& in) {
  SetShiftFlags(in.shift);
  QueueKeyByte(in.ascii);
  if (in.ascii == 0) QueueKeyByte(in.scan);
}

// Hands the decoded input on; true when something was.
bool Deliver() {
  bool any = false;
  for (const DecodedInput& in : decoded) {
    if (ScreenTooSmall()) {
      if (!in.mouse) held_keys.push_back(in);  // a position on the notice means nothing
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
  decoded.clear();
  return any;
}

void FollowResize() {
  resized = 0;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  ScreenResized();
}

// Back from a suspension: the raw modes, the alternate screen, the mouse
// reports and the Meta setting as they were, then every cell drawn afresh
// (the terminal may also have changed its size meanwhile).
void Resume() {
  resumed = 0;
  if (terminal_gone) return;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &program_modes);
  std::string bytes;
  AppendTerminfo(bytes, "smcup");  // the alternate screen again
  if (mouse_on) bytes += kMouseOn;
  if (meta_escape) bytes += kMetaEscapeOn;
  WriteTerminal(bytes);
  ScreenResumed();
  FollowResize();
  ScreenShow();
}

// Reads what the terminal has sent; settles held bytes when there is
// nothing. False when the terminal is gone.
bool ReadAvailable() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&in, 1, 0);
  if (ready < 0) return errno == EINTR;
  if (ready > 0 && (in.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
    char bytes[512];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
      DecodeInput(decoder, std::string_view(bytes, static_cast<std::size_t>(n)), NowMs(), decoded);
      return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
  }
  DecodeInput(decoder, {}, NowMs(), decoded);
  return true;
}

// ---- The backend's entries --------------------------------------------------------

void Pump(int timeout_ms) {
  if (state != State::kOn || terminal_gone) return;
  uint64_t deadline = NowMs() + static_cast<uint64_t>(timeout_ms > 0 ? timeout_ms : 0);
  for (;;) {
    if (resumed) Resume();
    if (resized) FollowResize();
    if (!held_keys.empty() && !ScreenTooSmall()) {
      while (!held_keys.empty()) {
        Queue(held_keys.front());
        held_keys.pop_front();
      }
      return;
    }
    if (pending_signal != 0) return;
    if (!ReadAvailable()) {
      HangUp();
      return;
    }
    if (Deliver()) return;
    uint64_t now = NowMs();
    if (now >= deadline) return;
    int wait = static_cast<int>(deadline - now);
    int hold = DecodeHoldLeft(decoder, now);
    if (hold >= 0 && hold < wait) wait = hold > 0 ? hold : 1;
    // The wait itself: input, a signal or the time, whichever comes first.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, wait) < 0 && errno != EINTR) {
      HangUp();
      return;
    }
  }
}

void Show() {
  if (state != State::kOn || terminal_gone) return;
  if (resumed) Resume();
  if (resized) FollowResize();
  ScreenShow();
}

int MouseResetEntry() { return mouse_capable ? 3 : 0; }

void MouseReporting(bool on) {
  if (state != State::kOn || !mouse_capable || on == mouse_on) return;
  if (on) decoder.mouse_buttons = 0;
  mouse_on = on;
  if (!terminal_gone) WriteTerminal(on ? kMouseOn : kMouseOff);
}

void Shutdown() {
  if (state != State::kOn) return;
  state = State::kDown;
  std::string restore;
  if (mouse_on) restore += kMouseOff;
  mouse_on = false;
  if (ScreenShapeChanged()) restore += ScreenShapeReset();
  if (meta_escape) restore += kMetaEscapeRestore;
  std::string picture = ScreenFinalPicture(ended_by_signal);
  if (!terminal_gone) WriteTerminal(restore);
  endwin();
  if (!terminal_gone) WriteTerminal(picture);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_modes);
}

// exit() from anywhere still runs the end-of-program steps, then restores.
void AtExit() {
  RunExitStepsAtExit();
  Shutdown();
}

const Backend kTerminalBackend = {
    .show = Show,
    .pump = Pump,
    .shutdown = Shutdown,
    .mouse_reset = MouseResetEntry,
    .mouse_reporting = MouseReporting,
    .ticks = HostTicks,
    .delay = HostDelay,
    .today = HostToday,
    .largest_free_block = HostLargestFreeBlock,
    .country_code = HostCountryCode,
    .end = EndProcess,
};

}  // namespace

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

}  // namespace detail

void StartTerminal() {
  using namespace detail;
  if (state != State::kOff) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) Refuse("needs a terminal");
  std::setlocale(LC_ALL, "");
  // Numbers keep the "C" conventions whatever the locale: the national
  // decimal point is the program's own business.
  std::setlocale(LC_NUMERIC, "C");
  const char* term = std::getenv("TERM");
  std::string problem = TerminalTypeProblem(term);
  if (!problem.empty()) Refuse(problem);
  tcgetattr(STDIN_FILENO, &shell_modes);
  CatchSignals();
  screen = newterm(term, stdout, stdin);
  if (screen == nullptr) Refuse("cannot start terminal type \"" + std::string(term) + "\"");
  set_term(screen);
  SetRawModes();
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder.utf8 = utf8;
  ScreenStart(utf8);
  // The Linux console has the mouse only through its own selection service.
  mouse_capable = HasTerminfo("kmous") && std::strncmp(term, "linux", 5) != 0;
  meta_escape = std::strncmp(term, "xterm", 5) == 0;
  if (meta_escape) WriteTerminal(kMetaEscapeOn);
  PrepareCrashRestore();
  ResetConsole();
  state = State::kOn;
  Install(kTerminalBackend);
  std::atexit(AtExit);
}

}  // namespace platform
