#pragma once

// Reads and sets the control properties that the settings keep (SettingsSavers.h)
// on a window's controls, found by their object names, and a window's placement.
// Kinds that need the main window's own state (column widths, recent files, user
// properties) are not handled here.

#include <string>

#include "IniStore.h"
#include "SettingsSavers.h"

class QWidget;

// The value of an Integer, Text, Check or Page entry; nothing when the control is
// missing.
std::optional<TIniValue> ReadSavedProperty(const QWidget* form, const TSavedProperty& entry);
// False when the control is missing or cannot take the value.
bool ApplySavedProperty(QWidget* form, const TSavedProperty& entry, const TIniValue& value);

// The window's placement; minimised counts as the window's state whatever Qt says
// (the main window passes the application's state).
TFormPlacement FormPlacementOf(const QWidget* window, bool minimised);
// A window is placed once the program or the settings gave it a place. Before that Qt
// gives it 0,0, which, written, would move it there at the next load; a place of 0,0
// that an older settings file holds for that reason is no place either.
bool IsPlaced(const QWidget* window);
// A window has a place of its own once it is shown or placed.
bool HasPlace(const QWidget* window);
// The window's place, brought onto the screens with the size the window can have:
// a placement without width or height gives it its smallest size, judged as such.
void ApplyFormPlacement(QWidget* window, const TFormPlacement& placement, TPlacementKind kind);
