// The request-directory chooser: the product's area list, then the chosen
// area's directory list, and the three settings copied from the directory
// chosen.
#include <string>
#include <utility>

#include "app_internal.h"
#include "core/core.h"
#include "core/glyphs.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "rules.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app {

AreaRecord area_record{};
DirectoryRecord directory_record{};

void ShowError(const std::string& message) {
  ui::SetMessageTitle(17, 130, core::glyph::Titled("ERROR"));
  ui::MessageBox(message, "BUTTONS=OK");
}

std::string ProductPath() {
  return core::Trim(settings_record.progpath.Str());
}

// A KORADMIN.EXE that cannot be looked up (an I/O error, no permission, no
// descriptor left) is not taken for missing: the failure is raised with the
// file's name, and the product counts as not there.
bool ProductPresent() {
  const std::string name = ProductPath() + "KORADMIN.EXE";
  bool found = false;
  if (const int code = platform::LookUpFile(name, found))
    errors::RaiseError(static_cast<uint16_t>(code), "Failure to look up " + platform::FullPath(name) + " [FileExists]");
  return found;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

bool ProductPathHasQuote() { return ProductPath().find('"') != std::string::npos; }

std::string AreaWord(const std::string& name) {
  const std::string word = core::LTrim(name);
  return word.substr(0, word.find(' '));
}

bool SafeAreaWord(const std::string& word) {
  if (word.empty()) return false;
  return word.find_first_of("\\/:\"") == std::string::npos && word.find("..") == std::string::npos;
}

void UseAreaTable() {
  table::USE(Quoted(ProductPath() + "CTL\\_ANAMES.DBF"), &area_record, sizeof area_record);
}

void UseDirectoryTable(const std::string& word) {
  table::USE(Quoted(ProductPath() + "AREAS\\" + word), &directory_record, sizeof directory_record);
}

bool TakeDirectory() {
  const std::string file = directory_record.file_name.Str().substr(0, 8);
  if (core::RTrim(file).empty()) return false;
  settings_record.reqdfile = file;
  settings_record.reqdname = directory_record.disk.Str();
  settings_record.reqpath = directory_record.path.Str();
  return true;
}

namespace {

// The product's tables belong to another program and are often
// half-installed. A failure on them (missing, of another layout, damaged,
// unreadable) is shown in a box and the form goes on with its edits, where
// a failure on the program's own tables ends the run. The first failure of
// a run of the chooser is kept here until it is shown.
errors::Report product_failure;

// Runs one operation on a product table with trapping off, keeping its
// failure and leaving the error state clear for the form.
template <class Operation>
void OnProduct(Operation operation) {
  errors::Report report = errors::Untrapped(operation);
  if (report.code != 0 && product_failure.code == 0) product_failure = std::move(report);
}

int32_t ProductRecCount() {
  int32_t count = 0;
  OnProduct([&count] { count = table::RecCount(); });
  return count;
}

void CloseProductTable() {
  OnProduct([] { table::USE("", nullptr, 0); });
}

// The box's text lines for a message: one per line of it (a line feed
// starts one, carriage returns are dropped), a line too wide for the box
// broken at its last blank that fits (the blank dropped), else after its
// last path separator that fits, else at the box's width.
std::string BoxLines(const std::string& message) {
  constexpr std::size_t kWidth = 76;
  std::string lines;
  std::size_t from = 0;
  while (from <= message.size()) {
    std::size_t end = message.find('\n', from);
    if (end == std::string::npos) end = message.size();
    std::string line = message.substr(from, end - from);
    std::erase(line, '\r');
    while (line.size() > kWidth) {
      std::size_t cut = kWidth, next = kWidth;
      const std::size_t blank = line.rfind(' ', kWidth);
      const std::size_t separator = line.find_last_of("/\\", kWidth - 1);
      if (blank != std::string::npos && blank > 0) {
        cut = blank;
        next = blank + 1;
      } else if (separator != std::string::npos) {
        cut = next = separator + 1;
      }
      lines += ";" + line.substr(0, cut);
      line.erase(0, next);
    }
    lines += ";" + line;
    from = end + 1;
  }
  return lines;
}

// The kept failure, as the fatal-error screen would give it: the code and
// its standard meaning, then the table layer's message, which names the
// file. CENTERTEXT goes first: the box takes the first one it finds, so
// none in a file name can be taken for it, and a long message cut to 255
// characters keeps it.
void ShowProductFailure() {
  if (product_failure.code == 0) return;
  ShowError("CENTERTEXT;" + errors::ErrorRow(product_failure.code) + BoxLines(product_failure.message));
  product_failure = errors::Report{};
}

}  // namespace

std::string AreaName() {
  // A short string at the start of the members: its length byte is the
  // field's width after a read.
  return core::GetShort(area_record.members, sizeof area_record.members - 1);
}

std::string AreaRowText(int16_t row) {
  OnProduct([row] { table::Go(row); });
  return ui::UpperString(AreaName());
}

std::string DirectoryRowText(int16_t row) {
  OnProduct([row] { table::Go(row); });
  std::string text = std::to_string(row);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  text += " - ";
  text += ui::UpperString(directory_record.description.Str());
  return text;
}

void PickDirectory(const std::string& area_name) {
  const std::string word = AreaWord(area_name);
  if (!SafeAreaWord(word)) {
    ShowError(";Invalid File Area name.CENTERTEXT");
    return;
  }
  product_failure = errors::Report{};
  const uint8_t previous = table::CurrentArea();
  table::Select(0);
  OnProduct([&word] { UseDirectoryTable(word); });
  if (product_failure.code == 0) {
    ui::OpenPickList(20, 2, 77, 23, 130, core::glyph::Titled("File Directories"));
    const int32_t count = ProductRecCount();
    if (count == 0) {
      ShowError(";No File Directories defined.  To add use KORVAL's KORADMIN.CENTERTEXT");
    } else if (ui::PickList(DirectoryRowText, 1, count, 1) > 0 && product_failure.code == 0) {
      // The list asked for the chosen row last: its record is in the buffer.
      if (TakeDirectory()) {
        ShowDisplayFields();
      } else {
        ShowError(";This File Directory has no file name.CENTERTEXT");
      }
    }
  }
  CloseProductTable();
  table::Select(previous);
  ShowProductFailure();
}

void PickArea() {
  product_failure = errors::Report{};
  const uint8_t previous = table::CurrentArea();
  table::Select(0);
  OnProduct([] { UseAreaTable(); });
  if (product_failure.code == 0) {
    ui::OpenPickList(60, 2, 77, 23, 130, core::glyph::Titled("Area List"));
    const int32_t count = ProductRecCount();
    if (count == 0) {
      ShowError(";No File Areas defined.  To add use KORVAL's KORADMIN.CENTERTEXT");
    } else {
      const int32_t chosen = ui::PickList(AreaRowText, 1, count, 1);
      if (chosen > 0 && product_failure.code == 0) {
        const std::string name = AreaRowText(static_cast<int16_t>(chosen));
        if (product_failure.code == 0) PickDirectory(name);
      }
    }
  }
  CloseProductTable();
  table::Select(previous);
  ShowProductFailure();
}

void ChooseRequestDir() {
  // A failure to look for KORADMIN.EXE is one on the product, in a box.
  product_failure = errors::Report{};
  bool present = false;
  OnProduct([&present] { present = ProductPresent(); });
  if (product_failure.code != 0) {
    ShowProductFailure();
    return;
  }
  if (present) {
    if (ProductPathHasQuote()) {
      // Its tables could not be named to the table layer.
      ShowError(";The \"Path to KORVAL.TPG\" may not contain a double quote.CENTERTEXT");
      return;
    }
    ClearF2Hint();
    PickArea();
    ShowF2Hint();
  } else {
    ShowError(";The \"Path to KORVAL.TPG\" is invalid.CENTERTEXT");
  }
}

}  // namespace app
