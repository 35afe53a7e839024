#pragma once

// What the main window keeps between runs: the settings file and the two companion
// files with the input text and the score overrides (TMainForm's SaveSettings,
// LoadSettings, WriteCompanionFiles, ReadCompanionFiles, ShowCompanionReads, SavePaneText,
// LoadPaneText).
// The pieces that need no window are in storage/CompanionFiles.

#include "CompanionFiles.h"
