// The services of the machine under the toolkit: the 80x25 text console,
// console-style output, keyboard, mouse driver, clock, speaker, memory, the
// operating system and the end of the program. Two backends sit behind this
// header: the real terminal, driven over its terminfo description alone
// (libtinfo; the screen output is the backend's own), and a headless
// console for tests (platform/headless.h, a library of its own that the
// program never links); nothing above this layer knows which one runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// ---- Start-up --------------------------------------------------------------

// Starts the real terminal backend. Standard input and output must be a
// terminal whose type (TERM) has a terminfo description that can address the
// cursor; otherwise a message goes to standard error and the process ends
// with status 1 before anything else happens.
//
// The keyboard, the mouse driver, the clock, memory, the country code and
// Exit need a started backend: called before one was, they end the process
// at once with status 70 and a message on standard error. The cell array,
// the cursor, console output, the environment and the file system work
// without one.
void StartTerminal();
// Starts the backend of runs that only read and write files (the program's
// command-line options): the host's clock, memory and country as with the
// terminal; nothing is shown, no key ever waits and there is no mouse, and
// a wait for input ends the process with status 70 and a message on
// standard error. Standard input and output are left alone. The locale is
// taken from the environment (numbers keep the "C" conventions). The first
// SIGTERM, SIGHUP, SIGINT or SIGQUIT lets the run finish what it writes and
// Exit then ends it with 128 + the signal; a second one ends it at once.
void StartWithoutTerminal();

// ---- Text console ----------------------------------------------------------

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

// One screen cell: a code-page-437 character and a text-mode attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  uint8_t ch;
  uint8_t attr;
};

// The cell array, row after row; writes show on the terminal the next time
// the program waits for input or pauses.
Cell* TextBuffer();

int VideoMode();         // 3: 80x25 colour text (never 7 here)
uint8_t RowsMinusOne();  // the rows-on-screen-minus-one byte: 24

// Hardware cursor, counted from 0 like the video services.
void SetCursorPos(int row, int col);
void GetCursorPos(int& row, int& col);
// Cursor shape as start and end scan lines; bit 5 of start hides it.
void SetCursorShape(uint8_t start, uint8_t end);
void GetCursorShape(uint8_t& start, uint8_t& end);

// ---- Console-style output ----------------------------------------------
// A text window (absolute, 1-based, inclusive), a text attribute, and
// teletype output that wraps at the window's right edge and scrolls the
// window at its bottom. Positions are relative to the window, from 1.

void SetConsoleWindow(int left, int top, int right, int bottom);
void GetConsoleWindow(int& left, int& top, int& right, int& bottom);
uint8_t ConsoleAttr();
void SetConsoleAttr(uint8_t attr);
void ConsoleGotoXY(int x, int y);  // ignored when outside the window
int ConsoleWhereX();
int ConsoleWhereY();
// Writes code-page-437 bytes: 7 is the (silent) bell, 8 backspace, 10 line
// feed, 13 carriage return; every other byte is a glyph.
void ConsoleWrite(const std::string& text);
void ConsoleWriteLn(const std::string& text = std::string());
void ConsoleClear();  // the window in the console attribute, cursor home

// ---- Code page 437 ---------------------------------------------------------
// What the terminal shows for a code-page-437 byte, and what a name on disk
// matches: the glyph as a Unicode code point (0 shows as a blank, U+0020);
// and the byte of a code point, -1 when the code page has none (a few
// look-alikes are taken too: Greek beta for the sharp s, Greek mu for the
// micro sign, the ohm sign for omega). Control characters have no byte:
// 1 to 31 and 127 show as glyphs.
char32_t Cp437Glyph(uint8_t ch);
int Cp437Byte(char32_t cp);

// ---- Keyboard --------------------------------------------------------------
// Keys arrive as the console delivers them: an ASCII code, or 0 followed by
// a scan code.

