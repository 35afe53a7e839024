// The text views that show outside text, each given one line of 1 MB and of 2 MB
// without a break point (an inline image), one line of words as long (a minified
// page) and as much text in ordinary lines of some 70 characters:
//
//   bench_text_views [--rounds N] [--only NAME] [--ceiling SECONDS]
//
// The views: the output source and its HTML form, the update notice's what's-new
// text, the progress dialog's log, the operations-log view, and a paste into the
// input pane and into the score-override pane (the editors), with one key typed into
// the middle of the pasted text. Each is timed from the program's own call until the
// window has painted (the events the call left processed and the window grabbed),
// and again after a scroll to the view's end; the best of N rounds. The two review
// grids are given a run whose one item is the text, and timed from the switch to
// their page ("3. Parsed Input Lines", "7. Result Grid"); an item is one line, so
// they take no text of ordinary lines. Goal for a page switch: under 0.1 s. The ratio of
// 2 MB to 1 MB stays near 2 where a view lays out the whole text, and near 1 where it
// lays out only what it shows. A view slower than the ceiling (60 s by default) is
// not timed at 2 MB. Goal: every view under a second at 1 MB, and linear.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "BenchSupport.h"
#include "MainFormUnit.h"
#include "OperationsLogView.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "UpdateNoticeDialog.h"

namespace {

// A line of base64-like characters: no blank, no break point for the line breaker.
QString UnbrokenLine(qsizetype chars)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString line;
    line.reserve(chars);
    for (qsizetype i = 0; i < chars; ++i)
        line += alphabet.at((i * 7 + i / 13) % alphabet.size());
    return line;
}

// Lines of words of some 70 characters each, as an ordinary output is; with
// lineEnd a blank, one line of words.
QString OrdinaryText(qsizetype chars, QLatin1Char lineEnd = QLatin1Char('\n'))
{
    QString text;
    text.reserve(chars + 100);
    for (int line = 0; text.size() < chars; ++line)
        text += QStringLiteral("<li><a href=\"https://example.org/item%1\">Item %1</a> with a few words</li>%2")
                    .arg(line)
                    .arg(lineEnd);
    return text;
}

void Settle(QWidget* view)
{
    QApplication::processEvents();
    view->grab();
}

void ScrollToEnd(QAbstractScrollArea* view)
{
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    Settle(view);
}

struct Timing {
    double shown = -1;    // from the call until the view has painted
    double atEnd = -1;    // and until it has painted its end
    double typed = -1;    // one key typed into the text (editors)
};

using ViewCase = std::function<Timing(const QString& text)>;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Shows text through a call of the program and times it until painted, then the
// scroll to the end.
Timing TimeShow(QAbstractScrollArea* view, const std::function<void()>& show)
{
    Timing timing;
    const auto start = std::chrono::steady_clock::now();
    show();
    Settle(view->window());
    timing.shown = Since(start);
    const auto scroll = std::chrono::steady_clock::now();
    ScrollToEnd(view);
    timing.atEnd = timing.shown + Since(scroll);
    return timing;
}

// A paste into an editor, then one key typed into the middle of the pasted text.
Timing TimePaste(TAdvMemo* pane, const QString& text)
{
    pane->clear();
    Settle(pane->window());
    QApplication::clipboard()->setText(text);
    Timing timing = TimeShow(pane, [pane]() { pane->paste(); });
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(static_cast<int>(text.size() / 2));
    pane->setTextCursor(cursor);
    Settle(pane->window());
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(pane, &press);
    Settle(pane->window());
    timing.typed = Since(start);
    return timing;
}

struct Case {
    const char* name;
    ViewCase run;
    bool oneLine = false;  // takes one line only: no text of ordinary lines
};

// A run whose one item is the text: its parsed line, and three results as the search
// links write them, with the item in the label, the title, the address and the excerpt.
void FillGridsWithItem(TMainForm& form, const QString& item)
{
    form.FillParsedInputGrid(QStringLiteral("label=") + item + QStringLiteral("|||search=") + item);
    QString results;
    for (int i = 0; i < 3; ++i)
        results += QStringLiteral("label=") + item + QStringLiteral("|||url=https://duckduckgo.com/?q=") + item +
                   QStringLiteral("&n=%1|||linktitle=").arg(i) + item +
                   QStringLiteral("|||score=0|||excerpthtml=Search for <b>") + item +
                   QStringLiteral("</b>|||source=searchlinks\r\n");
    form.FillResultGrid(results);
}

