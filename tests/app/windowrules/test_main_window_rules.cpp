/*
 * Checks the main window's rule functions, which take plain values and return plain results, one
 * case table each: which buttons show for a page, tab and test option, the window title, the
 * modified panel, the close request decision, the help texts, the status panel's one-line text,
 * the status shown while links are hovered, and how several status texts are joined. Each loop
 * sets a SCOPED_TRACE before its expectation, so a failed row names its inputs.
 */
#include <gtest/gtest.h>

#include "CloseRequest.h"
#include "MainFormRules.h"
#include "MainHelpTexts.h"

namespace {

// Writes the five flags as one letter or a dash each, in the fixed order Parse, Run, Test,
// Generate, Copy, so a mismatch shows which button differs; the expected strings in the table must
// keep that order.
std::string Describe(const TMainButtonVisibility& v)
{
    std::string text;
    text += v.ParseInput ? "P" : "-";
    text += v.Run ? "R" : "-";
    text += v.Test ? "T" : "-";
    text += v.GenerateOutput ? "G" : "-";
    text += v.CopyToClipboard ? "C" : "-";
    return text;
}

} // namespace

TEST(MainButtons, VisibilityPerPageTabAndTestOption)
{
    struct Case {
        QString page;
        QString outputTab;
        bool testOption;
        const char* expected;  // Parse, Run, Test, Generate, Copy
    };
    const QString web = OutputTabs::WebPreview;
    // Read from the rows: Introduction shows nothing on any tab; Parse shows only on the three
    // input pages; Run shows on every other page; Test follows the option; Generate shows from
    // ScoreOverides through OutputPreview; Copy shows only on OutputPreview with the Source or
    // SourceHtml tab, not on ResultGrid even with Source.
    const Case cases[] = {
        {MainPages::Introduction, web, true, "-----"},
        {MainPages::Introduction, OutputTabs::Source, true, "-----"},
        {MainPages::TextInput, web, true, "PRT--"},
        {MainPages::ManipulateInput, web, false, "PR---"},
        {MainPages::ParsedInputLines, web, true, "PRT--"},
        {MainPages::SearchConfiguration, web, true, "-RT--"},
        {MainPages::PostProcess, web, false, "-R---"},
        {MainPages::ScoreOverides, web, true, "-RTG-"},
        {MainPages::ScoreOverides, web, false, "-R-G-"},
        {MainPages::ResultGrid, OutputTabs::Source, true, "-RTG-"},
        {MainPages::OutputConfiguration, web, true, "-RTG-"},
        {MainPages::OutputPreview, web, true, "-RTG-"},
        {MainPages::OutputPreview, OutputTabs::Source, true, "-RTGC"},
        {MainPages::OutputPreview, OutputTabs::SourceHtml, false, "-R-GC"},
        // The two pages without a node behave as any other unnamed page.
        {QStringLiteral("Blank Parent Page"), web, true, "-RT--"},
    };
    for (const Case& c : cases) {
        // The trace joins page and tab because several rows repeat a page with a different tab.
        SCOPED_TRACE(c.page.toStdString() + " / " + c.outputTab.toStdString());
        EXPECT_EQ(Describe(MainButtonVisibility(c.page, c.outputTab, c.testOption)), c.expected);
    }
}

TEST(MainWindowTitle, NamesTheProjectCutAtItsFirstDot)
{
    // With no file the bare title stands alone; otherwise " - " and the file name follow, cut at
    // the first dot of the last path part. So "my.list.mvqproject" gives "my", and the dot in a
    // folder such as "v1.2" is never where the cut falls.
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("Morvanta")},
        {QStringLiteral("/home/u/Documents/my.list.mvqproject"), QStringLiteral("Morvanta - my")},
        {QStringLiteral("/home/u/v1.2/plain"), QStringLiteral("Morvanta - plain")},
        {QStringLiteral("relative.mvqproject"), QStringLiteral("Morvanta - relative")},
    };
    for (const auto& [file, title] : cases) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(MainWindowTitle(file), title);
    }
}

