// Test program for the pick list in the real terminal: the program's layers
// started, a list of rows 1 to 32767 in the chooser's window, then the result
// and the row whose text was asked for last on the bottom line; any key
// ends it with status 0.
#include <string>

#include "app/app.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace {

int last_asked = 0;

std::string RowText(int16_t row) {
  last_asked = row;
  return "Row " + std::to_string(row);
}

}  // namespace

int main() {
  platform::StartTerminal();
  app::StartLayers();
  ui::SetPickColors(15, 4, 14, 15);
  ui::OpenPickList(20, 2, 77, 23, 130, "\xB5 Long List \xC6");
  int32_t result = ui::PickList(RowText, 1, 32767, 1);
  ui::PutText("result " + std::to_string(result) + " last " + std::to_string(last_asked), 25, 1, 7);
  platform::ReadKey();
  platform::Exit(0);
}
