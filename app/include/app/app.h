// The configuration program: start-up, main flow and closing banner.
#pragma once

#include <string>

namespace app {

// The version stored in the version table (0 until it has been read).
extern double Version;

// Starts the toolkit's layers in their order, then clears the program's own
// state (the version record and Version).
void StartLayers();
// The whole run after the layers started; ends the program with status 0.
[[noreturn]] void RunProgram();

void LoadAndInitialize();
void ShowTitleLine();
void PaintBackground();
void ShowClosingBanner();
// The title text for a version (0: the fixed text).
std::string TitleText(double version);

}  // namespace app
