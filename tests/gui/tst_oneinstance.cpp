#include <QtTest>

#include <csignal>
#include <ctime>
#include <functional>
#include <future>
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

// A sender waits for the running copy's acknowledgement, which the running copy
// sends from its event loop: in one process the sender must wait on another thread.
static bool SendWhileRunning(const std::function<bool()>& send)
{
    std::future<bool> sent = std::async(std::launch::async, send);
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return sent.get();
}

// Processor time this thread used while its event loop ran for waitMs.
static qint64 ThreadCpuMsWhileWaiting(int waitMs)
{
    const auto cpuMs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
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
        QVERIFY(SendWhileRunning([&] { return second.HandOverParameters({QStringLiteral("a b"), QStringLiteral("c")}); }));
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toStringList(), (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
    }

    void closeRequestsArriveWithTheirValues()
    {
        TOneInstance running(UniqueName("close"));
        QVERIFY(running.Claim());
        QSignalSpy requests(&running, &TOneInstance::OnCloseRequest);
        QVERIFY(SendWhileRunning([&] { return TOneInstance::SendCloseRequest(running.SocketPath(), 16, 98, 99); }));
        QTRY_COMPARE(requests.size(), 1);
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
        QVERIFY(oversized.waitForConnected(1000));
        oversized.write(QByteArray::fromHex("7fffffff") + QByteArray(1024, 'x'));
        QTRY_COMPARE(oversized.state(), QLocalSocket::UnconnectedState);

        QLocalSocket garbage;
        garbage.connectToServer(running.SocketPath());
        QVERIFY(garbage.waitForConnected(1000));
        garbage.write(QByteArray::fromHex("00000003") + "abc");
        QTRY_COMPARE(garbage.state(), QLocalSocket::UnconnectedState);

        // The server still answers well-formed requests afterwards.
        QVERIFY(SendWhileRunning([&] { return TOneInstance::SendCloseRequest(running.SocketPath(), 1024, 98, 99); }));
        QTRY_COMPARE(requests.size(), 1);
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
        QVERIFY(peer.waitForConnected(1000));
        for (qsizetype at = 0; at < frame.size(); at += 3) {
            peer.write(frame.mid(at, 3));
            QVERIFY(peer.waitForBytesWritten(1000));
            QTest::qWait(5);
            if (at + 3 < frame.size())
                QCOMPARE(requests.size(), 0);
        }
        QTRY_COMPARE(requests.size(), 1);
        QTRY_VERIFY(peer.bytesAvailable() > 0 || peer.state() == QLocalSocket::UnconnectedState);
        TInstanceFrameReader answer;
        QCOMPARE(answer.Append(peer.readAll()), TInstanceFrameReader::State::Complete);
        QCOMPARE(DecodeInstancePayload(answer.payload())->kind, TInstanceMessage::Acknowledgement);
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
        QVERIFY(SendWhileRunning([&] { return TOneInstance::SendCloseRequest(running.SocketPath(), 16, 0, 0); }));
        QTRY_COMPARE(requests.size(), 1);
    }

    // A running copy that hangs still accepts the connection (the system queues it),
    // but never acknowledges: the hand-over fails within a few seconds, and the
    // second copy can name the process that holds the lock.
    void aRunningCopyThatDoesNotAnswerIsNamed()
    {
        TOneInstance hung(UniqueName("hung"));
        QVERIFY(hung.Claim());
        TOneInstance second(UniqueName("hung"));
        QVERIFY(!second.Claim());
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!second.HandOverParameters({QStringLiteral("x")}));  // this thread runs no events
        QVERIFY(waited.elapsed() < 3 * TOneInstance::AcknowledgementTimeoutMs);
        QCOMPARE(second.LockHolderProcessId(), QCoreApplication::applicationPid());
        const QString message = NoAnswerMessage(QStringLiteral("Morvanta"), second.LockHolderProcessId());
        QVERIFY2(message.contains(QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())),
                 qPrintable(message));
    }

    // A connection that cannot be taken for want of a descriptor stays queued and keeps
    // the socket readable; the running copy must not spin on it, and takes it once
    // descriptors are free again.
    void noFreeDescriptorDoesNotSpinTheEventLoop()
    {
        TOneInstance running(UniqueName("nofds"));
        QVERIFY(running.Claim());
        QSignalSpy requests(&running, &TOneInstance::OnCloseRequest);
        const TLocalSocketFd waiting = ConnectToLocalSocket(running.SocketPath());
        QVERIFY(waiting.IsOpen());
        {
            TNoFreeDescriptors exhausted;
            const qint64 usedMs = ThreadCpuMsWhileWaiting(500);
            QVERIFY2(usedMs < 150, qPrintable(QStringLiteral("%1 ms of processor time").arg(usedMs)));
        }
        TInstanceMessage request;
        request.kind = TInstanceMessage::CloseRequest;
        request.message = 16;
        QVERIFY(SendAllWithin(waiting.Get(), EncodeInstanceFrame(request), 1000));
        QTRY_COMPARE(requests.size(), 1);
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
        QTRY_COMPARE(ending.size(), 3);
        QCOMPARE(ending.at(0).at(0).toInt(), SIGTERM);
        QCOMPARE(ending.at(1).at(0).toInt(), SIGHUP);
        QCOMPARE(ending.at(2).at(0).toInt(), SIGINT);
    }
};

QTEST_GUILESS_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
