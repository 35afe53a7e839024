#include <QtTest>

#include <chrono>
#include <csignal>
#include <ctime>
#include <future>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include "InstanceMessages.h"
#include "OneInstance.h"
#include "SessionEndSignals.h"

// Every case uses a name of its own: the runtime folder is shared by the tests that
// CTest runs at the same time.
static QString UniqueName(const char* tag)
{
    return QStringLiteral("MvTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(tag));
}

// Processor time the whole process used while this thread's event loop ran for waitMs.
static qint64 ProcessCpuMsWhileWaiting(int waitMs)
{
    const auto cpuMs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    const qint64 before = cpuMs();
    QTest::qWait(waitMs);
    return cpuMs() - before;
}

// Takes every free descriptor below a lowered limit, so the next one asked for fails;
// gives them and the limit back when it goes.
class TNoFreeDescriptors
{
public:
    TNoFreeDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        // The lowest free descriptor: every one below it is taken already.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        m_taken.push_back(lowestFree);
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + 16;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = ::fcntl(lowestFree, F_DUPFD_CLOEXEC, 0); fd >= 0; fd = ::fcntl(lowestFree, F_DUPFD_CLOEXEC, 0))
            m_taken.push_back(fd);
    }
    // Frees one descriptor, for the next one asked for.
    void FreeOne()
    {
        ::close(m_taken.back());
        m_taken.pop_back();
    }
    ~TNoFreeDescriptors()
    {
        for (int fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

class TestOneInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyHandsItsParametersOver()
    {
        TOneInstance first(UniqueName("handover"));
        QVERIFY(first.Claim());
        QVERIFY(first.ListenError().isEmpty());
        QCOMPARE(QFileInfo(first.SocketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
                 QFile::Permissions());
        QSignalSpy started(&first, &TOneInstance::OnInstanceStarted);

        TOneInstance second(UniqueName("handover"));
        QVERIFY(!second.Claim());
        QCOMPARE(second.HandOverParameters({QStringLiteral("a b"), QStringLiteral("c")}), TInstanceAnswer::Taken);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 30000);
        QCOMPARE(started.at(0).at(0).toStringList(), (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
    }

    void closeRequestsArriveWithTheirValues()
    {
        TOneInstance running(UniqueName("close"));
        QVERIFY(running.Claim());
        QSignalSpy requests(&running, &TOneInstance::OnCloseRequest);
        QVERIFY(TOneInstance::SendCloseRequest(running.SocketPath(), 16, 98, 99));
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 30000);
        QCOMPARE(requests.at(0).at(0).toInt(), 16);
        QCOMPARE(requests.at(0).at(1).toLongLong(), 98);
        QCOMPARE(requests.at(0).at(2).toLongLong(), 99);
    }

    void oversizedAndMalformedFramesAreDropped()
    {
        TOneInstance running(UniqueName("bounded"));
        QVERIFY(running.Claim());
        QSignalSpy requests(&running, &TOneInstance::OnCloseRequest);

        QLocalSocket oversized;
        oversized.connectToServer(running.SocketPath());
        QVERIFY(oversized.waitForConnected(30000));
        oversized.write(QByteArray::fromHex("7fffffff") + QByteArray(1024, 'x'));
        QTRY_COMPARE_WITH_TIMEOUT(oversized.state(), QLocalSocket::UnconnectedState, 30000);

        QLocalSocket garbage;
        garbage.connectToServer(running.SocketPath());
        QVERIFY(garbage.waitForConnected(30000));
        garbage.write(QByteArray::fromHex("00000003") + "abc");
        QTRY_COMPARE_WITH_TIMEOUT(garbage.state(), QLocalSocket::UnconnectedState, 30000);

        // The server still answers well-formed requests afterwards.
        QVERIFY(TOneInstance::SendCloseRequest(running.SocketPath(), 1024, 98, 99));
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 30000);
    }

    // A frame may arrive in pieces; the answer comes only once it is whole.
    void aFrameInPiecesIsAcknowledgedWhenWhole()
    {
        TOneInstance running(UniqueName("pieces"));
        QVERIFY(running.Claim());
        QSignalSpy requests(&running, &TOneInstance::OnCloseRequest);
        TInstanceMessage request;
        request.kind = TInstanceMessage::CloseRequest;
        request.message = 16;
        const QByteArray frame = EncodeInstanceFrame(request);

        QLocalSocket peer;
        peer.connectToServer(running.SocketPath());
        QVERIFY(peer.waitForConnected(30000));
        for (qsizetype at = 0; at < frame.size(); at += 3) {
            peer.write(frame.mid(at, 3));
            QVERIFY(peer.waitForBytesWritten(30000));
            QTest::qWait(5);
            if (at + 3 < frame.size())
                QCOMPARE(requests.size(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(peer.bytesAvailable() > 0 || peer.state() == QLocalSocket::UnconnectedState, 30000);
        TInstanceFrameReader answer;
        QCOMPARE(answer.Append(peer.readAll()), TInstanceFrameReader::State::Complete);
        QCOMPARE(DecodeInstancePayload(answer.payload())->kind, TInstanceMessage::Acknowledgement);
    }

    // From the moment its end begins a copy takes nothing: a second start is told that
    // it is ending (never acknowledged, then dropped with the ending copy), waits for
    // it to go and runs as the only copy. A close request is refused the same way.
    void anEndingCopyTakesNothingAndTheNextStartRunsAfterIt()
    {
        const QString name = UniqueName("ending");
        auto ending = std::make_unique<TOneInstance>(name);
        QVERIFY(ending->Claim());
        QSignalSpy started(ending.get(), &TOneInstance::OnInstanceStarted);
        QSignalSpy requests(ending.get(), &TOneInstance::OnCloseRequest);
        ending->StopTakingMessages();
        QCOMPARE(TOneInstance::SendParameters(ending->SocketPath(), {QStringLiteral("x")}), TInstanceAnswer::Ending);
        QVERIFY(!TOneInstance::SendCloseRequest(ending->SocketPath(), 1024, 98, 99));

        // The ending copy goes while the next start waits for it (on a thread of its
        // own, as a second process would).
        TOneInstance next(name);
        auto nextStart = std::async(std::launch::async, [&next] { return next.ClaimOrHandOver({QStringLiteral("y")}); });
        QTest::qWait(300);
        QCOMPARE(nextStart.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        ending.reset();
        QTRY_VERIFY_WITH_TIMEOUT(nextStart.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000);
        QCOMPARE(nextStart.get(), TInstanceStart::Run);
        QCOMPARE(started.size(), 0);
        QCOMPARE(requests.size(), 0);
        QVERIFY(next.ListenError().isEmpty());
        QCOMPARE(TOneInstance::SendParameters(next.SocketPath(), {QStringLiteral("z")}), TInstanceAnswer::Taken);
    }

    // While the close's question is open, a start is held unanswered but for "held":
    // longer than a sender's wait for an answer, since the user takes the time it takes.
    // When the copy ends, the start is told so and runs after it; nothing was taken.
    void aStartDuringTheClosesQuestionRunsAfterTheCopyThatEnds()
    {
        const QString name = UniqueName("question");
        auto asking = std::make_unique<TOneInstance>(name);
        QVERIFY(asking->Claim());
        QSignalSpy started(asking.get(), &TOneInstance::OnInstanceStarted);
        asking->HoldMessages();

        TOneInstance next(name);
        auto nextStart = std::async(std::launch::async, [&next] { return next.ClaimOrHandOver({QStringLiteral("y")}); });
        QTRY_COMPARE_WITH_TIMEOUT(asking->HeldMessages(), 1, 30000);
        QTest::qWait(TOneInstance::AcknowledgementTimeoutMs + 1000);
        QCOMPARE(nextStart.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

        asking->StopTakingMessages();
        QTRY_COMPARE_WITH_TIMEOUT(asking->HeldMessages(), 0, 30000);
        asking.reset();
        QTRY_VERIFY_WITH_TIMEOUT(nextStart.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000);
        QCOMPARE(nextStart.get(), TInstanceStart::Run);
        QCOMPARE(started.size(), 0);
    }

    // A close cancelled at its question takes the start it held, and acknowledges it.
    void aStartHeldByACancelledCloseIsTaken()
    {
        TOneInstance asking(UniqueName("cancelled"));
        QVERIFY(asking.Claim());
        QSignalSpy started(&asking, &TOneInstance::OnInstanceStarted);
        asking.HoldMessages();
        auto sent = std::async(std::launch::async, [&asking] {
            return TOneInstance::SendParameters(asking.SocketPath(), {QStringLiteral("x")});
        });
        QTRY_COMPARE_WITH_TIMEOUT(asking.HeldMessages(), 1, 30000);
        QCOMPARE(started.size(), 0);

        asking.TakeMessagesAgain();
        QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000);
        QCOMPARE(sent.get(), TInstanceAnswer::Taken);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 30000);
        QCOMPARE(started.at(0).at(0).toStringList(), QStringList{QStringLiteral("x")});
        QCOMPARE(asking.HeldMessages(), 0);
    }

    void theSocketFileGoesWithTheCopyThatMadeIt()
    {
        const QString name = UniqueName("ends");
        QString socketPath;
        {
            TOneInstance first(name);
            QVERIFY(first.Claim());
            socketPath = first.SocketPath();
            QVERIFY(QFileInfo::exists(socketPath));
        }
        QVERIFY(!QFileInfo::exists(socketPath));
        TOneInstance next(name);
        QVERIFY(next.Claim());
        QVERIFY(next.ListenError().isEmpty());
    }

    void aStaleSocketFileIsReplaced()
    {
        const QString name = UniqueName("stale");
        TOneInstance probe(name);
        {
            QFile stale(probe.SocketPath());
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        TOneInstance running(name);
        QVERIFY(running.Claim());
        QVERIFY(running.ListenError().isEmpty());
        QSignalSpy requests(&running, &TOneInstance::OnCloseRequest);
        QVERIFY(TOneInstance::SendCloseRequest(running.SocketPath(), 16, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 30000);
    }

    // The socket has a thread of its own: a window thread that runs no events for a
    // while (here: this one, busy in the hand-over) still has the message acknowledged,
    // and takes it once it runs events again.
    void aBusyWindowThreadStillTakesTheHandOver()
    {
        TOneInstance running(UniqueName("busy"));
        QVERIFY(running.Claim());
        QSignalSpy started(&running, &TOneInstance::OnInstanceStarted);
        TOneInstance second(UniqueName("busy"));
        QVERIFY(!second.Claim());
        QCOMPARE(second.HandOverParameters({QStringLiteral("x")}), TInstanceAnswer::Taken);
        QCOMPARE(started.size(), 0);  // queued to this thread, not yet taken
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 30000);
        QCOMPARE(started.at(0).at(0).toStringList(), QStringList{QStringLiteral("x")});
    }

    // A copy that holds the lock but answers nothing (its process is stopped or
    // wedged; here nobody serves its socket) still accepts the connection, since the
    // system queues it: the hand-over fails within a few seconds, and the second copy
    // can name the process that holds the lock.
    void aRunningCopyThatDoesNotAnswerIsNamed()
    {
        TOneInstance second(UniqueName("hung"));
        QLockFile lock(second.LockFilePath());
        QVERIFY(lock.tryLock(0));
        QString error;
        const TLocalSocketFd unserved = ListenOnLocalSocket(second.SocketPath(), 8, error);
        QVERIFY2(unserved.IsOpen(), qPrintable(error));
        const auto removeSocket = qScopeGuard([&second] { QFile::remove(second.SocketPath()); });
        QVERIFY(!second.Claim());
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(second.HandOverParameters({QStringLiteral("x")}), TInstanceAnswer::NoAnswer);
        QVERIFY(waited.elapsed() < 3 * TOneInstance::AcknowledgementTimeoutMs);
        QCOMPARE(second.LockHolderProcessId(), QCoreApplication::applicationPid());
        const QString message = NoAnswerMessage(QStringLiteral("Morvanta"), second.LockHolderProcessId());
        QVERIFY2(message.contains(QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())),
                 qPrintable(message));
    }

    // A connection that cannot be taken for want of a descriptor stays queued and keeps
    // the socket readable; the serving thread must not spin on it, and takes it once
    // descriptors are free again.
    void noFreeDescriptorDoesNotSpin()
    {
        TOneInstance running(UniqueName("nofds"));
        QVERIFY(running.Claim());
        QSignalSpy requests(&running, &TOneInstance::OnCloseRequest);
        TLocalSocketFd waiting;
        {
            TNoFreeDescriptors exhausted;
            exhausted.FreeOne();
            waiting = ConnectToLocalSocket(running.SocketPath());  // takes the last one
            QVERIFY(waiting.IsOpen());
            const qint64 usedMs = ProcessCpuMsWhileWaiting(500);
            QVERIFY2(usedMs < 150, qPrintable(QStringLiteral("%1 ms of processor time").arg(usedMs)));
        }
        TInstanceMessage request;
        request.kind = TInstanceMessage::CloseRequest;
        request.message = 16;
        QVERIFY(SendAllWithin(waiting.Get(), EncodeInstanceFrame(request), 30000));
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 30000);
    }

    void noRunningCopyMeansTheHandOverFails()
    {
        TOneInstance alone(UniqueName("alone"));
        QVERIFY(!TOneInstance::SendCloseRequest(alone.SocketPath() + QStringLiteral(".none"), 16, 98, 99));
    }

    void terminationSignalsArriveOnTheEventLoop()
    {
        TSessionEndSignals signalsToQt;
        QVERIFY(signalsToQt.IsInstalled());
        QSignalSpy ending(&signalsToQt, &TSessionEndSignals::SessionEnding);
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        ::raise(SIGINT);
        QTRY_COMPARE_WITH_TIMEOUT(ending.size(), 3, 30000);
        QCOMPARE(ending.at(0).at(0).toInt(), SIGTERM);
        QCOMPARE(ending.at(1).at(0).toInt(), SIGHUP);
        QCOMPARE(ending.at(2).at(0).toInt(), SIGINT);
    }
};

QTEST_GUILESS_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
