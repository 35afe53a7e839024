#pragma once

// The main window's Python parts: where Python lives for each interpreter mode and how a
// script program starts (PythonLocation.h, plain functions the script runner shares), with
// the window's own steps in Main_python.cpp: the options read from the options dialog, the
// readiness check before a run and the embedded interpreter's switch.

#include "PythonLocation.h"
