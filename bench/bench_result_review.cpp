// The result review on a large run: 10,000 results in 1,000 groups (about 3 MB) with
// 200 override rules, and the same with twice as many results. Times the walk over
// the results text, the rule matching, the result grid's fill with its first paint,
// one threshold change, one uncheck and the output filter, each at both sizes, with
// the ratio of the two (a linear step stays near 2) and the peak memory.

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "BenchSupport.h"
#include "MainFormUnit.h"
#include "ResultLines.h"
#include "ResultReview.h"
#include "ReviewGrids.h"

namespace {

constexpr int kResultsPerGroup = 10;
constexpr int kRules = 200;
constexpr int kRounds = 5;

// A result as search scripts write them: some 300 bytes with an HTML excerpt.
std::string ResultsText(int results)
{
    std::string text;
    for (int i = 0; i < results; ++i) {
        const int group = i / kResultsPerGroup;
        text += "label=Item number " + std::to_string(group) + "|||search=item " + std::to_string(group) +
                "|||url=https://shop" + std::to_string(i % 97) + ".example.com/products/" + std::to_string(i) +
                "|||linktitle=Product page " + std::to_string(i) + " of the shop" +
                "|||score=" + std::to_string(i % 150) +
                "|||excerpthtml=<p>This is the <b>excerpt</b> of result " + std::to_string(i) +
                ", which tells a little about the product and why it matches the item.</p>"
                "|||source=bench\r\n";
    }
    return text;
}

std::string OverrideRules()
{
    std::string text = "# rules\r\n";
    // One rule in twenty matches a shop of the results; the others match nothing,
    // so most results are held against every rule.
    for (int i = 0; i < kRules; ++i) {
        const std::string shop = i % 20 == 0 ? "shop" + std::to_string(i % 97) + ".example.com"
                                             : "shop" + std::to_string(1000 + i) + ".example.org";
        text += "url=" + shop + "|||score=" + (i % 2 ? "+" : "-") + std::to_string(i) + "\r\n";
    }
    return text;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Timings {
    double walk, match, fill, threshold, uncheck, ruleEdit, filter;
    long peakKb;
};

Timings Measure(TMainForm& form, int results)
{
    const std::string text = ResultsText(results);
    const std::string rules = OverrideRules();
    const QString qtext = QString::fromStdString(text);
    Timings t{};

    t.walk = BestSeconds(kRounds, [&] {
        TResultLineWalk walk(text);
        std::string_view line;
        long count = 0;
        while (walk.Next(line))
            count += static_cast<long>(ParseResultLine(line).url.size());
        if (count == 0)
            std::puts("nothing walked");
    });
    t.match = BestSeconds(kRounds, [&] {
        TResultReview review;
        review.SetResults(text);
        review.SetOverrides(rules);
        if (review.GridRows(0).empty())
            std::puts("no rows");
    });

    form.SetScoreOverrideText(QString::fromStdString(rules));
    t.fill = BestSeconds(kRounds, [&] {
        form.FillResultGrid(qtext);
        form.NextGrid_Results->viewport()->repaint();
    });
    int threshold = 0;
    t.threshold = BestSeconds(kRounds, [&] {
        threshold = threshold == 0 ? 50 : 0;
        form.acEditScoreThreshold->setText(QString::number(threshold));
    });
    // Uncheck the middle result, check it back between rounds.
    QTreeWidgetItem* group = form.NextGrid_Results->topLevelItem(form.NextGrid_Results->topLevelItemCount() / 2);
    QTreeWidgetItem* result = group->child(0);
    form.acEditScoreThreshold->setText(QStringLiteral("-1000"));
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        result->setCheckState(ResultColumnEnable, Qt::Checked);
        best = std::min(best, BestSeconds(1, [&] { result->setCheckState(ResultColumnEnable, Qt::Unchecked); }));
    }
    t.uncheck = best;
    // A rule line typed at the top of the override pane, and taken out again.
    const QString typed = QStringLiteral("url=shop5.example.com|||score=-7\n");
    t.ruleEdit = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QTextCursor cursor(form.AdvMemo_ScoreOverides->document());
        t.ruleEdit = std::min(t.ruleEdit, BestSeconds(1, [&] { cursor.insertText(typed); }));
        cursor.setPosition(0);
        cursor.setPosition(static_cast<int>(typed.size()), QTextCursor::KeepAnchor);
        t.ruleEdit = std::min(t.ruleEdit, BestSeconds(1, [&] { cursor.removeSelectedText(); }));
    }
    t.filter = BestSeconds(kRounds, [&] {
        if (form.FilterResultsForOutput(0).isEmpty())
            std::puts("nothing filtered");
    });
    t.peakKb = PeakKilobytes();
    return t;
}

void Report(const char* step, double n, double twoN)
{
    std::printf("%-34s %9.2f ms %9.2f ms   x%.2f\n", step, n * 1000, twoN * 1000, twoN / n);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window holds the browser view; the benchmark loads no page in it, and
    // its sandbox refuses to start for root.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    TAppWindows windows;
    TMainForm& form = *windows.MainForm;
    form.MainPageControl->setCurrentWidget(form.TabSheetResultGrid);
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();

    const int n = 1000 * kResultsPerGroup;
    const Timings small = Measure(form, n);
    const Timings large = Measure(form, 2 * n);
    std::printf("Result review, %d rules: %d results (%.1f MB) and %d results\n", kRules, n,
                ResultsText(n).size() / 1e6, 2 * n);
    std::printf("%-34s %12s %12s   ratio\n", "step", "N", "2N");
    Report("walk over the results text", small.walk, large.walk);
    Report("rule matching (all scores)", small.match, large.match);
    Report("grid fill with first paint", small.fill, large.fill);
    Report("one threshold change", small.threshold, large.threshold);
    Report("one uncheck", small.uncheck, large.uncheck);
    Report("one rule edit", small.ruleEdit, large.ruleEdit);
    Report("output filter", small.filter, large.filter);
    std::printf("peak memory after N: %ld MB, after 2N: %ld MB\n", small.peakKb / 1024, large.peakKb / 1024);
    return 0;
}
