// The result review in the main window: the two grids show what the rules of
// ResultReview compute, and a check box the user changes becomes an override rule.

#include "Main_grids.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>

#include "AdvMemo.h"
#include "ClickSound.h"
#include "DesktopOpener.h"
#include "FormControls.h"
#include "LinkColumnFit.h"
#include "Kvutils_commandparse.h"
#include "MainFormUnit.h"
#include "PreviewNavigation.h"

namespace {

// Converts through QString::toStdString, so every text handed to the review code below is UTF-8.
std::string Std(const QString& text)
{
    return text.toStdString();
}

// The grid row number is kept in the item's user data on the index column, not taken from the
// item's place in the tree. A missing item gives -1, which every caller's range check turns away.
int RowOf(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(ResultColumnIndex, Qt::UserRole).toInt() : -1;
}

// Holds a flag for the length of a scope.
class TFlagHold
{
public:
    // Keeps the flag's earlier value and puts it back on scope exit, rather than clearing it. A
    // nested fill therefore leaves the flag set until the outermost fill ends.
    explicit TFlagHold(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~TFlagHold() { m_flag = m_was; }
    TFlagHold(const TFlagHold&) = delete;
    TFlagHold& operator=(const TFlagHold&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

// The column fitter must exist before the first fill, because RefillResultGrid calls it on every
// rebuild. OpenResultAddress is only a default and can be replaced; the double-click handler
// checks it before use.
void TMainForm::SetUpReviewGrids()
{
    SetUpParsedInputGrid(NextGrid_ParsedInput);
    SetUpResultGrid(NextGrid_Results);
    m_linkColumnFitter = new TLinkColumnFitter(NextGrid_Results, ResultColumnUrl);
    acWavPlayerClick = Named(new TClickSound(this), "acWavPlayerClick");
    OpenResultAddress = [](const QString& address) { OpenOnDesktop(address); };
}

void TMainForm::ConnectReviewHandlers()
{
    connect(NextGrid_Results, &QTreeWidget::itemChanged, this, &TMainForm::ResultGridItemChanged);
    // Clicks reach the cell handlers as a row number through RowOf. A click on no item gives row
    // -1, which those handlers ignore.
    connect(NextGrid_Results, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int column) { NextGrid_ResultsCellClick(column, RowOf(item)); });
    connect(NextGrid_Results, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) { NextGrid_ResultsCellDblClick(column, RowOf(item)); });
    connect(MainPageControl, &QTabWidget::currentChanged, this, [this] {
        // Only the result tab is followed, so other pages never trigger a refill.
        if (MainPageControl->currentWidget() == TabSheetResultGrid)
            TabSheetResultGridShow();
    });
    connect(AdvMemo_ScoreOverides, &QPlainTextEdit::textChanged, this, &TMainForm::AdvMemo_ScoreOveridesChange);
    connect(acEditScoreThreshold, &QLineEdit::textChanged, this, &TMainForm::acEditScoreThresholdChange);
}

// ---- Filling the grids ----

bool TMainForm::FillParsedInputGrid(const QString& text)
{
    // The text is kept as given. The return value tells whether the parse read all of it, while
    // the grid shows whatever rows were found.
    ParsedInputText = text;
    const TParsedInputRows parsed = ParsedInputRows(Std(text));
    SetParsedInputGridRows(NextGrid_ParsedInput, parsed.rows);
    return parsed.complete;
}

void TMainForm::FillResultGrid(const QString& text)
{
    FillResultGridUtf8(Std(text));
}

void TMainForm::FillResultGridUtf8(std::string text)
{
    // A run's results are large: they are kept once, never as a second, UTF-16 copy.
    ResultReview.SetResults(std::move(text));
    // The text behind the grid changed, so the rows on screen no longer belong to it. Clearing
    // this forces RefillResultGrid to rebuild the rows instead of only re-scoring them.
    m_resultGridCurrent = false;
    RefillResultGrid();
}

QString TMainForm::ResultsText() const
{
    return QString::fromStdString(ResultReview.Results());
}

void TMainForm::RefillResultGrid()
{
    // While the fill sets check boxes, ResultGridItemChanged sees this flag and writes no override
    // rule for them.
    const TFlagHold filling(m_fillingResultGrid);
    ResultsStale = false;
    // The rules are read again from the pane on each refill, so the grid always scores by the text
    // now shown.
    ResultReview.SetOverrides(Std(ScoreOverrideText()));
    if (m_resultGridCurrent) {
        const std::vector<TResultGridRow> scores = ResultReview.GridScores(ScoreThreshold());
        // The old rows are reused only when the new scores have the same count. For example, 40
        // rows and 40 scores are updated in place, while 40 rows and 38 scores lead to a full
        // rebuild.
        if (scores.size() == m_resultRows.size()) {
            UpdateResultGridScores(m_resultRows, scores);
            return;
        }
    }
    // Updates stay off during the rebuild, so the grid repaints once instead of once per row.
    NextGrid_Results->setUpdatesEnabled(false);
    m_resultRows = SetResultGridRows(NextGrid_Results, ResultReview.GridRows(ScoreThreshold()));
    m_linkColumnFitter->FitAfterFill();
    NextGrid_Results->setUpdatesEnabled(true);
    m_resultGridCurrent = true;
    // A selection past the new rows goes back to 0. For example, row 12 selected with 5 rows left
    // becomes row 0.
    if (SelectedResultRow >= static_cast<int>(m_resultRows.size()))
        SelectedResultRow = 0;
}

void TMainForm::RefreshResultGrid()
{
    ResultsStale = true;
    RefillResultGrid();
}

void TMainForm::ClearResults()
{
    // An empty text empties both the grid and the output.
    FillResultGrid(QString());
    bool success = true;
    ShowOutput(QString(), QString(), success);
}

// ---- Scores and override rules ----

int TMainForm::ScoreThreshold() const
{
    // Text that is not a number counts as a threshold of 0.
    return StrToIntDefault(Std(acEditScoreThreshold->text()), 0);
}

QString TMainForm::ScoreOverrideText() const
{
    return AdvMemo_ScoreOverides->SourceText();
}

void TMainForm::SetScoreOverrideText(const QString& text)
{
    QString lines = text;
    // CRLF is turned into LF before the text reaches the pane, so no CR is left in any line.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    AdvMemo_ScoreOverides->setPlainText(lines);
    ResultsStale = true;
}

int TMainForm::MatchScoreLines(const QString& lines, const QString& label, const QString& linkTitle,
                               const QString& address, int baseScore, bool add, bool both) const
{
    return ::MatchScoreLines(Std(lines), Std(label), Std(linkTitle), Std(address), baseScore, add, both);
}

bool TMainForm::MatchField(const QString& lineValue, const QString& resultValue, bool exact)
{
    return ::MatchField(Std(lineValue), Std(resultValue), exact);
}

int TMainForm::ApplyScoreOverrides(const QString& /*label*/, const QString& linkTitle, const QString& address,
                                   int baseScore)
{
    // The rules are set again from the pane first, so the adjustment uses its current text. The
    // label plays no part in it.
    ResultReview.SetOverrides(Std(ScoreOverrideText()));
    return ResultReview.Adjusted(Std(linkTitle), Std(address), baseScore);
}

int TMainForm::BaseResultScore(const QString& /*label*/, const QString& linkTitle, const QString& address,
                               int defaultScore)
{
    return ResultReview.BaseScore(Std(linkTitle), Std(address), defaultScore);
}

void TMainForm::ReplaceScoreOverride(const QString& label, const QString& linkTitle, const QString& address,
                                     const QString& newLine)
{
    SetScoreOverrideText(QString::fromStdString(
        ::ReplaceScoreOverride(Std(ScoreOverrideText()), Std(label), Std(linkTitle), Std(address), Std(newLine))));
}

int TMainForm::ToggleResultScore(const QString& label, const QString& linkTitle, const QString& address,
                                 int direction)
{
    // The review code must hold the current rules before the toggle, since the outcome is worked
    // out from them.
    ResultReview.SetOverrides(Std(ScoreOverrideText()));
    const TToggleOutcome outcome =
        ResultReview.Toggle(Std(label), Std(linkTitle), Std(address), direction, ScoreThreshold());
    // The pane is rewritten only when the rules changed. An unchanged toggle therefore causes no
    // text change and no refill through the pane's handler.
    if (outcome.rewritten)
        SetScoreOverrideText(QString::fromStdString(outcome.overrides));
    return outcome.score;
}

int TMainForm::CheckResult(const QString& label, const QString& linkTitle, const QString& address)
{
    // Direction +1 checks the result; UncheckResult passes -1.
    return ToggleResultScore(label, linkTitle, address, +1);
}

int TMainForm::UncheckResult(const QString& label, const QString& linkTitle, const QString& address)
{
    return ToggleResultScore(label, linkTitle, address, -1);
}

QString TMainForm::FilterResultsForOutput(int minimum)
{
    return QString::fromStdString(FilterResultsForOutputUtf8(minimum));
}

std::string TMainForm::FilterResultsForOutputUtf8(int minimum)
{
    // The output is filtered by the rules as they stand in the pane now, not as they stood at the
    // last refill.
    ResultReview.SetOverrides(Std(ScoreOverrideText()));
    return ResultReview.FilterForOutput(minimum);
}

// ---- Handlers ----

void TMainForm::ResultGridItemChanged(QTreeWidgetItem* item, int column)
{
    // Other columns are ignored, and so are boxes set by the grid's own fill.
    if (column != ResultColumnEnable || m_fillingResultGrid)
        return;
    // The row whose box changed, which a keyboard toggle need not have selected.
    SelectedResultRow = RowOf(item);
    NxCheckBoxColumn_ResultEnableChange(SelectedResultRow);
}

void TMainForm::NextGrid_ResultsCellClick(int /*column*/, int row)
{
    // This turns away a click's -1 and any row number left over from before a rebuild.
    if (row < 0 || row >= static_cast<int>(m_resultRows.size()))
        return;
    SelectedResultRow = row;
    const QTreeWidgetItem* item = m_resultRows[static_cast<std::size_t>(row)];
    const QString address = item->text(ResultColumnUrl);
    const QString title = item->text(ResultColumnGroup);
    // For example, with no address and title "News" this shows "Group: News". With an address it
    // shows "Result: " followed by the address and the title in brackets.
    SetStatus(address.isEmpty() ? QStringLiteral("Group: ") + title
                                : QStringLiteral("Result: ") + address + QStringLiteral(" (") + title + QLatin1Char(')'));
}

void TMainForm::NxCheckBoxColumn_ResultEnableChange(int row)
{
    if (row < 0 || row >= static_cast<int>(m_resultRows.size()))
        return;
    QTreeWidgetItem* item = m_resultRows[static_cast<std::size_t>(row)];
    // A group's box is read-only: no rule can select a group.
    if (item->childCount() > 0)
        return;
    const bool checked = item->checkState(ResultColumnEnable) == Qt::Checked;
    const QString title = item->text(ResultColumnGroup);
    const QString address = item->text(ResultColumnUrl);
    // No label is passed, so the rule is made from the title and the address only.
    if (checked)
        CheckResult(QString(), title, address);
    else
        UncheckResult(QString(), title, address);
    // A url rule matches every address that contains its own: the rule just written
    // may move other rows too, and each row shows what the output will take.
    RefillResultGrid();
}

void TMainForm::NextGrid_ResultsCellDblClick(int column, int row)
{
    // A double-click on the box column only toggles the box; it never opens the address.
    if (column == ResultColumnEnable || row < 0 || row >= static_cast<int>(m_resultRows.size()))
        return;
    const QTreeWidgetItem* item = m_resultRows[static_cast<std::size_t>(row)];
    const QString address = item->text(ResultColumnUrl);
    const QString title = item->text(ResultColumnGroup);
    // Addresses come from search results: only web and mail addresses leave the program.
    if (address.isEmpty() || !MayOpenOutside(QUrl(address)))
        return;
    acWavPlayerClick->Play();
    SetStatus(QStringLiteral("Opening url: ") + address + QStringLiteral(" (") + title + QLatin1Char(')'));
    // With no opener set, the status still says "Opening url" but nothing is opened.
    if (OpenResultAddress)
        OpenResultAddress(address);
}

void TMainForm::NxHyperlinkColumn_ResultUrlClick()
{
    // The double-click opens results.
}

void TMainForm::TabSheetResultGridShow()
{
    // A tab switch with nothing stale costs no refill.
    if (ResultsStale)
        RefillResultGrid();
}

void TMainForm::AdvMemo_ScoreOveridesChange()
{
    ResultsStale = true;
    // Changed rules make the project count as edited, as a threshold change does below.
    MarkModified();
    // Every row shows at once the score the changed rules give it: a re-score of the
    // rows shown, which takes milliseconds for ten thousand results.
    RefillResultGrid();
}

void TMainForm::acEditScoreThresholdChange()
{
    // RefreshResultGrid marks the results stale and refills them, so the new threshold takes
    // effect at once.
    RefreshResultGrid();
    MarkModified();
}
