#pragma once

// The user's trash as desktop file managers keep it ($XDG_DATA_HOME/Trash with
// files/ and info/*.trashinfo), so a file sent there can be restored from them.

#include <string>

// Moves one file into the trash; true when it is there and gone from its place.
bool MoveFileToTrash(const std::string& path);