// A key byte is waiting; never blocks. Input comes in the order it was
// sent: a poll that finds a mouse report first hands it to the handler and
// answers false, and the keys behind it wait for the next poll.
bool KeyPressed();
uint8_t ReadKey();     // the next key byte; waits for one
// Discards the key bytes typed so far, wherever they wait among mouse
// reports; the reports stay. Never blocks.
void FlushKeys();
uint8_t ShiftState();  // bit 0/1 right/left Shift, bit 2 Ctrl, bit 3 Alt
// Shows the screen, then waits until input is waiting or about one timer tick
// has passed. Every wait of the toolkit is a loop around this. Here, in
// Delay and in Exit a pending termination signal ends the program with
// status 128 + the signal.
void Idle();

// ---- Mouse driver ----------------------------------------------------------
// Positions are in the driver's pixel units: (cell - 1) * 8 in both
// directions. Condition-mask bits: 1 moved, 2 left pressed, 4 left released,
// 8 right pressed, 16 right released, 32 middle pressed, 64 middle released,
// 128 wheel turned. Button-state bits: 1 left, 2 right, 4 middle; a wheel
// report also carries the notches turned in the high byte of the button
// state, signed, negative away from the user (up). A wheel report is never
// a press or release, and MouseRead's button state never holds notches.

constexpr uint16_t kMouseWheelMoved = 128;
// The notches of a wheel report's button state.
constexpr int WheelNotches(uint16_t buttons) { return static_cast<int8_t>(buttons >> 8); }

using MouseHandler = void (*)(uint16_t mask, uint16_t buttons, int x, int y);

int MouseReset();  // number of buttons; 0 when there is no mouse
void MouseShowPointer();
void MouseHidePointer();
void MouseRead(int& x, int& y, uint16_t& buttons);
void MouseMove(int x, int y);
void MouseSetVerticalRange(int min_y, int max_y);
// Installs the event handler for the conditions in mask; nullptr removes it.
// Reports are delivered while the program waits for input.
void MouseSetHandler(uint16_t mask, MouseHandler handler);

// ---- Clock and speaker -----------------------------------------------------

void Today(int& year, int& month, int& day);
// Timer ticks since local midnight, at 1193180/65536 ticks a second; the
// count runs from 0 to kTicksPerDay - 1 and starts again at 0 at midnight.
constexpr uint32_t kTicksPerDay = 1573040;
uint32_t Ticks();
void Delay(unsigned milliseconds);  // shows the screen first
void Sound(unsigned frequency);     // the speaker is silent in this system
void NoSound();

// ---- Memory and operating system -------------------------------------------

// The largest block the heap could give now: what the address-space and
// data-size limits (RLIMIT_AS, RLIMIT_DATA) still leave when they are set,
// else 1 GiB.
std::size_t LargestFreeBlock();

// The operating system's country code: the telephone code of the locale's
// territory (LC_ALL, then LC_CTYPE, then LANG); 0 when there is none.
int CountryCode();
// The same mapping for one locale name ("de_DE.UTF-8" -> 49).
int CountryFromLocale(const std::string& locale);

bool GetEnv(const std::string& name, std::string& value);

// ---- End of program --------------------------------------------------------

using ExitStep = void (*)();
// Chains a step in front of the ones chained before: the newest runs first.
void ChainExitStep(ExitStep step);
// Runs the chained steps (once, however the program ends), restores the
// terminal and ends the process with the status (its low 8 bits count).
[[noreturn]] void Exit(int status);

