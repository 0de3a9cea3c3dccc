// The console's key codes by name. platform::ReadKey delivers an ordinary
// key as its ASCII (or control) code, and an extended key as 0 followed by
// its scan code; these are those codes.
#pragma once

#include <cstdint>

namespace platform::keys {

// ---- ASCII and control codes ------------------------------------------------------

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSpace = 32;

// Ctrl with a letter: 1 for Ctrl-A to 26 for Ctrl-Z (either case given).
constexpr uint8_t Ctrl(char letter) {
  return static_cast<uint8_t>((letter >= 'a' ? letter - 'a' : letter - 'A') + 1);
}
constexpr uint8_t kCtrlA = Ctrl('A'), kCtrlC = Ctrl('C'), kCtrlD = Ctrl('D'), kCtrlE = Ctrl('E'),
                  kCtrlF = Ctrl('F'), kCtrlG = Ctrl('G'), kCtrlK = Ctrl('K'), kCtrlL = Ctrl('L'),
                  kCtrlN = Ctrl('N'), kCtrlO = Ctrl('O'), kCtrlP = Ctrl('P'), kCtrlR = Ctrl('R'),
                  kCtrlS = Ctrl('S'), kCtrlT = Ctrl('T'), kCtrlU = Ctrl('U'), kCtrlV = Ctrl('V'),
                  kCtrlW = Ctrl('W'), kCtrlX = Ctrl('X'), kCtrlY = Ctrl('Y');

// ---- Scan codes of extended keys ------------------------------------------------

constexpr uint8_t kShiftTab = 15;

constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                  kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;

constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118,
                  kCtrlHome = 119, kCtrlPgUp = 132, kCtrlUp = 141, kCtrlDown = 145,
                  kCtrlIns = 146, kCtrlDel = 147;

constexpr uint8_t kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155,
                  kAltRight = 157, kAltEnd = 159, kAltDown = 160, kAltPgDn = 161,
                  kAltIns = 162, kAltDel = 163;

// Function keys F1-F12, plain and with Shift, Ctrl or Alt.
constexpr uint8_t F(int n) { return static_cast<uint8_t>(n <= 10 ? 58 + n : 122 + n); }
constexpr uint8_t ShiftF(int n) { return static_cast<uint8_t>(n <= 10 ? 83 + n : 124 + n); }
constexpr uint8_t CtrlF(int n) { return static_cast<uint8_t>(n <= 10 ? 93 + n : 126 + n); }
constexpr uint8_t AltF(int n) { return static_cast<uint8_t>(n <= 10 ? 103 + n : 128 + n); }
constexpr uint8_t kF1 = F(1), kF2 = F(2), kF10 = F(10), kF11 = F(11), kF12 = F(12);

// Alt with a key of the main block: the scan code of that key (Alt-Q 16,
// Alt-A 30, Alt-Z 44, Alt-1 120); 0 for a key without one.
constexpr uint8_t Alt(char key) {
  constexpr const char* kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./", "1234567890-="};
  constexpr uint8_t kFirst[] = {16, 30, 43, 120};
  if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
  for (int r = 0; r < 4; ++r)
    for (int i = 0; kRows[r][i] != '\0'; ++i)
      if (kRows[r][i] == key) return static_cast<uint8_t>(kFirst[r] + i);
  return 0;
}
constexpr uint8_t kAltBackspace = 14, kAltEnter = 28;

// ---- Conventions of the dialogues ----------------------------------------------------

// The message box reads an extended key as its scan code plus this.
constexpr int kExtendedOffset = 128;

static_assert(F(1) == 59 && F(10) == 68 && F(11) == 133 && F(12) == 134);
static_assert(ShiftF(1) == 84 && ShiftF(11) == 135 && CtrlF(1) == 94 && CtrlF(12) == 138);
static_assert(AltF(1) == 104 && AltF(10) == 113 && AltF(11) == 139 && AltF(12) == 140);
static_assert(Alt('q') == 16 && Alt('M') == 50 && Alt('1') == 120 && Alt('=') == 131);

}  // namespace platform::keys