TEST(ModifiedPanel, SettingModifiedClearsTheStatusOnlyOnChange)
{
    // ClearStatusText is true only when the panel changes from empty to "Modified"; setting it
    // again, or clearing it to empty, leaves the status text alone.
    const TModifiedPanelUpdate set = ModifiedPanelUpdate(QString(), true);
    EXPECT_EQ(set.PanelText, QStringLiteral("Modified"));
    EXPECT_TRUE(set.ClearStatusText);

    const TModifiedPanelUpdate again = ModifiedPanelUpdate(QStringLiteral("Modified"), true);
    EXPECT_FALSE(again.ClearStatusText);

    const TModifiedPanelUpdate cleared = ModifiedPanelUpdate(QStringLiteral("Modified"), false);
    EXPECT_TRUE(cleared.PanelText.isEmpty());
    EXPECT_FALSE(cleared.ClearStatusText);
}

TEST(CloseRequest, DecisionTable)
{
    using namespace CloseMessages;
    struct Case {
        int message;
        qint64 wParam;
        qint64 lParam;
        TCloseRequestAction expected;
    };
    const auto close = TCloseRequestAction::Close;
    const auto ignore = TCloseRequestAction::Ignore;
    const auto session = TCloseRequestAction::SessionEnding;
    // Traced from the rows: Close is ignored only when wParam is 98 and lParam is anything but 99;
    // User closes only for exactly 98 and 99; both session messages give SessionEnding whatever
    // their parameters; any other message, such as 1025 or 0, is ignored.
    const Case cases[] = {
        {Close, 98, 99, close},   {Close, 98, 97, ignore}, {Close, 98, 0, ignore},
        {Close, 0, 0, close},     {Close, 97, 99, close},  {User, 98, 99, close},
        {User, 98, 97, ignore},   {User, 98, 98, ignore},  {User, 0, 0, ignore},
        {QueryEndSession, 0, 0, session}, {EndSession, 1, 0, session},
        {1025, 98, 99, ignore},   {0, 98, 99, ignore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + "," + std::to_string(c.wParam) + "," + std::to_string(c.lParam));
        EXPECT_EQ(DecideCloseRequest(c.message, c.wParam, c.lParam), c.expected);
    }
}

TEST(MainHelpTexts, EveryStepHasItsTextAndPointSizesReachTheLabel)
{
    // Every listed page must have a non-empty help text, while an unknown name such as "Internal"
    // gets an empty one.
    for (const QString& page : {MainPages::Introduction, MainPages::TextInput, MainPages::ManipulateInput,
                                MainPages::ParsedInputLines, MainPages::SearchConfiguration, MainPages::ScoreOverides,
                                MainPages::PostProcess, MainPages::ResultGrid, MainPages::OutputConfiguration,
                                MainPages::OutputPreview}) {
        SCOPED_TRACE(page.toStdString());
        EXPECT_FALSE(MainHelpText(page).isEmpty());
    }
    EXPECT_TRUE(MainHelpText(QStringLiteral("Internal")).isEmpty());
    EXPECT_TRUE(MainHelpText(MainPages::Introduction).startsWith(QStringLiteral("<FONT size=\"10\">Welcome!<br/> <br/> ")));
    EXPECT_EQ(MainHelpText(MainPages::OutputPreview),
              QStringLiteral("This page shows you a preview of your final output, rendered as both plaintext and in a "
                             "live web browser control."));
    // HelpTextForLabel turns a FONT size tag into a span with that size in points and leaves other
    // markup, such as the bold tag, untouched.
    EXPECT_EQ(HelpTextForLabel(QStringLiteral("<FONT size=\"10\">Hi</FONT> <b>x</b>")),
              QStringLiteral("<span style=\"font-size:10pt\">Hi</span> <b>x</b>"));
}

