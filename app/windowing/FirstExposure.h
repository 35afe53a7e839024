#pragma once

// Calls back once, when a window is first on screen: the moment the user sees it,
// after which the start-up can go on with what the window need not wait for.

#include <functional>

class QWidget;

void CallOnFirstExposure(QWidget* window, std::function<void()> callback);

// Start-up benchmarks time a program until its window is on screen: with
// MORVANTA_REPORT_WINDOW_SHOWN set, this says so on standard output.
void ReportWindowShownWhenAsked();
