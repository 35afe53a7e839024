// Thin stand-ins for the result review and the output views, which the pipeline
// fills: the parsed-input grid, the result grid grouped by label, the output filter
// by base score and the plain output view. The review's score overrides, converters
// and preview replace them.

#include "MainFormUnit.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "Kvutils_commandparse.h"
#include "ResultLines.h"

// Fills the parsed-input grid with one row per content line: index, label, search text and the
// other field. It keeps the text in ParsedInputText. It returns true only when at least one row
// was made and every row has both a label and a search text, so empty text or a single row without
// a label gives false.
bool TMainForm::FillParsedInputGrid(const QString& text)
{
    ParsedInputText = text;
    NextGrid_ParsedInput->clear();
    int complete = 0;
    int incomplete = 0;
    std::string rest = text.toStdString();
    std::string line;
    while (TakeResultLine(rest, line)) {
        if (!IsContentLine(line))
            continue;
        const ResultFields fields = ParseResultLine(line);
        auto* row = new QTreeWidgetItem(NextGrid_ParsedInput);
        // The row is already in the grid when it is counted, so the count minus one is its own
        // position: the first row shows 0, the second 1.
        row->setText(0, QString::number(NextGrid_ParsedInput->topLevelItemCount() - 1));
        row->setText(1, QString::fromStdString(fields.label));
        row->setText(2, QString::fromStdString(fields.search));
        row->setText(3, QString::fromStdString(fields.other));
        (fields.label.empty() || fields.search.empty() ? incomplete : complete) += 1;
    }
    return complete > 0 && incomplete == 0;
}

// Rebuilds the result grid from text, grouping rows under label headers. Only a run of consecutive
// lines with the same label shares a header. Labels A, A, B, A therefore give three groups, A, B
// and A again, with two, one and one rows.
void TMainForm::FillResultGrid(const QString& text)
{
    ResultsText = text;
    NextGrid_Results->clear();
    std::string rest = text.toStdString();
    std::string line;
    QTreeWidgetItem* group = nullptr;
    while (TakeResultLine(rest, line)) {
        if (!IsContentLine(line))
            continue;
        const ResultFields fields = ParseResultLine(line);
        const QString label = QString::fromStdString(fields.label);
        if (group == nullptr || group->text(2) != label) {
            group = new QTreeWidgetItem(NextGrid_Results);
            group->setText(2, label);
        }
        auto* row = new QTreeWidgetItem(group);
        row->setText(2, QString::fromStdString(fields.linktitle));
        row->setText(4, QString::number(ResultScore(fields)));
        row->setText(5, QString::fromStdString(fields.url));
    }
    // The grid now matches ResultsText.
    ResultsStale = false;
}

// Builds the output from the stored ResultsText. Non-empty lines that are not content lines stay
// as they are. Content lines stay only when their score reaches minimumScore: with 5, scores 5 and
// 7 stay and 4 is dropped. The kept lines are joined with CRLF.
QString TMainForm::FilterResultsForOutput(int minimumScore)
{
    QStringList kept;
    std::string rest = ResultsText.toStdString();
    std::string line;
    while (TakeResultLine(rest, line))
        if (!line.empty() && (!IsContentLine(line) || ResultScore(ParseResultLine(line)) >= minimumScore))
            kept << QString::fromStdString(line);
    return kept.join(QStringLiteral("\r\n"));
}

void TMainForm::ClearResults()
{
    FillResultGrid(QString());
    bool success = true;
    // ShowOutput never reads or writes success, so its value here has no effect.
    ShowOutput(QString(), QString(), success);
}

int TMainForm::ScoreThreshold() const
{
    return StrToIntDefault(acEditScoreThreshold->text().toStdString(), 0);
}

void TMainForm::ShowOutput(const QString& output, const QString& format, bool& /*success*/)
{
    PageControlOutput->setTabText(PageControlOutput->indexOf(TabSheet_OutputPlaintext),
                                  QStringLiteral("Source (") + format + QStringLiteral(")"));
    AdvMemoOutputPlaintext->setPlainText(output);
    // The HTML source view gets the output only when the format is exactly "HTML", behind a
    // one-line marker; any other format empties that view.
    AdvMemo_OutputHtmlSource->setPlainText(
        format == QLatin1String("HTML") ? QStringLiteral("<!--Original code was in format: HTML-->\n") + output
                                        : QString());
}
