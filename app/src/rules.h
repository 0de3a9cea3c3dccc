// The rules that the configuration form, the chooser and the command line
// share: what a path setting becomes, how the first run's control files are
// made without a screen, and how the product's tables are named and read.
// Internal to the program.
#pragma once

#include <cstddef>
#include <string>

namespace app {

// ---- Path settings ------------------------------------------------------------------

// The width of PROGPATH and ULOGPATH.
constexpr std::size_t kPathSettingWidth = 45;
// Why a path is refused: on the form's top line, and after the setting's
// name on the command line.
extern const char kPathRefusal[];

// The path check of the form's two path fields, on the text as typed (its
// letters upper-cased already): blanks trimmed from both ends, a backslash
// added to a path of 1 to 44 characters that does not end in one, and the
// whole padded with blanks to 45 (an empty path stays blank). False, the
// text left unchanged, for a 45-character path that does not end in a
// backslash: none can be added.
bool CheckPath(std::string& text);

// ---- Writing the settings ------------------------------------------------------------

// Why the settings table cannot be written, for a code of table::WriteCheck
// (5: "may only be read", else: "is no longer there"), to follow its name.
const char* WriteCheckReason(int code);

// ---- First run -----------------------------------------------------------------------

// Whether the first run shows an INITIALIZE box for each item it makes and
// holds it 600 ms: on for the screen; off for the command line, which makes
// the same items in the same order without one.
extern bool InitOnScreen;
// Every name of the program is relative to the facility directory: without
// it they would resolve elsewhere. False, error 3 reported, when it is gone.
bool WorkingDirectoryThere();

// ---- The product's tables ---------------------------------------------------------------

// The product directory: PROGPATH without its surrounding blanks.
std::string ProductPath();
// The product check: KORADMIN.EXE in the product directory.
bool ProductPresent();
// A name handed to USE: quoted, so that the blanks of a product directory
// and the letter case stay as they are. The quote ends at the next double
// quote, so names holding one are refused before they get here.
std::string Quoted(const std::string& name);
// The product directory holds a double quote: its tables cannot be named.
bool ProductPathHasQuote();
// The table an area name names in the product's AREAS\: its first word after
// any leading blanks.
std::string AreaWord(const std::string& name);
// The word stays a plain file name there (no directory separators, no
// drive, no climbing out with "..", nothing that ends the quote).
bool SafeAreaWord(const std::string& word);
// Opens, in the current work area, the product's area table bound to
// area_record, or the directory table of an area's word bound to
// directory_record. Failures are the table layer's.
void UseAreaTable();
void UseDirectoryTable(const std::string& word);
// The request directory taken from the directory record: REQDFILE the first
// 8 characters of its file name, REQDNAME its disk name, REQPATH its path.
// False, nothing taken, for a directory without a file name: saved, it
// would count as no choice at all.
bool TakeDirectory();

}  // namespace app
