#pragma once

// The standard font that the main window and the options dialog are given at start-up.

class QWidget;

// Horizontal logical pixels per inch of the primary screen, or -1 without a screen.
int GetScreenDpi();

// The size the form font takes at the given pixels per inch: the old size scaled by
// 96 / dpi, plus 0.7, truncated. At 96, or 40 and below (no screen), the size stays.
int ScaledFormFontSize(int pointSize, int dpi);

// Gives the form the system's UI font family and, unless dpi is 96 or 40 and below,
// the scaled size.
void FixFormFont(QWidget* form, int dpi);

// FixFormFont with the screen's own pixels per inch.
void ApplyStandardFormFont(QWidget* form);
