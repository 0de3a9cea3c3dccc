// The real terminal backend: start-up on a tty whose terminfo description
// allows a full screen, the raw keyboard and the mouse reports read from
// standard input and decoded by the key decoder, the termination and crash
// signals, and the one shutdown that every way out goes through, and the
// pacing of pictures to what the line can carry. The screen's output is our
// own (terminal_screen.cpp) over the terminfo strings; nothing else reads
// the input, so the bytes waiting are always the terminal's own and can be
// polled for.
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
#include "platform/platform.h"
#include "terminal.h"

namespace platform {
namespace detail {
namespace {

enum class State { kOff, kOn, kDown };
State state = State::kOff;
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

uint64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

uint64_t NowMs() { return NowUs() / 1000u; }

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

// Raw input: Ctrl-C, -S, -Q, -Z, -V arrive as keys, Enter as 13, all eight
// bits, nothing echoed; output as written (no newline made into CR LF).
void SetRawModes() {
  termios modes = shell_modes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | IXON | IXOFF | ICRNL | INLCR | IGNCR);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  tcgetattr(STDIN_FILENO, &program_modes);
}

// ---- Output pacing ------------------------------------------------------------------
// A pseudo-terminal tells the writer nothing about output its reader has not
// taken yet, and a drain returns at once; what tells how long a picture takes
// to reach the screen is the line's output speed, which a serial line, a
// terminal server or a relay sets. Below full speed, pictures go out only
// while the line is free: one that comes while it is still busy with earlier
// ones waits, and is replaced by any that comes after it, so that the
// latest picture is the one sent when the line is free.

// The line's speed in bits a second; 0: full speed (no pacing).
long line_bits_per_second = 0;
uint64_t line_free_at_us = 0;  // when the bytes sent so far have left, as far as the speed tells
bool picture_due = false;      // a picture was held back

long BaudOf(speed_t speed) {
  struct Speed {
    speed_t code;
    long baud;
  };
  static constexpr Speed kSpeeds[] = {
      {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
      {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
      {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
      {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000},
  };
  for (const Speed& s : kSpeeds)
    if (s.code == speed) return s.baud;
  return 0;  // B0 (hung up) or faster than any of these: not paced
}

// A pseudo-terminal's slave (Unix 98 or the old BSD kind), or one of the
// Linux console's virtual terminals: no line behind either.
bool IsLineless(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3 || (m == 4 && minor(st.st_rdev) < 64);
}

// The output is a pseudo-terminal or a virtual console: worked out at start.
bool output_lineless = false;

// The line's output speed as it is set now (read at start and on coming back
// from a suspension, when somebody may have changed it). 38 400 baud on a
// pseudo-terminal or a virtual console is the speed that nobody set (a
// terminal window, ssh, the console): full speed.
void ReadLineSpeed() {
  termios modes{};
  line_bits_per_second = 0;
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return;
  long baud = BaudOf(cfgetospeed(&modes));
  if (baud == 38400 && output_lineless) baud = 0;
  line_bits_per_second = baud;
}

bool LineBusy(uint64_t now) { return line_bits_per_second > 0 && now + 500 < line_free_at_us; }

// Bytes just written: ten bits each (a start bit, eight, a stop bit).
void Sent(std::size_t bytes) {
  if (bytes == 0 || line_bits_per_second <= 0) return;
  uint64_t now = NowUs();
  uint64_t from = std::max(now, line_free_at_us);
  line_free_at_us = from + static_cast<uint64_t>(bytes) * 10u * 1000000u / static_cast<uint64_t>(line_bits_per_second);
}

// Input the program has not read yet: the picture it would bring replaces
// any drawn before it.
bool InputWaiting() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return poll(&in, 1, 0) > 0 && (in.revents & POLLIN) != 0;
}

void SendPicture() {
  picture_due = false;
  Sent(ScreenShow());
}

// Sends the picture, or holds it back while input waits or the line is busy.
void OfferPicture() {
  if (InputWaiting() || LineBusy(NowUs())) {
    picture_due = true;
    return;
  }
  SendPicture();
}

// A held-back picture that may go now: the line free, no input waiting.
void SendDuePicture() {
  if (picture_due && !LineBusy(NowUs()) && !InputWaiting()) SendPicture();
}

// Microseconds until the line is free; 0 when it is.
uint64_t LineBusyFor() {
  uint64_t now = NowUs();
  return LineBusy(now) ? line_free_at_us - now : 0;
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
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  ScreenResized(size.ws_row, size.ws_col);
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
  ReadLineSpeed();
  SendPicture();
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
    // A real wait: the picture held back for the line goes out once it is
    // free (the cell array is whole here, as the wait's caller showed it).
    if (timeout_ms > 0) SendDuePicture();
    uint64_t now = NowMs();
    if (now >= deadline) return;
    int wait = static_cast<int>(deadline - now);
    int hold = DecodeHoldLeft(decoder, now);
    if (hold >= 0 && hold < wait) wait = hold > 0 ? hold : 1;
    if (picture_due && timeout_ms > 0) {
      int free_in = static_cast<int>((LineBusyFor() + 999) / 1000);
      if (free_in < wait) wait = free_in > 0 ? free_in : 1;
    }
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
  OfferPicture();
}

// A pause: a picture held back for the line goes out once the line is free.
void Pause(unsigned milliseconds) {
  uint64_t end = NowUs() + uint64_t{milliseconds} * 1000u;
  while (state == State::kOn && !terminal_gone && picture_due && pending_signal == 0) {
    uint64_t now = NowUs();
    if (now >= end) return;
    uint64_t busy = LineBusyFor();
    if (busy == 0) {
      if (!InputWaiting()) SendPicture();
      break;
    }
    HostDelay(static_cast<unsigned>((std::min(busy, end - now) + 999) / 1000));
  }
  uint64_t now = NowUs();
  if (now < end && pending_signal == 0) HostDelay(static_cast<unsigned>((end - now + 999) / 1000));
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
  AppendTerminfo(restore, "cnorm");  // the cursor visible
  std::string picture = ScreenFinalPicture(ended_by_signal);
  if (!terminal_gone) WriteTerminal(restore + ScreenHandBack());
  tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_modes);
  if (!terminal_gone) WriteTerminal(picture);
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
    .delay = Pause,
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
  PrepareHost(false);
  const char* term = std::getenv("TERM");
  std::string problem = TerminalTypeProblem(term);
  if (!problem.empty()) Refuse(problem);
  tcgetattr(STDIN_FILENO, &shell_modes);
  CatchSignals();
  SetRawModes();
  output_lineless = IsLineless(STDOUT_FILENO);
  ReadLineSpeed();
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
