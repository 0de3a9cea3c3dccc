// Error state, the table of standard meanings and the fatal-error screen.
#include "errors/errors.h"

#include <vector>

#include "core/core.h"
#include "platform/platform.h"

namespace errors {

uint16_t ErrorCode = 0;
std::string ErrorMessage;
bool TrapErrors = true;
bool PauseOnError = false;
Hook FatalErrorHook = nullptr;

namespace {

struct Meaning {
  uint16_t code;
  const char* text;
};

constexpr Meaning kMeanings[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {9, "Memory block address invalid"},
    {10, "Environment invalid"},
    {11, "Format invalid"},
    {12, "Invalid file access code"},
    {13, "Data invalid"},
    {14, "Unknown unit"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "Too many open files"},
    {19, "Disk write-protected"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "CRC error in data"},
    {24, "Bad drive request structure length"},
    {25, "Disk seek error"},
    {26, "Unknown media type"},
    {27, "Disk sector not found"},
    {28, "Printer out of paper"},
    {29, "Device write fault"},
    {30, "Device read fault"},
    {31, "General failure"},
    {32, "File sharing violation"},
    {33, "File lock violation"},
    {34, "Disk change invalid"},
    {35, "File Control Block unavailable"},
    {36, "File sharing buffer overflow"},
    {50, "Unsupported network request"},
    {51, "Remote machine not listening"},
    {52, "Duplicate name on network"},
    {53, "Network name not found"},
    {54, "Network busy"},
    {55, "Device no longer exists on network"},
    {56, "Net-Bios command limit exceeded"},
    {57, "Error in network adapter hardware"},
    {58, "Incorrect response from network"},
    {59, "Unexpected network error"},
    {60, "Remote adapter incompatible"},
    {100, "Disk read error"},
    {101, "Disk write error (probable cause: Disk Full)."},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Disk sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "File sharing violation"},
    {200, "Division by zero error"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay-manager not installed"},
    {209, "Overlay file read error"},
    {210, "Not a dBASE data file"},
    {211, "Invalid database field type encountered"},
    {212, "Request beyond range"},
    {213, "End of file found unexpectedly"},
    {214, "File already in use"},
    {215, "No database in use"},
    {216, "Invalid size"},
    {217, "Insufficient memory"},
    {218, "Invalid pointer specified"},
    {219, "Cannot duplicate file handle"},
    {220, "Invalid parameter"},
    {221, "Index file not open"},
    {222, "Corrupted index file"},
    {223, "Index version mismatch"},
    {224, "Cyclical relationship detected"},
    {225, "Exclusive Use() required"},
    {226, "BROWSE not active"},
    {227, "Insufficient disk space "},
    {228, "Unbalanced Push/Pop operation "},
    {239, "Missing colon in time"},
    {240, "Non-numeric character in time"},
    {241, "Invalid time specified"},
    {242, "Negative time specified"},
    {243, "TimeDiff result negative"},
    {254, "Vanto internal error"},
    {1003, "Invalid memo address"},
    {1004, "Disk full"},
    {1005, "Memo file write error"},
    {1007, "Memo file is already open"},
    {1012, "Insufficient disk space to pack memo file"},
    {1017, "Cannot lock memo file"},
    {1018, "Cannot unlock memo file"},
    {1019, "Invalid memo operation: database not open or no memo field in database"},
    {1100, "Not a valid operation on Linked List"},
    {1101, "Virtual File Manager Unit not Linked in"},
    {1102, "Virtual File Memory Management Error"},
    {1103, "Invalid Operation "},
    {1200, "Record not locked"},
    {1201, "File not locked"},
    {1202, "Semaphore file error"},
    {1300, "File format not supported"},
};

// The code right-aligned in a field of at least three characters.
std::string FormatCode(uint16_t code) {
  std::string digits = std::to_string(code);
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, ' ') + digits;
}

std::string Rule() { return std::string(80, '-'); }

// The message's lines, without the bytes that would move the cursor or
// ring instead of showing, so that each line takes the rows it is counted for.
std::vector<std::string> MessageLines(const std::string& message) {
  std::vector<std::string> lines(1);
  for (char ch : message) {
    if (ch == '\n') {
      lines.emplace_back();
    } else if (ch != '\r' && ch != '\a' && ch != '\b') {
      lines.back() += ch;
    }
  }
  return lines;
}

// Rows a line takes on the report: it wraps at column 80.
int RowsOf(const std::string& line) {
  return line.empty() ? 1 : static_cast<int>((line.size() + 79) / 80);
}

// A line of the report from the first column. A line that filled its last
// row has moved the cursor to the next one already.
void WriteReportLine(const std::string& line) {
  platform::ConsoleWrite(line);
  if (line.size() % 80 != 0 || line.empty()) platform::ConsoleWrite("\r\n");
}

}  // namespace

