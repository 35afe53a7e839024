/*
 * Holds the tables of which window properties are saved under which keys and which grid column
 * each saved width belongs to, and turns a window's placement to and from its comma-separated
 * text. PlacementOnScreens takes a parsed TFormPlacement, raises its size to the smallest allowed,
 * caps it at the bounding box of all screens, and keeps it where it is when some screen lets its
 * top edge be grabbed; otherwise it moves it within the screen that shares the most area with it,
 * or the nearest one. The helpers work on half-open spans in 64 bits, so sums of int edges and
 * sizes cannot overflow.
 */
#include "SettingsSavers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "KvWholeNumbers.h"

namespace {

using K = TSavedKind;

// Each ColumnWidth key here is a SavedGridColumns name followed by ".Width", which is how
// SavedGridColumn finds its grid and column.
constexpr TSavedProperty MainFormEntries[] = {
    {"MRUFiles.pFFiles", K::Lines},
    {"NxTextColumn_ResultScore.Width", K::ColumnWidth},
    {"NxTextColumn_ResultOther.Width", K::ColumnWidth},
    {"NxTextColumn_ParsedOther.Width", K::ColumnWidth},
    {"NxTextColumn_ParsedInputSearch.Width", K::ColumnWidth},
    {"NxTextColumn_ParsedInputLabel.Width", K::ColumnWidth},
    {"NxNumberColumn_ResultIndex.Width", K::ColumnWidth},
    {"NxNumberColumn_ParsedIndex.Width", K::ColumnWidth},
    {"NxHtmlColumn_ResultExcerpt.Width", K::ColumnWidth},
    {"NxTreeColumn_ResultGroup.Width", K::ColumnWidth},
    {"KludgeFixResultLabelWidth", K::User},
    {"KludgeFixParsedLabelWidth", K::User},
    {"Script_Preprocess", K::User},
    {"Script_Search", K::User},
    {"Script_Postprocess", K::User},
    {"Script_Output", K::User},
    {"acEditScoreThreshold.Text", K::Text},
    {"MainPageControl.ActivePage", K::Page},
};

constexpr TSavedProperty OptionsFormEntries[] = {
    {"CheckBox_ShowColumn_Excerpt.Checked", K::Check},
    {"CheckBox_ShowColumn_OtherFields.Checked", K::Check},
    {"CheckBox_ShowColumn_Score.Checked", K::Check},
    {"CheckBox_ShowColumn_Index.Checked", K::Check},
    {"ComboBox_AfterOutput.ItemIndex", K::Integer},
    {"acNumberEdit_WebGrab_CacheAge.Value", K::Integer},
    {"CheckBox_ShowColumnParsed_Index.Checked", K::Check},
    {"CheckBox_ShowColumnParsed_Other.Checked", K::Check},
    {"acEditPythonExePath.Text", K::Text},
    {"ComboBoxAfterScriptDoneProgress.ItemIndex", K::Integer},
    {"CheckBoxShowTestButton.Checked", K::Check},
    {FirstUseOptionKey, K::Check},
    {"CheckBoxWordwrapOutputHtml.Checked", K::Check},
    {"CheckBoxWordwrapOutputSource.Checked", K::Check},
    {"ComboBoxWhichPythonMode.ItemIndex", K::Integer},
    {"CheckBoxShowMainTabHelpPanels.Checked", K::Check},
    {"OptionTreePageControl.ActivePage", K::Page},
    {"CheckBoxDontCompareDuplicateLabels.Checked", K::Check},
    {"CheckBoxCheckUpdatesStartup.Checked", K::Check},
};

// Columns as the parsed-input and result grids number them.
constexpr TSavedColumn SavedGridColumns[] = {
    {"NxNumberColumn_ParsedIndex", TSavedGrid::ParsedInput, 0},
    {"NxTextColumn_ParsedInputLabel", TSavedGrid::ParsedInput, ParsedLabelColumn},
    {"NxTextColumn_ParsedInputSearch", TSavedGrid::ParsedInput, 2},
    {"NxTextColumn_ParsedOther", TSavedGrid::ParsedInput, 3},
    {"NxNumberColumn_ResultIndex", TSavedGrid::Results, 0},
    {"NxTreeColumn_ResultGroup", TSavedGrid::Results, ResultLabelColumn},
    {"NxTextColumn_ResultScore", TSavedGrid::Results, 4},
    {"NxHtmlColumn_ResultExcerpt", TSavedGrid::Results, 6},
    {"NxTextColumn_ResultOther", TSavedGrid::Results, 7},
};

} // namespace

