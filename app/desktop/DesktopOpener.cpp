/*
 * Opens a target with the desktop's opener without waiting for it, and sends any failure to the
 * report function kept in a function-local static. A failure to start is reported at once.
 * Otherwise a TOpeningWatch, parented to the application object, listens on the opening's ended
 * descriptor. Once the opening is collected, the watch reports the failure reason and deletes
 * itself.
 */
#include "DesktopOpener.h"

#include <memory>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "KvShellOpening.h"

namespace {

constexpr qsizetype kShownTargetLength = 300;
constexpr qsizetype kShownReasonLength = 500;

std::function<void(const QString&)>& FailureReport()
{
    static std::function<void(const QString&)> report;
    return report;
}

void ReportFailure(const QString& target, const std::string& reason)
{
    // An empty reason counts as no failure, so nothing is reported.
    if (!reason.empty() && FailureReport())
        FailureReport()(FailedOpenMessage(target, QString::fromStdString(reason)));
}

QString CutTo(const QString& text, qsizetype length)
{
    // Text longer than the limit keeps that many characters plus "...", so a 301-character target
    // shows its first 300 and the dots.
    return text.size() <= length ? text : text.left(length) + QStringLiteral("...");
}

// Watches one opening until the opener ends, tells of a failure, and goes.
class TOpeningWatch : public QObject
{
public:
    TOpeningWatch(const QString& target, std::unique_ptr<TShellOpening> opening)
        : QObject(QCoreApplication::instance())
        , m_target(target)
        , m_opening(std::move(opening))
        , m_ended(new QSocketNotifier(static_cast<qintptr>(m_opening->EndedDescriptor()), QSocketNotifier::Read, this))
    {
        connect(m_ended, &QSocketNotifier::activated, this, [this] { OpenerEnded(); });
    }

private:
    void OpenerEnded()
    {
        // While Collect returns false the watch stays and the notifier keeps listening for the
        // next activation.
        if (!m_opening->Collect())
            return;
        // Disabled first, so no further activation reaches the watch before deleteLater removes
        // it.
        m_ended->setEnabled(false);
        deleteLater();
        ReportFailure(m_target, m_opening->FailureReason());
    }

    QString m_target;
    std::unique_ptr<TShellOpening> m_opening;
    QSocketNotifier* m_ended;
};

} // namespace

void OpenOnDesktop(const QString& target)
{
    if (target.isEmpty())
        return;
    auto opening = std::make_unique<TShellOpening>(target.toStdString());
    if (!opening->Started()) {
        ReportFailure(target, opening->StartError());
        return;
    }
    // Without a way to hear its end the opener goes unwatched (and is reaped).
    if (opening->EndedDescriptor() < 0 || QCoreApplication::instance() == nullptr)
        return;
    new TOpeningWatch(target, std::move(opening));
}

void OpenOnDesktop(const std::string& target)
{
    OpenOnDesktop(QString::fromStdString(target));
}

void SetFailedOpenReport(std::function<void(const QString& message)> report)
{
    FailureReport() = std::move(report);
}

QString FailedOpenMessage(const QString& target, const QString& reason)
{
    return QStringLiteral("Could not open ") + CutTo(target, kShownTargetLength) + QStringLiteral(": ") +
           CutTo(reason, kShownReasonLength);
}