void Print(const char* name, const char* what, const Timing& one, const Timing& two, double ceiling)
{
    const auto cell = [](double seconds) {
        static char buffers[6][32];
        static int next = 0;
        char* buffer = buffers[next++ % 6];
        if (seconds < 0)
            std::snprintf(buffer, 32, "%10s", "-");
        else
            std::snprintf(buffer, 32, "%8.3f s", seconds);
        return buffer;
    };
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? b / a : 0.0; };
    std::printf("%-28s %-10s shown %s %s (x%.1f)  at end %s %s (x%.1f)", name, what, cell(one.shown),
                cell(two.shown), ratio(one.shown, two.shown), cell(one.atEnd), cell(two.atEnd),
                ratio(one.atEnd, two.atEnd));
    if (one.typed >= 0)
        std::printf("  key %s %s", cell(one.typed), cell(two.typed));
    if (one.shown > ceiling)
        std::printf("  (over the ceiling: 2 MB not timed)");
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    int rounds = 1;
    double ceiling = 60;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--ceiling") == 0)
            ceiling = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    QApplication app(argc, argv);
    TAppWindows windows;
    TMainForm& form = *windows.MainForm;
    form.resize(1000, 700);
    form.show();
    Settle(&form);

    const auto showPage = [&form](QWidget* page, QWidget* outputTab = nullptr) {
        form.MainPageControl->setCurrentWidget(page);
        if (outputTab != nullptr)
            form.PageControlOutput->setCurrentWidget(outputTab);
        Settle(&form);
    };

    const std::vector<Case> cases = {
        {"output source",
         [&](const QString& text) {
             showPage(form.TabSheetOutputView, form.TabSheet_OutputPlaintext);
             return TimeShow(form.AdvMemoOutputPlaintext, [&]() { form.AdvMemoOutputPlaintext->ShowText(text); });
         }},
        {"output source (HTML)",
         [&](const QString& text) {
             showPage(form.TabSheetOutputView, form.TabSheet_OutputSourceHtml);
             return TimeShow(form.AdvMemo_OutputHtmlSource,
                             [&]() { form.AdvMemo_OutputHtmlSource->ShowText(text); });
         }},
        {"update notice what's new",
         [&](const QString& text) {
             Timing timing;
             const auto start = std::chrono::steady_clock::now();
             TUpdateNoticeDialog notice(QString(), QString(), QStringLiteral("Update"), QStringLiteral("A message."),
                                        text);
             notice.show();
             Settle(&notice);
             timing.shown = Since(start);
             const auto scroll = std::chrono::steady_clock::now();
             ScrollToEnd(notice.MemoWhatsNew);
             timing.atEnd = timing.shown + Since(scroll);
             return timing;
         }},
        {"progress log",
         [&](const QString& text) {
             TProgressForm& progress = *windows.ProgressForm;
             progress.ClearProgressLog();
             progress.show();
             Settle(&progress);
             return TimeShow(progress.RichView,
                             [&]() { progress.ProgressAddLine(text, TProgressForm::StyleError); });
         }},
        {"operations log",
         [&](const QString& text) {
             TOptionsForm& options = *windows.OptionsForm;
             options.RichEditLog->ClearLines();
             options.show();
             options.OptionTreePageControl->setCurrentWidget(options.TabSheet_OperationsLog);
             Settle(&options);
             const std::string line = text.toStdString();
             Timing timing = TimeShow(options.RichEditLog, [&]() { options.RichEditLog->AppendLine(line); });
             options.hide();
             return timing;
         }},
        {"input pane paste",
         [&](const QString& text) {
             showPage(form.TabSheetInput);
             return TimePaste(form.AdvMemoInput, text);
         }},
        {"score-override pane paste",
         [&](const QString& text) {
             showPage(form.TabSheetScoreOverides);
             return TimePaste(form.AdvMemo_ScoreOverides, text);
         }},
        {"parsed-input page switch",
         [&](const QString& text) {
             showPage(form.TabSheetInput);
             FillGridsWithItem(form, text);
             Settle(&form);
             return TimeShow(form.NextGrid_ParsedInput,
                             [&]() { form.MainPageControl->setCurrentWidget(form.TabSheetParsedInput); });
         },
         true},
        {"result-grid page switch",
         [&](const QString& text) {
             showPage(form.TabSheetInput);
             FillGridsWithItem(form, text);
             Settle(&form);
             return TimeShow(form.NextGrid_Results,
                             [&]() { form.MainPageControl->setCurrentWidget(form.TabSheetResultGrid); });
         },
         true},
    };

    constexpr qsizetype MB = 1024 * 1024;
    const QString unbroken1 = UnbrokenLine(MB);
    const QString unbroken2 = UnbrokenLine(2 * MB);
    const QString ordinary1 = OrdinaryText(MB);
    const QString ordinary2 = OrdinaryText(2 * MB);
    const QString words1 = OrdinaryText(MB, QLatin1Char(' '));
    const QString words2 = OrdinaryText(2 * MB, QLatin1Char(' '));

    const auto best = [rounds](const ViewCase& run, const QString& text) {
        Timing best;
        for (int round = 0; round < rounds; ++round) {
            const Timing timing = run(text);
            const auto keep = [](double& kept, double now) {
                if (now >= 0 && (kept < 0 || now < kept))
                    kept = now;
            };
            keep(best.shown, timing.shown);
            keep(best.atEnd, timing.atEnd);
            keep(best.typed, timing.typed);
        }
        return best;
    };

    std::printf("Text views: time from the program's call until painted, 1 MB and 2 MB (best of %d)\n", rounds);
    for (const Case& c : cases) {
        if (!only.empty() && only != c.name)
            continue;
        const Timing line1 = best(c.run, unbroken1);
        const Timing line2 = line1.shown > ceiling ? Timing{} : best(c.run, unbroken2);
        Print(c.name, "unbroken", line1, line2, ceiling);
        const Timing wordLine1 = best(c.run, words1);
        const Timing wordLine2 = wordLine1.shown > ceiling ? Timing{} : best(c.run, words2);
        Print(c.name, "words", wordLine1, wordLine2, ceiling);
        if (c.oneLine)
            continue;
        const Timing lines1 = best(c.run, ordinary1);
        const Timing lines2 = best(c.run, ordinary2);
        Print(c.name, "lines", lines1, lines2, ceiling);
    }
    return 0;
}
