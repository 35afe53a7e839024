#pragma once

// A shown window can get a new native window: the output preview's first web view
// needs one of another kind. The window system takes the new native window for a
// window nobody placed, and the window manager puts it where it likes (openbox: the
// screen's top left corner), so the main window jumped away in the middle of a run.
// When the window manager moves the new native window away from where the window
// stood, the window is put back.

class QWidget;

// Lasts as long as the window.
void KeepPlaceAcrossNativeWindows(QWidget* window);
