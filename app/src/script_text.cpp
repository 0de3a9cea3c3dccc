// The command line's texts and output: code page 437 in the tables, the
// locale's character set outside, JSON in UTF-8; the messages on standard
// error and the failure a run ends with.
#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "core/core.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "rules.h"
#include "script_internal.h"
#include "table/table.h"

namespace app::script {

namespace {

// The locale's character set is UTF-8, or it is the C locale's ASCII, in
// which the texts beyond ASCII are written and read in UTF-8 all the same
// (as Python does there) rather than lost.
bool LocaleTakesUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

// Characters in the locale's character set; one it has not becomes "?".
std::string Encoded(const std::u32string& text) {
  const bool utf8 = LocaleTakesUtf8();
  std::string out;
  std::mbstate_t state{};
  for (const char32_t cp : text) {
    if (utf8) {
      core::AppendUtf8(out, cp);
      continue;
    }
    char bytes[MB_LEN_MAX];
    const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(cp), &state);
    if (n == static_cast<std::size_t>(-1)) {
      out += '?';
      state = std::mbstate_t{};
    } else {
      out.append(bytes, n);
    }
  }
  return out;
}

// Text of mixed origin as characters: a sequence that is UTF-8 is taken as
// such, any other byte as its code page 437 glyph.
std::u32string Characters(const std::string& text) {
  std::u32string characters;
  for (std::size_t p = 0; p < text.size();) {
    char32_t cp = 0;
    const auto ch = static_cast<unsigned char>(text[p]);
    if (ch >= 0x80 && core::NextUtf8(text, p, cp)) {
      characters += cp;
    } else {
      characters += ch < 0x80 ? static_cast<char32_t>(ch) : platform::Cp437Glyph(ch);
      ++p;
    }
  }
  return characters;
}

std::string JsonOf(const std::u32string& characters) {
  std::string out = "\"";
  for (const char32_t cp : characters) {
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[cp >> 4];
      out += kHex[cp & 15];
    } else {
      core::AppendUtf8(out, cp);
    }
  }
  return out + "\"";
}

}  // namespace

std::string ToLocale(const std::string& text) {
  std::u32string glyphs;
  for (unsigned char ch : text) glyphs += platform::Cp437Glyph(ch);
  return Encoded(glyphs);
}

std::string MessageToLocale(const std::string& message) { return Encoded(Characters(message)); }

Conversion FromLocale(const std::string& text, std::string& cp437) {
  cp437.clear();
  const bool utf8 = LocaleTakesUtf8();
  std::mbstate_t state{};
  for (std::size_t p = 0; p < text.size();) {
    char32_t cp = 0;
    if (utf8) {
      if (!core::NextUtf8(text, p, cp)) return Conversion::kMalformed;
    } else {
      wchar_t wide = 0;
      const std::size_t n = std::mbrtowc(&wide, text.data() + p, text.size() - p, &state);
      if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2))
        return Conversion::kMalformed;
      p += n;
      cp = static_cast<char32_t>(wide);
    }
    const int byte = platform::Cp437Byte(cp);
    if (byte < 0) return Conversion::kNotInCodePage;
    if (byte < 0x20 || byte == 0x7F) return Conversion::kControl;
    cp437 += static_cast<char>(byte);
  }
  return Conversion::kDone;
}

std::string JsonString(const std::string& text) {
  std::u32string glyphs;
  for (unsigned char ch : text) glyphs += platform::Cp437Glyph(ch);
  return JsonOf(glyphs);
}

std::string JsonMessage(const std::string& text) { return JsonOf(Characters(text)); }

// ---- Output and failures ---------------------------------------------------------------

std::FILE* out_stream = stdout;
std::FILE* err_stream = stderr;
Failure failure;

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_stream); }

void Say(const std::string& text, const std::string& setting) {
  const std::string line = "rqcfg: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), err_stream);
  if (failure.message.empty()) {
    failure.message = text;
    failure.setting = setting;
  }
}