// ---- File system -----------------------------------------------------------
// DOS names on Linux. A name separates its components with '\' (or '/') and
// may start with a drive "X:", which stands for the directory named by the
// environment variable RQCFG_DRIVE_X (as DOS emulators map drives); "X:NAME"
// is relative to the working directory when that lies on the drive, else to
// the drive's root. A name without a drive is a host path: relative to the
// working directory unless it starts with a separator. While the working
// directory cannot be found (it was removed), every name relative to it
// fails with 3 and FullPath gives it back as given. A component with no
// exact match takes the existing entry that matches it case-insensitively,
// so CTL\_GSET.DBF finds ctl/_gset.dbf made by another tool; new files and
// directories get the name as written. Paths are never cut to DOS lengths.
// Names are code page 437: an entry on disk matches in those bytes or in
// UTF-8, and case is ASCII's and that of the accented letters the code page
// has in both cases (core::Cp437Upper), so CAF\x90 finds café in either.
//
// Results are 0 or a DOS error code: 2 file not found, 3 path not found (an
// unmapped drive included), 4 too many open files, 5 access denied (no
// permission, read-only file system, read-only file, a directory where a
// file is wanted, a symbolic link where a file is to be written), 6 invalid
// handle, 17 not the same device (a rename between file systems), 25 seek
// error, 29 and 30 a failure of the disk on a write and on a read, 101 disk
// full on a write. A call that a signal interrupts is made again, so an
// interruption is never a failure.

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

// DOS attribute bits as reported for a path. A file whose owner-write
// permission is off is read-only, and is neither written nor deleted (root
// included); a name starting with "." is hidden; anything that is neither an
// ordinary file nor a directory (device, pipe, socket) counts as a system
// file. Volume labels do not exist here.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;  // every ordinary file

// The name expanded to an absolute host path, with "." and ".." resolved
// and every existing component spelled as on disk, so that two names of one
// file give the same text. A name on an unmapped drive, or relative to a
// working directory that cannot be found, comes back as given.
std::string FullPath(const std::string& name);

// Opens an existing file, for reading only or for reading and writing; the
// open itself never waits (a pipe opens at once). A symbolic link at the
// name is followed for reading; for writing it is refused with 5, so that
// nothing is written through it.
int OpenFile(const std::string& name, bool for_writing, FileHandle& handle);
// Creates a file for reading and writing, emptying any file of that name.
// A symbolic link at the name is refused with 5, whatever it points to, and
// both it and what it points to are left as they are, so that no file is
// emptied or made far away through a link put in a file's place; so are a
// directory and a read-only file.
int CreateFile(const std::string& name, FileHandle& handle);
int CloseFile(FileHandle handle);
// Sequential transfers from the file position; done counts the bytes moved,
// those before a failure included. A read reads until count bytes are read
// or the file ends (a pipe: until its writer closes it), however few bytes
// each read of the host moves; a write stops early only on error.
int ReadFile(FileHandle handle, void* data, std::size_t count, std::size_t& done);
int WriteFile(FileHandle handle, const void* data, std::size_t count, std::size_t& done);
int SeekFile(FileHandle handle, int64_t offset);
// Transfers at a byte offset, leaving the file position alone; likewise
// whole.
int ReadFileAt(FileHandle handle, int64_t offset, void* data, std::size_t count,
               std::size_t& done);
int WriteFileAt(FileHandle handle, int64_t offset, const void* data, std::size_t count,
                std::size_t& done);
// Forces the file's data and its size and date to disk.
int CommitFile(FileHandle handle);

