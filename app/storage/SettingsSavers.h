#pragma once

// What each window keeps in the settings file: one list of properties per window, in
// the order loading applies them, each written as one key of the window's section,
// and the window's placement as the key "FormPlacement". Needs no window.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "KvWholeNumbers.h"

enum class TSavedKind {
    Integer,      // a spin or list choice: its number
    Text,         // an edit box: its text
    Check,        // a check box: the text "True" or "False"
    Page,         // a page control: the object name of its active page
    Lines,        // the recent files: each line followed by CR LF, as one text
    ColumnWidth,  // a grid column (SavedGridColumns): its width
    User,         // a value the main window supplies and receives itself
};

struct TSavedProperty {
    const char* key;  // component + "." + property, or the user property's name
    TSavedKind kind;
};

enum class TPlacementKind { PositionSizeState, SizeOnly };

struct TPropSaver {
    const char* section;
    std::span<const TSavedProperty> entries;
    TPlacementKind placement;
};

// In the order they are collected and applied: main window, progress dialog,
// options dialog.
extern const TPropSaver MainFormSaver;
extern const TPropSaver ProgressFormSaver;
extern const TPropSaver OptionsFormSaver;

inline constexpr const char* FormPlacementKey = "FormPlacement";
// The options dialog's entry that asks for a first use at the next start.
inline constexpr const char* FirstUseOptionKey = "CheckBox_FirstUse.Checked";

// The saved grid columns and where they are.
enum class TSavedGrid { ParsedInput, Results };
struct TSavedColumn {
    const char* name;
    TSavedGrid grid;
    int column;
};
// The Label column of the result grid and the Display Label column of the parsed grid.
inline constexpr int ResultLabelColumn = 2;
inline constexpr int ParsedLabelColumn = 1;
// The column of a ColumnWidth key ("NxTextColumn_ResultScore.Width"), if it is one.
std::optional<TSavedColumn> SavedGridColumn(const std::string& key);

// A window's placement: flags, show command, minimised x and y, maximised x and y,
// and the normal rectangle's left, top, right and bottom. Kept in 64 bits, so that a
// rectangle edited beyond the integer range keeps its size: its corners held to the
// range would make it one of no size.
struct TFormPlacement {
    std::array<int64_t, 10> values{};
    int ShowCommand() const { return SaturatedTo<int>(values[1]); }
    int Left() const { return SaturatedTo<int>(values[6]); }
    int Top() const { return SaturatedTo<int>(values[7]); }
    int Width() const { return Span(values[6], values[8]); }
    int Height() const { return Span(values[7], values[9]); }

private:
    // right - left (bottom - top) taken without overflow, never below 0 and at most
    // the largest int.
    static int Span(int64_t from, int64_t to);
};

// A rectangle of the desktop: a window's normal place or a screen's available area.
struct TPlacementRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TPlacementRect&) const = default;
};

// The size below which a window does not go, whatever its placement asks for.
struct TPlacementSize {
    int width = 0;
    int height = 0;
};

// Where the placement puts a window on these screens (their available areas):
// - each side at least the window's smallest (a placement without width or height,
//   edited so, is judged by the size the window will have, as any other) and at most
//   that of all screens together, so that a settings file cannot ask for a window
//   larger than the screens, which would be painted for ever;
// - when no screen holds enough of its top edge to grab it by the title (the screens
//   changed since, or the file was edited), moved onto the screen that holds most
//   of it, or the nearest one, as far as it takes to lie within that screen.
// A window that can be reached stays where it was put. No screens: no change.
TPlacementRect PlacementOnScreens(const TFormPlacement& placement, std::span<const TPlacementRect> screens,
                                  TPlacementSize smallest = {});
enum class TShowState { Normal, Minimised, Maximised };

TFormPlacement MakeFormPlacement(TShowState state, int left, int top, int width, int height);
// "0,1,-1,-1,-1,-1,10,20,110,220"
std::string FormPlacementText(const TFormPlacement& placement);
// Exactly ten integers separated by commas, or nothing. One beyond 64 bits is held
// to that range.
std::optional<TFormPlacement> ParseFormPlacement(const std::string& text);
// Show commands 2, 6 and 7 minimise, 3 maximises, every other one is normal.
TShowState ShowStateOf(int showCommand);
