#include <QtTest>

#include <csignal>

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
        QVERIFY(second.HandOverParameters({QStringLiteral("a b"), QStringLiteral("c")}));
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toStringList(), (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
    }

    void closeRequestsArriveWithTheirValues()
    {
        TOneInstance running(UniqueName("close"));
        QVERIFY(running.Claim());
        QSignalSpy requests(&running, &TOneInstance::OnCloseRequest);
        QVERIFY(TOneInstance::SendCloseRequest(running.SocketPath(), 16, 98, 99));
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
        QVERIFY(TOneInstance::SendCloseRequest(running.SocketPath(), 1024, 98, 99));
        QTRY_COMPARE(requests.size(), 1);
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
        QTRY_COMPARE(ending.size(), 2);
        QCOMPARE(ending.at(0).at(0).toInt(), SIGTERM);
        QCOMPARE(ending.at(1).at(0).toInt(), SIGHUP);
    }
};

QTEST_GUILESS_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
