// Work areas: Select, the open statement USE with its aliases and checks,
// closing, and the check every record operation makes first.
#include <memory>
#include <cstring>
#include <string>

#include "core/core.h"
#include "errors/errors.h"
#include "table/table.h"
#include "table_internal.h"

namespace table {

namespace {

std::unique_ptr<WorkArea> areas[kWorkAreas + 1];  // slot 0 unused
uint8_t current_area = 1;
int start_century = 20;

// Closes the table of one area and empties its slot.
void CloseArea(uint8_t area) {
  std::unique_ptr<WorkArea> work = std::move(areas[area]);
  if (work) CloseDbf(work->table);
}

std::string Normalise(const std::string& statement) {
  std::string trimmed = core::RTrim(core::LTrim(core::AsciiUpper(statement))) + " ";
  std::string result;
  for (char c : trimmed)
    if (c != ' ' || result.empty() || result.back() != ' ') result += c;
  return result;
}

// The base name: no directory, no extension, at most 10 characters.
std::string BaseAlias(const std::string& file_name) {
  std::size_t start = file_name.find_last_of("\\/:");
  std::string base = start == std::string::npos ? file_name : file_name.substr(start + 1);
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base.substr(0, 10);
}

bool HasExtension(const std::string& path) {
  std::size_t start = path.find_last_of("\\/");
  start = start == std::string::npos ? 0 : start + 1;
  return path.find('.', start) != std::string::npos;
}

}  // namespace

WorkArea* CurrentWorkArea() { return areas[current_area].get(); }

int StartCentury() { return start_century; }

void InitTables() {
  // Tables still open from an earlier run of the layer are closed, so that
  // their headers are brought up to date, not dropped.
  CloseAllAreas();
  current_area = 1;
  int year, month, day;
  platform::Today(year, month, day);
  start_century = year / 100;
  platform::ChainExitStep(CloseAllAreas);
}

void Select(uint8_t area) {
  errors::ClearError();
  if (area >= 1 && area <= kWorkAreas) {
    current_area = area;
    return;
  }
  if (area == 0) {
    for (uint8_t a = 1; a <= kWorkAreas; ++a) {
      if (!areas[a]) {
        current_area = a;
        return;
      }
    }
    errors::RaiseError(220, "No free workarea available [Select(0)]");
    return;
  }
  errors::RaiseError(220, "Invalid workarea selected = [Select(" + std::to_string(area) + ")]");
}

uint8_t CurrentArea() { return current_area; }

void USE(const std::string& statement, void* buffer, uint16_t size) {
  errors::ClearError();
  CloseArea(current_area);
  if (statement.empty()) return;

  // The file name is the statement's first word, upper-cased like the
  // rest; or, when the statement begins with a double quote, everything up
  // to the next one, taken as written (blanks and letter case kept), so
  // that names with blanks can be opened. The words after the name are
  // normalised either way; words begins with a blank.
  std::string normal, file_name, words;
  const std::string lead = core::LTrim(statement);
  const bool quoted = !lead.empty() && lead[0] == '"';
  if (quoted) {
    const std::size_t close = lead.find('"', 1);
    if (close == std::string::npos) {
      errors::RaiseError(220, "Missing closing quote, attempting to open " + lead + " [USE]");
      return;
    }
    file_name = lead.substr(1, close - 1);
    const std::string tail = Normalise(lead.substr(close + 1));
    words = tail == " " ? tail : " " + tail;
    normal = "\"" + file_name + "\"" + words;
  } else {
    normal = Normalise(statement);
    file_name = normal.substr(0, normal.find(' '));
    words = normal.substr(file_name.size());
  }
  // A quoted name is a name: only the words after it can ask for more.
  const std::string& request = quoted ? words : normal;
  if (request.find("LINKED LIST") != std::string::npos ||
      request.find("VIRTUAL FILE") != std::string::npos) {
    errors::RaiseError(1101, "[USE(" + normal + ",<@Buffer>,<size>)]");
    return;
  }
  if ((buffer == nullptr && size != 0) || (buffer != nullptr && size == 0)) {
    errors::RaiseError(220, "Buffer is NIL or size is zero, attempting to open " + normal + " [USE]");
    return;
  }
  std::string alias;
  std::size_t at = words.find(" ALIAS ");
  if (at != std::string::npos) {
    alias = words.substr(at + 7, 10);
    alias = alias.substr(0, alias.find(' '));
  }
  std::string path = platform::FullPath(file_name);
  if (at == std::string::npos) alias = core::AsciiUpper(BaseAlias(file_name));
  if (!HasExtension(path)) path = platform::FullPath(path + ".DBF");

  // The same file under another name (a linked drive root, a hard or
  // symbolic link) is the same table: its identity decides, not the text.
  platform::FileId wanted;
  const bool exists = platform::IdentifyPath(path, wanted) == 0;
  for (uint8_t a = 1; a <= kWorkAreas; ++a) {
    if (!areas[a]) continue;
    platform::FileId open;
    bool same = areas[a]->table.file_name == path ||
                (exists && platform::IdentifyFile(areas[a]->table.file, open) == 0 &&
                 platform::SameFile(open, wanted));
    if (same) {
      errors::RaiseError(214, "File: " + path + " is already in use." + " [USE]");
      return;
    }
  }
  DbfFile table;
  table.file_name = path;
  OpenDbf(table);
  if (table.state == DbfState::kClosed) return;

  // From here on a failure closes the table again, so the area is left empty.
  if (!HeapHas(sizeof(WorkArea))) {
    CloseDbf(table);
    errors::RaiseError(217, "[USE(" + file_name + ",<@Buffer>,<size>)]");
    return;
  }
  auto work = std::make_unique<WorkArea>();
  work->table = std::move(table);
  work->alias = alias;
  const uint16_t expected = ExpectedBufferSize(work->table);
  if (buffer == nullptr) {
    if (!HeapHas(expected)) {
      CloseDbf(work->table);
      errors::RaiseError(217, "[USE(" + file_name + ",NIL,0)]");
      return;
    }
    work->own_buffer.assign(expected, 0);
    work->buffer_owned = true;
    buffer = work->own_buffer.data();
    size = expected;
  }
  if (size != expected) {
    CloseDbf(work->table);
    errors::RaiseError(216, "Database record/buffer size mismatch: " + path + " [USE]" + "\n\r" +
                                "Record Size=" + std::to_string(expected) +
                                ", Buffer Size=" + std::to_string(size));
    return;
  }
  work->buffer = static_cast<uint8_t*>(buffer);
  work->buffer_size = size;
  work->plan = PlanFields(work->table);
  for (const FieldPlan& f : work->plan) work->has_dates = work->has_dates || f.member == Member::kDate;
  work->as_read.assign(size, 0);
  for (uint8_t a = 1; a <= kWorkAreas; ++a) {
    if (areas[a] && areas[a]->alias == alias) {
      CloseDbf(work->table);
      errors::RaiseError(220, "Alias name \"" + alias + "\" already in use." + " [USE]");
      return;
    }
  }
  areas[current_area] = std::move(work);

  WorkArea& area = *areas[current_area];
  if (area.table.record_count > 0) {
    GoTop();
    if (errors::ErrorCode != 0) {
      // Record 1 cannot be read: the area is left empty, with the report.
      const errors::Report report = errors::TakeReport();
      CloseArea(current_area);
      errors::RestoreReport(report);
    }
  } else {
    std::memset(area.buffer, 0, area.buffer_size);
    ClearRecord();
    area.table.eof = area.table.bof = true;
  }
}

std::string DbfName() {
  WorkArea* work = CurrentWorkArea();
  return work ? work->table.file_name : std::string();
}

// Every area is closed even when one of them fails (a full disk at the end
// of the program must not leave the other tables with stale headers); the
// first failure is reported once all are closed.
void CloseAllAreas() {
  const bool trap = errors::SetTrapping(false);
  uint16_t first_code = 0;
  std::string first_message;
  for (uint8_t a = 1; a <= kWorkAreas; ++a) {
    current_area = a;
    errors::ClearError();
    CloseArea(a);
    if (errors::ErrorCode != 0 && first_code == 0) {
      first_code = errors::ErrorCode;
      first_message = errors::ErrorMessage;
    }
  }
  current_area = 1;
  errors::SetTrapping(trap);
  errors::ClearError();
  if (first_code != 0) errors::RaiseError(first_code, first_message);
}

bool RequireTable(const char* label) {
  if (CurrentWorkArea() != nullptr) return true;
  errors::RaiseError(215, std::string("No database in use [") + label + "]  WorkArea = " +
                              std::to_string(current_area));
  return false;
}

}  // namespace table