// What a file is, beyond its name: two names, links included, denote the
// same file exactly when device and inode agree.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool ordinary = false;  // an ordinary file, not a device, pipe or socket
};
int IdentifyFile(FileHandle handle, FileId& id);
int IdentifyPath(const std::string& name, FileId& id);  // symbolic links followed
inline bool SameFile(const FileId& a, const FileId& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Last-modification date and time.
struct FileTime {
  int64_t seconds = 0;      // since 1970-01-01 UTC
  int64_t nanoseconds = 0;
};
int GetFileTime(FileHandle handle, FileTime& time);
int SetFileTime(FileHandle handle, const FileTime& time);

int DeleteFile(const std::string& name);
// Renames a file: what has the new name is replaced (a symbolic link itself,
// never what it points to). DOS code, 0 when done.
// The change is one step: at any moment, a crash included, the new name
// names the old entry or the renamed file, never nothing. The new name may
// lie in another directory of the same file system (17 across file
// systems); 2 or 3 when the file is missing, 3 when the new name's directory
// is, 5 when the file is a directory or what has the new name is a
// directory or a read-only file (neither is replaced). A symbolic link
// renamed is the link itself. The same name twice does nothing. The names
// in both directories reach the disk only with CommitDirectory.
int RenameFile(const std::string& from, const std::string& to);
// Forces a directory's entries (the names made, renamed or removed in it) to
// disk. DOS code, 0 when done.
// 3 when the directory is missing or names no directory; 0 on a file system
// that cannot force a directory to disk (there is nothing more to do).
int CommitDirectory(const std::string& name);
int GetFileAttributes(const std::string& name, uint8_t& attributes);
int MakeDirectory(const std::string& name);

// A directory search. The pattern's last component may hold the wild cards
// "*" and "?", matched case-insensitively; "*.*" (like any pattern ending in
// ".*") also matches names without a dot. The mask is DOS's: hidden, system
// and directory entries are found only when their bits are in it; hidden
// entries never are here, and neither are "." and "..". Each match is
// handed to visit, in name order, after the directory has been read (so
// visit may delete it). Returns 0 when something matched, 2 when nothing
// did, 3 when the directory does not exist.
struct FoundFile {
  std::string name;  // as on disk
  std::string path;  // absolute host path
  uint8_t attributes = 0;
  uint64_t size = 0;
};
using FileVisitor = void (*)(const FoundFile& file, void* context);
int FindFiles(const std::string& pattern, uint8_t mask, FileVisitor visit, void* context);
bool MatchesPattern(const std::string& name, const std::string& pattern);

// The program's tests and directory creation. FileExists: an ordinary file
// (read-only or not; no directory) matches the name or pattern (search mask
// 39). DirExists and MakeDir take a path ending in a backslash and drop that
// last character; DirExists is true for any existing entry of that name, and
// MakeDir does not report failure.
bool FileExists(const std::string& name);
// Takes the lock that keeps a second copy of the program out of the working
// directory for as long as this process lives (kTaken); kHeld when another
// process holds it; kFailed when no lock can be had (the directory cannot
// be opened for reading or locked: problem says why), and then the program
// must not write there, since it could not tell whether another copy does.
// No file is made for it.
enum class DirectoryLock { kTaken, kHeld, kFailed };
DirectoryLock LockWorkingDirectory(std::string& problem);
// Whether another process holds that lock now, without keeping it: kTaken
// when it could be had (and was let go again), kHeld or kFailed as above.
DirectoryLock ProbeWorkingDirectoryLock(std::string& problem);
bool DirExists(const std::string& path);
void MakeDir(const std::string& path);
// Any directory entry of the name, a symbolic link included (not followed,
// so a link to nothing exists here though FileExists does not find it).
bool EntryExists(const std::string& name);
// The same three tests, telling a name that is not there from one that
// cannot be looked up: 0 with found set (false when nothing matches or a
// directory on the way does not exist), or the DOS code of a failure to
// look, with found false (5 no permission to look, 4 no descriptor left, 8
// no memory, 30 a read fault). The three above take a failure for absence:
// what decides that a file is missing asks these.
int LookUpFile(const std::string& name, bool& found);   // as FileExists
int LookUpDir(const std::string& path, bool& found);    // as DirExists
int LookUpEntry(const std::string& name, bool& found);  // as EntryExists
// Whether this process may make and remove entries in the directory of
// that name, asked without trying: 0, or the DOS code of why not (5 no
// permission or a read-only file system, 3 no such directory).
int CheckWritable(const std::string& name);
// The working directory can be found: false once it has been removed, when
// every relative name fails with 3.
bool WorkingDirectoryExists();

}  // namespace platform
