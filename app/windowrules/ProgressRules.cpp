#include "ProgressRules.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

TProgressCloseAction DecideProgressClose(bool dialogVisible, int afterScriptDoneOption,
                                         bool abortFlag, bool phaseSucceeded)
{
    if (!dialogVisible)
        return TProgressCloseAction::Nothing;
    // A failed or aborted run always waits, so its red lines are not lost from view.
    if (afterScriptDoneOption == AfterScriptDoneWaitForOk || abortFlag || !phaseSucceeded)
        return TProgressCloseAction::WaitForOk;
    return TProgressCloseAction::Close;
}

QString ElapsedSecondsText(qint64 milliseconds)
{
    return QString::asprintf("%0.2f", static_cast<double>(milliseconds) * 0.001) + QStringLiteral(" secs");
}

QString ElapsedPositionText(bool succeeded, qint64 milliseconds)
{
    const QString lead = succeeded ? QStringLiteral("Done (") : QStringLiteral("Interrupted (");
    return lead + ElapsedSecondsText(milliseconds) + QStringLiteral(").");
}

QString PhaseBeginText(const QString& phaseName)
{
    return QStringLiteral("Begins: ") + phaseName + QStringLiteral("..");
}

QString PhaseWaitStatusText(const QString& phaseName)
{
    return QStringLiteral("Please wait while scripts run: ") + phaseName + QStringLiteral("..");
}

QString PhaseEndText(bool succeeded, const QString& phaseName)
{
    return (succeeded ? QStringLiteral("Finished: ") : QStringLiteral("Aborted: ")) + phaseName;
}

double ProgressStepSize(int steps)
{
    return steps == 0 ? 1.0 : 100.0 / steps;
}

int ProgressBarPercent(double position, double stepSize, bool runFailed)
{
    // Step sizes such as 100 / 3 add up to a hair below 100 as often as above it.
    constexpr double kRoundingSlack = 1e-6;
    // A failure found after the last step (a check of what the steps made) is that
    // step's failure: the bar stands where it stood before it.
    const double reached = runFailed ? std::min(position, 100.0 - stepSize) : position;
    const double whole = std::floor(reached + kRoundingSlack);
    const int full = runFailed ? 99 : 100;
    return whole <= 0 ? 0 : whole >= full ? full : static_cast<int>(whole);
}

QString ProgressPositionText(const QString& text)
{
    return text.left(160);
}

QStringList SplitLogParagraphs(const QString& text)
{
    QString rest = text;
    while (rest.endsWith(QLatin1Char('\r')) || rest.endsWith(QLatin1Char('\n')))
        rest.chop(1);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return rest.split(lineEnd);
}

QString AbortCaptionText(const QString& text)
{
    QString line;
    for (const QString& paragraph : SplitLogParagraphs(text)) {
        line = paragraph.simplified();
        if (!line.isEmpty())
            break;
    }
    if (line.size() <= AbortCaptionLength)
        return line;
    return line.left(AbortCaptionLength - 2) + QStringLiteral("..");
}
