/*
 * Checks the progress window's rule functions: whether the window closes after a phase, the
 * elapsed-time and phase texts, the step size and the bar's percent, how a log text splits into
 * paragraphs, and the one-line caption built from an abort text. Each is a pure function of its
 * arguments, tested row by row in case tables.
 */
#include <gtest/gtest.h>

#include "ProgressRules.h"

namespace {

TEST(ProgressCloseDecision, FollowsOptionAbortAndOutcome)
{
    struct Case {
        bool visible;
        int option;
        bool abortFlag;
        bool succeeded;
        TProgressCloseAction expected;
    };
    // Traced from the rows: a hidden window always gets Nothing. A visible one closes only when
    // the option is not 1, no abort was flagged and the phase succeeded. Every other visible case
    // gets WaitForOk.
    const Case cases[] = {
        {false, AfterScriptDoneAutoClose, false, true, TProgressCloseAction::Nothing},
        {false, AfterScriptDoneWaitForOk, true, false, TProgressCloseAction::Nothing},
        {true, AfterScriptDoneAutoClose, false, true, TProgressCloseAction::Close},
        {true, AfterScriptDoneWaitForOk, false, true, TProgressCloseAction::WaitForOk},
        // A failed phase waits for Ok even when the user asked for the automatic close.
        {true, AfterScriptDoneAutoClose, false, false, TProgressCloseAction::WaitForOk},
        {true, AfterScriptDoneAutoClose, true, true, TProgressCloseAction::WaitForOk},
        {true, AfterScriptDoneWaitForOk, true, false, TProgressCloseAction::WaitForOk},
        // Only item 1 asks to wait; no selection at all closes like item 0.
        {true, -1, false, true, TProgressCloseAction::Close},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "visible=" << c.visible << " option=" << c.option
                                        << " abort=" << c.abortFlag << " succeeded=" << c.succeeded);
        EXPECT_EQ(DecideProgressClose(c.visible, c.option, c.abortFlag, c.succeeded), c.expected);
    }
}

TEST(ProgressTexts, ElapsedTimeInSecondsWithTwoDecimals)
{
    // The argument is in milliseconds and is shown with two decimals: 1234 gives 1.23, and 61005
    // gives 61.01, so the half is rounded up.
    EXPECT_EQ(ElapsedSecondsText(0), QStringLiteral("0.00 secs"));
    EXPECT_EQ(ElapsedSecondsText(1234), QStringLiteral("1.23 secs"));
    EXPECT_EQ(ElapsedSecondsText(61005), QStringLiteral("61.01 secs"));
    EXPECT_EQ(ElapsedPositionText(true, 2500), QStringLiteral("Done (2.50 secs)."));
    EXPECT_EQ(ElapsedPositionText(false, 20), QStringLiteral("Interrupted (0.02 secs)."));
}

TEST(ProgressTexts, PhaseLines)
{
    // The begin and wait texts end in two dots, and the end texts carry no dot of their own.
    EXPECT_EQ(PhaseBeginText(QStringLiteral("Searching")), QStringLiteral("Begins: Searching.."));
    EXPECT_EQ(PhaseWaitStatusText(QStringLiteral("Searching")),
              QStringLiteral("Please wait while scripts run: Searching.."));
    EXPECT_EQ(PhaseEndText(true, QStringLiteral("Output")), QStringLiteral("Finished: Output"));
    EXPECT_EQ(PhaseEndText(false, QStringLiteral("Output")), QStringLiteral("Aborted: Output"));
}

TEST(ProgressSteps, StepSizeAndPositionText)
{
    // The step size is 100 divided by the step count, and zero steps give 1.0, one percent a step.
    EXPECT_DOUBLE_EQ(ProgressStepSize(0), 1.0);
    EXPECT_DOUBLE_EQ(ProgressStepSize(4), 25.0);
    EXPECT_DOUBLE_EQ(ProgressStepSize(3), 100.0 / 3);
    const QString longText(200, QLatin1Char('x'));
    // ProgressPositionText cuts a long text to 160 characters and returns a short one unchanged.
    EXPECT_EQ(ProgressPositionText(longText).size(), 160);
    EXPECT_EQ(ProgressPositionText(QStringLiteral("short")), QStringLiteral("short"));
}

// The bar counts finished steps: it is full only when all of them are, and a failed
// run's bar never reads as complete.
TEST(ProgressSteps, BarIsFullOnlyForAFinishedRun)
{
    struct Case {
        int finished;
        int steps;
        bool failed;
        int expected;
    };
    // The percent is truncated, not rounded: 2 of 3 is 66 and 999 of 1000 is 99. When failed, a
    // bar that had reached full steps back one step (3 of 3 gives 66, 1 of 1 gives 0), a bar short
    // of full keeps its value (1 of 4 gives 25), and with no steps it stops at 99.
    const Case cases[] = {
        {0, 1, false, 0},      // the only item still runs
        {1, 1, false, 100},
        {1, 3, false, 33},
        {2, 3, false, 66},     // 66.7 is not 67: the third step has not finished
        {3, 3, false, 100},
        {999, 1000, false, 99},
        {1000, 1000, false, 100},
        {7, 0, false, 7},      // no steps: every step is one percent
        {250, 0, false, 100},
        // A failure after the last step is that step's: the bar stands where it stood
        // before it, never full.
        {1, 1, true, 0},
        {3, 3, true, 66},
        {1000, 1000, true, 99},
        {1, 4, true, 25},
        {0, 4, true, 0},
        {250, 0, true, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finished << " of " << c.steps << " failed=" << c.failed);
        const double step = ProgressStepSize(c.steps);
        // The position passed is the finished count times the step, and the step is passed too, so
        // the function can step a failed full bar back by one.
        EXPECT_EQ(ProgressBarPercent(c.finished * step, step, c.failed), c.expected);
    }
    // Every count from 1 to 200 is tried, so sums such as 3 times 100/3 must still read exactly
    // 100, and a failed run must never reach it.
    for (int steps = 1; steps <= 200; ++steps) {
        const double step = ProgressStepSize(steps);
        EXPECT_EQ(ProgressBarPercent(steps * step, step, false), 100) << steps << " steps";
        EXPECT_LT(ProgressBarPercent(steps * step, step, true), 100) << steps << " steps";
    }
}

TEST(ProgressLog, TextBecomesOneParagraphPerLine)
{
    struct Case {
        const char* text;
        QStringList expected;
    };
    // Lines split at CR LF, a lone LF or a lone CR. Trailing breaks are dropped and inner empty
    // lines kept. Empty text, or a lone break, gives one empty paragraph.
    const Case cases[] = {
        {"one line", {"one line"}},
        {"one line\r\n\r\n", {"one line"}},
        {"first\r\nsecond\r\n", {"first", "second"}},
        {"first\nsecond\rthird", {"first", "second", "third"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {""}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitLogParagraphs(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(ProgressLog, AbortCaptionIsOneShortLine)
{
    const QString longLine = QString(70, QLatin1Char('x'));
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"Aborting..", "Aborting.."},
        {"Script execution error: Script failed to execute (a.py).\r\nOUTPUT/ERRORS FROM SCRIPT:\r\nboom\r\n",
         "Script execution error: Script failed to execute (a.py)."},
        {"\r\n   \r\n  second  line\r\n", "second line"},
        {longLine + "\r\nrest", QString(58, QLatin1Char('x')) + ".."},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString caption = AbortCaptionText(c.text);
        EXPECT_EQ(caption, c.expected);
        // Each caption, including the cut one, must also stay within AbortCaptionLength.
        EXPECT_LE(caption.size(), AbortCaptionLength);
    }
}

} // namespace
