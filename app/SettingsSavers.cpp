/*
 * Holds the tables of what the settings keep for the main, progress and options windows. Each
 * entry is a control property with the kind that decides how it is read and written, and each
 * window also has a placement kind. The file maps saved column-width keys to grid columns. It also
 * writes and parses a window placement as comma-separated integers, whose last four are the left,
 * top, right and bottom edges.
 */
#include "SettingsSavers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

using K = TSavedKind;

// Keys name an object and one of its properties joined by a dot; the User entries carry a bare
// name.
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
// The progress window keeps no properties, only its SizeOnly placement.
const TPropSaver ProgressFormSaver{"ProgressForm.rsPropSaver", {}, TPlacementKind::SizeOnly};
const TPropSaver OptionsFormSaver{"OptionsForm.rsPropSaver", OptionsFormEntries, TPlacementKind::PositionSizeState};

std::optional<TSavedColumn> SavedGridColumn(const std::string& key)
{
    for (const TSavedColumn& column : SavedGridColumns) {
        // A key matches when it is a column's name followed by ".Width", so
        // "NxTextColumn_ResultScore.Width" gives column 4 of the Results grid; other keys give
        // nothing.
        if (key == std::string(column.name) + ".Width")
            return column;
    }
    return std::nullopt;
}

TFormPlacement MakeFormPlacement(TShowState state, int left, int top, int width, int height)
{
    // Minimised is written as 2, maximised as 3 and any other state as 1; ShowStateOf reads these
    // back.
    const int showCommand = state == TShowState::Minimised ? 2 : state == TShowState::Maximised ? 3 : 1;
    // Right and bottom are kept as edges, so a left of 10 with a width of 300 stores 310.
    return TFormPlacement{{0, showCommand, -1, -1, -1, -1, left, top, left + width, top + height}};
}

int TFormPlacement::Span(int from, int to)
{
    // Works in 64 bits so that edges far apart cannot overflow, then clamps: edges 100 and 40 give
    // 0, and a span above the int range gives the int maximum.
    const int64_t span = int64_t{to} - from;
    return static_cast<int>(std::clamp<int64_t>(span, 0, std::numeric_limits<int>::max()));
}

TPlacementSize PlacementSizeWithin(const TFormPlacement& placement, int mostWidth, int mostHeight)
{
    // Each size is cut to the largest one allowed, and a negative limit counts as 0: a width of
    // 800 within 640 gives 640.
    return {std::min(placement.Width(), std::max(mostWidth, 0)), std::min(placement.Height(), std::max(mostHeight, 0))};
}

std::string FormPlacementText(const TFormPlacement& placement)
{
    std::string text;
    for (const int value : placement.values) {
        if (!text.empty())
            text += ',';
        text += std::to_string(value);
    }
    return text;
}

std::optional<TFormPlacement> ParseFormPlacement(const std::string& text)
{
    TFormPlacement placement;
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    // Needs exactly as many integers as the placement holds, each after the first preceded by one
    // comma. from_chars takes no spaces and no plus sign, and it fails on a number outside the int
    // range. Any of these, or text left over at the end, gives nothing.
    for (std::size_t i = 0; i < placement.values.size(); ++i) {
        if (i > 0) {
            if (position == end || *position != ',')
                return std::nullopt;
            ++position;
        }
        const auto [next, error] = std::from_chars(position, end, placement.values[i]);
        if (error != std::errc())
            return std::nullopt;
        position = next;
    }
    if (position != end)
        return std::nullopt;
    return placement;
}

TShowState ShowStateOf(int showCommand)
{
    // 6 and 7 are also read as minimised, and every number not listed, unknown ones included, is
    // Normal.
    if (showCommand == 2 || showCommand == 6 || showCommand == 7)
        return TShowState::Minimised;
    if (showCommand == 3)
        return TShowState::Maximised;
    return TShowState::Normal;
}