const TPropSaver MainFormSaver{"MainForm.rsPropSaver", MainFormEntries, TPlacementKind::PositionSizeState};
const TPropSaver ProgressFormSaver{"ProgressForm.rsPropSaver", {}, TPlacementKind::SizeOnly};
const TPropSaver OptionsFormSaver{"OptionsForm.rsPropSaver", OptionsFormEntries, TPlacementKind::PositionSizeState};

// Compares the key with each name followed by ".Width": "NxTextColumn_ResultScore.Width" gives the
// Results grid, column 4, and a key of any other kind gives nothing.
std::optional<TSavedColumn> SavedGridColumn(const std::string& key)
{
    for (const TSavedColumn& column : SavedGridColumns) {
        if (key == std::string(column.name) + ".Width")
            return column;
    }
    return std::nullopt;
}

TFormPlacement MakeFormPlacement(TShowState state, int left, int top, int width, int height)
{
    // These are the commands that ShowStateOf reads back: Minimised gives 2, Maximised 3 and
    // Normal 1, so the state survives a round trip.
    const int showCommand = state == TShowState::Minimised ? 2 : state == TShowState::Maximised ? 3 : 1;
    // The right and bottom edges are summed in 64 bits, so left 2147483600 with width 100 gives
    // right 2147483700 instead of wrapping, and Width() gives the 100 back. The flags are 0 and
    // the minimised and maximised positions are -1.
    return TFormPlacement{{0, showCommand, -1, -1, -1, -1, left, top, int64_t{left} + width, int64_t{top} + height}};
}

int TFormPlacement::Span(int64_t from, int64_t to)
{
    if (to <= from)
        return 0;
    // The difference of two 64-bit values fits in 64 unsigned bits.
    const uint64_t span = static_cast<uint64_t>(to) - static_cast<uint64_t>(from);
    // A span beyond the int range, such as from -2^62 to 2^62, is held to INT_MAX;
    // PlacementOnScreens then caps it at the screens' size.
    return static_cast<int>(std::min<uint64_t>(span, std::numeric_limits<int>::max()));
}

namespace {

// How much of a window's top edge must lie on a screen for the user to grab it.
constexpr int64_t GripLength = 64;

struct TSpan {
    int64_t from = 0;
    int64_t to = 0;  // one past the end
    int64_t Length() const { return std::max<int64_t>(to - from, 0); }
};

// When the spans do not meet, to falls below from, and Length gives 0: [0,100) and [150,200) give
// [150,100).
TSpan Overlap(TSpan a, TSpan b)
{
    return {std::max(a.from, b.from), std::min(a.to, b.to)};
}

TSpan Across(const TPlacementRect& rect)
{
    return {rect.left, int64_t{rect.left} + rect.width};
}

TSpan Down(const TPlacementRect& rect)
{
    return {rect.top, int64_t{rect.top} + rect.height};
}

// Reads front(), so it needs at least one screen. Example: (0,0,1920,1080) and
// (1920,-200,1280,1024) give (0,-200,3200,1280).
TPlacementRect Bounds(std::span<const TPlacementRect> screens)
{
    TSpan across = Across(screens.front());
    TSpan down = Down(screens.front());
    for (const TPlacementRect& screen : screens) {
        across = {std::min(across.from, Across(screen).from), std::max(across.to, Across(screen).to)};
        down = {std::min(down.from, Down(screen).from), std::max(down.to, Down(screen).to)};
    }
    const auto side = [](const TSpan& span) {
        return static_cast<int>(std::min<int64_t>(span.Length(), std::numeric_limits<int>::max()));
    };
    return {static_cast<int>(across.from), static_cast<int>(down.from), side(across), side(down)};
}

// The top edge lies on the screen, with a piece long enough to take hold of.
bool CanBeGrabbedOn(const TPlacementRect& window, const TPlacementRect& screen)
{
    // The range is half-open: a window whose top is exactly the screen's top plus its height is
    // below the screen, not on it.
    const bool edgeOnScreen = window.top >= screen.top && window.top < Down(screen).to;
    // A window without width still has a title to take hold of: one pixel of it at least.
    const int64_t grip = std::min<int64_t>(GripLength, std::max(window.width, 1));
    // Example: a window 500 wide on a screen spanning 0 to 1920, left at 1880, overlaps by 40,
    // which is less than 64, so it cannot be grabbed; at left 1850 the overlap of 70 is enough.
    return edgeOnScreen && Overlap(Across(window), Across(screen)).Length() >= grip;
}

// The caller caps the window's sides at INT_MAX first, so each overlap is at most that and the
// product fits in 64 bits.
int64_t SharedArea(const TPlacementRect& a, const TPlacementRect& b)
{
    return Overlap(Across(a), Across(b)).Length() * Overlap(Down(a), Down(b)).Length();
}

int64_t Gap(TSpan a, TSpan b)
{
    return std::max<int64_t>({a.from - b.to, b.from - a.to, 0});
}

// The screen that holds most of the window; when none holds any, the nearest one.
const TPlacementRect& HomeScreen(const TPlacementRect& window, std::span<const TPlacementRect> screens)
{
    const auto distance = [&window](const TPlacementRect& screen) {
        const int64_t across = Gap(Across(window), Across(screen));
        const int64_t down = Gap(Down(window), Down(screen));
        // Pairs compare the area first, negated so that the most shared area is smallest; only
        // among screens that share nothing does the sum of the two gaps decide. On a tie,
        // min_element keeps the earlier screen.
        return std::make_pair(-SharedArea(window, screen), across + down);
    };
    return *std::min_element(screens.begin(), screens.end(),
                             [&distance](const auto& a, const auto& b) { return distance(a) < distance(b); });
}

// Moved no further than it takes to lie within the screen; a window wider or taller
// than the screen starts at its left or top.
int64_t MovedWithin(int64_t from, int64_t length, TSpan screen)
{
    // Clamps from to the range from screen.from to screen.to - length, with the lower bound
    // winning. On [0,1920) with length 500, 1800 becomes 1420 and -300 becomes 0.
    return std::max(screen.from, std::min(from, screen.to - length));
}

} // namespace

