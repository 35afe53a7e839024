/*
 * Fetches one address for the update check by running a local QEventLoop on the calling thread
 * until the reply finishes, the timer fires or Abort quits the loop. Download rejects addresses
 * that are not web addresses and refuses to start once aborted or past the object's overall
 * deadline. Each redirect is checked before it is followed, the body is copied as it arrives up to
 * limits.maxBytes, and a reason stored in TReplyState.failure wins over the reply's own error when
 * the result is built. m_loop is shared with EndWaiting and is set only while a request waits.
 */
#include "QtUrlDownloader.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Used both when a request starts after the deadline and when the timer ends a wait that the
// deadline, not the request timeout, had shortened.
const char* const DeadlinePassed = "the update check took too long";

// Per-call state captured by reference in the lambdas; failure holds the reason this code aborted
// the reply.
struct TReplyState {
    TQzuDownload result;
    int redirects = 0;
    QString failure;
};

} // namespace

TQtUrlDownloader::TQtUrlDownloader(int overallDeadlineMs)
    : m_deadline(overallDeadlineMs)
{
}

void TQtUrlDownloader::Abort()
{
    m_aborted = true;
    // Abort may come from another thread: the flag is atomic, and the quit is queued to the thread
    // this object lives in, so m_loop is only touched there.
    QMetaObject::invokeMethod(this, &TQtUrlDownloader::EndWaiting, Qt::QueuedConnection);
}

void TQtUrlDownloader::EndWaiting()
{
    // m_loop is null between requests, so a late EndWaiting does nothing.
    if (m_loop != nullptr)
        m_loop->quit();
}

TQzuDownload TQtUrlDownloader::Download(const std::string& url, const TQzuDownloadLimits& limits)
{
    TReplyState state;
    if (!IsWebAddress(url)) {
        state.result.error = "not an http or https address";
        return state.result;
    }
    const qint64 remaining = m_deadline.remainingTime();
    // QDeadlineTimer gives 0 once the deadline has passed and -1 for a deadline that never
    // expires.
    if (m_aborted || remaining == 0) {
        state.result.error = m_aborted ? "aborted" : DeadlinePassed;
        return state.result;
    }

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    // With this policy the reply stops at each redirect until redirectAllowed is emitted, so every
    // hop passes the check below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(limits.maxHttpRedirects);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    m_loop = &loop;

    std::string lastUrl = url;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        const std::string next = target.toString().toStdString();
        if (!IsAllowedRedirect(lastUrl, next)) {
            state.failure = QStringLiteral("redirect refused: ") + target.toString();
            reply->abort();
            return;
        }
        // With maxHttpRedirects 3, the fourth redirect aborts the reply.
        if (++state.redirects > limits.maxHttpRedirects) {
            state.failure = QStringLiteral("too many redirects");
            reply->abort();
            return;
        }
        // The next hop is checked against this one, not against the first address.
        lastUrl = next;
        emit reply->redirectAllowed();
    });
    // The cap holds while bytes arrive: a body that grows past it is not read on.
    const auto takeArrived = [&]() {
        const QByteArray chunk = reply->readAll();
        std::string& body = state.result.body;
        // With maxBytes 100, a body of 90 and a chunk of 30: room is 10, 10 bytes are kept,
        // exceededCap is set and the reply is aborted.
        const auto room = static_cast<std::size_t>(std::max<int64_t>(0, limits.maxBytes - int64_t(body.size())));
        body.append(chunk.constData(), std::min<std::size_t>(room, std::size_t(chunk.size())));
        if (std::size_t(chunk.size()) > room && !state.result.exceededCap) {
            state.result.exceededCap = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, takeArrived);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // remaining -1 means no overall deadline. With remaining 5000 and requestTimeoutMs 20000, wait
    // is 5000 and deadlineFirst is true.
    const qint64 wait = remaining < 0 ? limits.requestTimeoutMs : std::min<qint64>(remaining, limits.requestTimeoutMs);
    const bool deadlineFirst = wait < limits.requestTimeoutMs;
    QTimer timeout;
    timeout.setSingleShot(true);
    // Never early: the deadline must have passed when it ends a wait.
    timeout.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&]() {
        state.failure = QString::fromLatin1(deadlineFirst ? DeadlinePassed : "timed out");
        reply->abort();
    });
    timeout.start(static_cast<int>(wait));

    // The loop is skipped when the reply already finished or Abort came first.
    if (!reply->isFinished() && !m_aborted)
        loop.exec();
    m_loop = nullptr;
    timeout.stop();
    // Still running here means the loop was quit by EndWaiting, so the request ends as aborted.
    if (!reply->isFinished()) {
        state.failure = QStringLiteral("aborted");
        reply->abort();
    }

    state.result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    state.result.finalUrl = reply->url().toString().toStdString();
    const bool statusOk = state.result.httpStatus >= 200 && state.result.httpStatus < 300;
    // Picks up bytes still unread when the reply ended without any error.
    if (!state.result.exceededCap && reply->error() == QNetworkReply::NoError && state.failure.isEmpty())
        takeArrived();
    // A body cut at the cap still counts as a download when the status is 2xx.
    if (state.result.exceededCap && statusOk) {
        state.result.ok = true;
    } else if (!state.failure.isEmpty()) {
        state.result.error = state.failure.toStdString();
    } else if (reply->error() != QNetworkReply::NoError) {
        state.result.error = reply->errorString().toStdString();
    } else if (!statusOk) {
        state.result.error = "HTTP status " + std::to_string(state.result.httpStatus);
    } else {
        state.result.ok = true;
    }
    // A failed result never carries a partial body.
    if (!state.result.ok)
        state.result.body.clear();
    // The reply is deleted here, before the local network manager is destroyed.
    delete reply;
    return state.result;
}
