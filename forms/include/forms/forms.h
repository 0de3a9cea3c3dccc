// Form entry. So far its start-up and the options of a reading; the table of
// edit fields ("gets"), the reading loop and the field editor come next.
#pragma once

#include <cstdint>

namespace forms {

// Options of a reading.
extern bool EscapeExit;         // Esc ends a reading (off at start-up)
extern bool RangeMessages;      // numeric range messages (on at start-up)
extern bool EraseAfterReading;  // set by InitGets

// Start-up of form entry: memory check, end-of-program step, the options and
// insert mode (ui::InsertMode) as at start, national conventions, display
// detection, the cursor shape to give back at the end.
void InitGets();
void EscapeOn();
void RangeMessagesOff();

}  // namespace forms