TPlacementRect PlacementOnScreens(const TFormPlacement& placement, std::span<const TPlacementRect> screens,
                                  TPlacementSize smallest)
{
    // The floor comes first and the cap after, so a smallest size larger than all the screens
    // still ends up capped.
    const int width = std::max(placement.Width(), smallest.width);
    const int height = std::max(placement.Height(), smallest.height);
    if (screens.empty())
        return {placement.Left(), placement.Top(), width, height};
    const TPlacementRect all = Bounds(screens);
    TPlacementRect window{placement.Left(), placement.Top(), std::min(width, all.width), std::min(height, all.height)};
    const auto reachable = [&window](const TPlacementRect& screen) { return CanBeGrabbedOn(window, screen); };
    // Reachability is judged with the capped size but the unmoved place, so a window that can be
    // grabbed on any one screen keeps its position.
    if (std::any_of(screens.begin(), screens.end(), reachable))
        return window;
    // The window is kept within one screen rather than the bounding box, which can take in area
    // that no screen covers.
    const TPlacementRect& home = HomeScreen(window, screens);
    window.left = static_cast<int>(MovedWithin(window.left, window.width, Across(home)));
    window.top = static_cast<int>(MovedWithin(window.top, window.height, Down(home)));
    return window;
}

std::string FormPlacementText(const TFormPlacement& placement)
{
    std::string text;
    for (const int64_t value : placement.values) {
        if (!text.empty())
            text += ',';
        text += std::to_string(value);
    }
    return text;
}

std::optional<TFormPlacement> ParseFormPlacement(const std::string& text)
{
    TFormPlacement placement;
    std::string_view rest = text;
    // Every field but the last must be followed by a comma, and the last must not be, so exactly
    // nine commas are needed: "1,2" and eleven fields both give nothing.
    for (std::size_t i = 0; i < placement.values.size(); ++i) {
        const bool last = i + 1 == placement.values.size();
        const std::size_t comma = rest.find(',');
        if (last != (comma == std::string_view::npos))
            return std::nullopt;
        // A place beyond the range keeps its direction; the screens then decide
        // where the window goes.
        const std::optional<int64_t> value = ReadSaturatedDecimal<int64_t>(rest.substr(0, comma));
        if (!value)
            return std::nullopt;
        placement.values[i] = *value;
        rest = last ? std::string_view() : rest.substr(comma + 1);
    }
    return placement;
}

TShowState ShowStateOf(int showCommand)
{
    // Any other value, including 0 and negative ones from an edited file, counts as Normal.
    if (showCommand == 2 || showCommand == 6 || showCommand == 7)
        return TShowState::Minimised;
    if (showCommand == 3)
        return TShowState::Maximised;
    return TShowState::Normal;
}