std::string StandardMessage(uint16_t code) {
  if (code >= 1203 && code <= 1299) return "Network Error";
  for (const Meaning& m : kMeanings)
    if (m.code == code) return m.text;
  return "Undefined error";
}

std::string ErrorRow(uint16_t code) {
  return "Error # " + FormatCode(code) + " (" + StandardMessage(code) + ")";
}

void RaiseError(uint16_t code, const std::string& message) {
  ErrorMessage = core::Cut(message);
  ErrorCode = code;
  if (TrapErrors) FatalError();
}

std::string TakeErrorMessage() {
  std::string message;
  message.swap(ErrorMessage);
  return message;
}

void ClearError() { ErrorCode = 0; }

bool SetTrapping(bool on) {
  const bool was = TrapErrors;
  TrapErrors = on;
  return was;
}

Report TakeReport() {
  Report report{ErrorCode, TakeErrorMessage()};
  ErrorCode = 0;
  return report;
}

void RestoreReport(const Report& report) {
  ErrorCode = report.code;
  ErrorMessage = report.message;
}

void FatalError() {
  if (FatalErrorHook != nullptr) {
    FatalErrorHook();
    return;
  }
  if (ErrorCode == 0) return;
  uint16_t code = ErrorCode;
  std::string error_row = ErrorRow(code);
  std::vector<std::string> lines = MessageLines(TakeErrorMessage());

  // The report's rows: a blank one, "Program halted.", the error row, the
  // message, the pause prompt, the minus signs and the row they wrap to.
  int rows = 2 + RowsOf(error_row) + (PauseOnError ? 1 : 0) + 2;
  for (const std::string& line : lines) rows += RowsOf(line);
  // The bell and the line break go to the report's own rows, which are
  // cleared next: a line break on the screen's last row would scroll the
  // picture that stays below the report.
  platform::SetConsoleWindow(1, 1, 80, rows);
  platform::ConsoleWrite("\a\r\n");
  platform::SetConsoleAttr(14);
  platform::MouseHidePointer();
  platform::ConsoleClear();
  platform::MouseShowPointer();

  platform::ConsoleWriteLn();
  platform::ConsoleWriteLn("Program halted.");
  WriteReportLine(error_row);
  for (const std::string& line : lines) WriteReportLine(line);
  if (PauseOnError) {
    platform::ConsoleWriteLn("Press any key to continue.");
    platform::ConsoleWrite(Rule());
    platform::FlushKeys();
    if (platform::ReadKey() == 0) platform::ReadKey();
    platform::FlushKeys();
  } else {
    platform::ConsoleWrite(Rule());
  }
  platform::SetConsoleWindow(1, 1, 80, 25);
  platform::ConsoleGotoXY(1, rows + 1);
  // The status keeps the code's low 8 bits; a code whose low 8 bits are 0
  // (256, 512, ...) must still not end as a success.
  int status = code & 0xFF;
  platform::Exit(status != 0 ? status : 255);
}

}  // namespace errors
