// The configuration program as main.cpp starts it: the toolkit's layers,
// then the whole run. Its inside is app/src/app_internal.h.
#pragma once

namespace app {

// Starts the whole toolkit, then clears the program's own state (the
// version and settings records, the field-definition table).
void StartLayers();
// The whole run after the layers started; ends the program with status 0.
[[noreturn]] void RunProgram();

}  // namespace app