namespace {

// What a status means, for the error object of a failure without a DOS
// code.
const char* StatusMeaning(int status) {
  switch (status) {
    case kScriptNotThere: return "nothing to work on";
    case kScriptRefused: return "a wrong argument or a value refused";
    case kScriptFailed: return "a table or file that fails";
    case kScriptBusy: return "another rqcfg holds the facility";
    case kScriptProblems: return "the check found a problem";
    default: return "failed";
  }
}

std::string NullOr(const std::string& json, bool null) { return null ? "null" : json; }

// The file a report of the table layer names: among the program's own
// files and the product's tables, the one whose full path (or name as the
// program spells it) the message holds, the longest first; none when it
// holds none of them.
std::string FileOfReport(const std::string& message) {
  const std::string product = ProductPath();
  std::vector<std::string> names = {"CTL\\_GSET.DBF", "CTL\\_VER.DBF", "HELP\\RQC.HLP", "RQC.HLP",
                                    "CTL\\",          "HELP\\",        "."};
  if (!product.empty() && !ProductPathHasQuote()) {
    names.push_back(product + "KORADMIN.EXE");
    names.push_back(product + "CTL\\_ANAMES.DBF");
  }
  const std::string upper = core::AsciiUpper(message);
  std::string best;
  for (const std::string& name : names) {
    std::string full = platform::FullPath(name);
    if (full.size() > 1 && full.back() == '/') full.pop_back();
    const bool named = upper.find(core::AsciiUpper(full)) != std::string::npos ||
                       (name.size() > 1 && upper.find(core::AsciiUpper(name)) != std::string::npos);
    if (named && full.size() > best.size()) best = full;
  }
  // A product's directory table: the message's path under its AREAS\.
  if (best.empty() || best == platform::FullPath(".")) {
    const std::string areas = platform::FullPath(product + "AREAS\\");
    const std::size_t at = message.find(areas);
    if (!product.empty() && at != std::string::npos) {
      const std::size_t end = message.find(' ', at + areas.size());
      best = message.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
  }
  return best;
}

}  // namespace

std::string ErrorObject(int status) {
  const bool coded = failure.error >= 0;
  const std::string meaning =
      coded ? errors::StandardMessage(static_cast<uint16_t>(failure.error)) : StatusMeaning(status);
  return "{\"status\": " + std::to_string(status) +
         ", \"error\": " + (coded ? std::to_string(failure.error) : "null") +
         ", \"meaning\": " + JsonMessage(meaning) +
         ", \"file\": " + NullOr(JsonMessage(failure.file), failure.file.empty()) +
         ", \"setting\": " + NullOr(JsonMessage(failure.setting), failure.setting.empty()) +
         ", \"message\": " + JsonMessage(failure.message) + "}\n";
}

int TableFailure() {
  const errors::Report report = errors::TakeReport();
  std::string message = report.message;
  std::erase(message, '\r');
  std::replace(message.begin(), message.end(), '\n', ' ');
  table::CloseAllAreas();
  errors::TakeReport();  // what the closing met is not said again
  const uint16_t code = report.code;
  const bool first = failure.message.empty();
  Say("error " + std::to_string(code) + " (" + errors::StandardMessage(code) + "): " + MessageToLocale(message));
  if (first) {
    failure.error = code;
    failure.file = MessageToLocale(FileOfReport(message));
  }
  return kScriptFailed;
}

bool Failed() { return errors::ErrorCode != 0; }

// ---- The six settings ------------------------------------------------------------------

const char* const kSettingNames[kSettings] = {"PROGPATH", "ULOGPATH", "OFFLINEDRV",
                                              "REQDFILE", "REQDNAME", "REQPATH"};

int SettingIndex(const std::string& name) {
  for (int i = 0; i < kSettings; ++i)
    if (core::SameIgnoringAsciiCase(name, kSettingNames[i])) return i;
  return -1;
}

std::string SettingOf(const SettingsRecord& record, int index) {
  switch (index) {
    case kProgPath: return record.progpath.Str();
    case kULogPath: return record.ulogpath.Str();
    case kOfflineDrv: return record.offlinedrv.Str();
    case kReqDFile: return record.reqdfile.Str();
    case kReqDName: return record.reqdname.Str();
    default: return record.reqpath.Str();
  }
}

void SetSettingOf(SettingsRecord& record, int index, const std::string& value) {
  switch (index) {
    case kProgPath: record.progpath = value; break;
    case kULogPath: record.ulogpath = value; break;
    case kOfflineDrv: record.offlinedrv = value; break;
    case kReqDFile: record.reqdfile = value; break;
    case kReqDName: record.reqdname = value; break;
    default: record.reqpath = value; break;
  }
}

bool SameSettings(const SettingsRecord& a, const SettingsRecord& b) {
  for (int i = 0; i < kSettings; ++i)
    if (core::RTrim(SettingOf(a, i)) != core::RTrim(SettingOf(b, i))) return false;
  return true;
}

std::string SettingsObject(const SettingsRecord& record) {
  std::string object = "{";
  for (int i = 0; i < kSettings; ++i) {
    if (i > 0) object += ", ";
    object += JsonString(kSettingNames[i]) + ": " + JsonString(core::RTrim(SettingOf(record, i)));
  }
  return object + "}";
}

int NoSuchSetting(const std::string& name) {
  Say("no setting named \"" + name + "\"; the settings are PROGPATH, ULOGPATH, OFFLINEDRV, "
      "REQDFILE, REQDNAME and REQPATH");
  return kScriptRefused;
}

int NoSettingsYet() {
  Say("no settings yet in " + MessageToLocale(platform::FullPath(".")) +
      ": CTL\\_GSET.DBF is missing (rqcfg --set, --choose or a run of rqcfg makes it)");
  if (failure.file.empty()) failure.file = MessageToLocale(platform::FullPath("CTL\\_GSET.DBF"));
  return kScriptNotThere;
}

}  // namespace app::script