// The panel shows one line, cut with an ellipsis; a character of two UTF-16 units is
// never cut in half.
TEST(StatusPanelShownText, OneLineOfBoundedLength)
{
    // A text of exactly the limit is shown whole; one unit more is cut to the limit and an
    // ellipsis is added.
    const QString full(StatusPanelMaxCharacters, QLatin1Char('a'));
    const QString ellipsis(QChar(0x2026));
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // two UTF-16 units
    struct Case {
        QString text;
        QString shown;
    };
    // Each line break character becomes one space, so CR LF yields two spaces. In the clef row,
    // limit minus one letters plus two units would have the cut fall between the clef's halves, so
    // the whole clef is dropped before the ellipsis. A million characters still give the limit
    // plus the ellipsis.
    const std::vector<Case> cases = {
        {QString(), QString()},
        {QStringLiteral("Finished: Processing."), QStringLiteral("Finished: Processing.")},
        {QStringLiteral("ERROR: a\r\nb\nc"), QStringLiteral("ERROR: a  b c")},
        {full, full},
        {full + QLatin1Char('b'), full + ellipsis},
        {QString(StatusPanelMaxCharacters - 1, QLatin1Char('a')) + clef,
         QString(StatusPanelMaxCharacters - 1, QLatin1Char('a')) + ellipsis},
        {QString(1000000, QLatin1Char('x')), QString(StatusPanelMaxCharacters, QLatin1Char('x')) + ellipsis},
    };
    for (const Case& c : cases) {
        // Only the first 40 characters go into the trace, so the million-character row does not
        // flood the output.
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(StatusPanelShownText(c.text), c.shown);
    }
}

// What the status panel shows as the preview reports links under the pointer: each
// step is the address reported (empty: none) and the panel's text at that moment.
TEST(LinkHoverStatus, LinksShowTheirAddressAndLeavingRestoresTheText)
{
    struct Step {
        QString address;
        QString statusText;
        // nullopt means the panel must be left as it is at that step.
        std::optional<QString> shown;
    };
    const QString before = QStringLiteral("Finished: Processing");
    const QString a = QStringLiteral("https://a.example/");
    const QString b = QStringLiteral("https://b.example/");
    const std::vector<std::vector<Step>> sequences = {
        // A page load reports "no link" with nothing hovered: the status stays.
        {{QString(), before, std::nullopt}, {QString(), before, std::nullopt}},
        // Over a link and off it again, over two links in a row.
        {{a, before, a}, {b, a, b}, {QString(), b, before}, {QString(), before, std::nullopt}},
        // A text set while over the link is newer: leaving keeps it.
        {{a, before, a}, {QString(), QStringLiteral("Saved x"), std::nullopt}, {b, QStringLiteral("Saved x"), b},
         {QString(), b, QStringLiteral("Saved x")}},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        // A fresh object for each sequence, since it remembers across steps the text to restore.
        TLinkHoverStatus hover;
        for (size_t step = 0; step < sequences[i].size(); ++step) {
            SCOPED_TRACE("sequence " + std::to_string(i) + ", step " + std::to_string(step));
            const Step& s = sequences[i][step];
            // In the third sequence, leaving a while the panel reads "Saved x" rather than a
            // returns nullopt. Entering b then records "Saved x", so leaving b, with the panel
            // still showing b, restores it.
            EXPECT_EQ(hover.Hovered(s.address, s.statusText), s.shown);
        }
    }
}

// The start-up's news and what was said before it both stay readable: in their
// order, each once, nothing for an empty one.
TEST(StatusTexts, SeveralTextsShowInTheirOrderEachOnce)
{
    const QString news = QStringLiteral("New Project file from template NewProjectTemplate.mvqproject");
    const QString reason = QStringLiteral("ERROR: The web preview is not available: why");
    const QString notice = QStringLiteral("You have attempted to start a second instance; activating first.");
    // Texts are joined with " | " in the order given; empty texts and later repeats are dropped,
    // and all-empty input gives an empty result.
    EXPECT_EQ(StatusTextsInOrder({news, reason}), news + QStringLiteral(" | ") + reason);
    EXPECT_EQ(StatusTextsInOrder({news, reason, notice}), news + " | " + reason + " | " + notice);
    EXPECT_EQ(StatusTextsInOrder({news, QString(), notice, notice}), news + " | " + notice);
    EXPECT_EQ(StatusTextsInOrder({reason, reason, QString()}), reason);
    EXPECT_EQ(StatusTextsInOrder({QString(), QString()}), QString());
}
