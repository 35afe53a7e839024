#include <QtTest>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "LocalHttpServer.h"
#include "OneInstance.h"
#include "TempFolder.h"

// Starts the built program in a home of its own and ends it the ways a user's
// desktop does: a close request over the single-instance socket and SIGTERM.
class ProgramRun
{
public:
    ProgramRun()
    {
        const QString home = QString::fromStdString(m_home.path());
        m_runtime = home + QStringLiteral("runtime");
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), home);
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral(".config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral(".local/share"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral(".cache"));
        m_environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        // No ConfigDir.ini beside the program: the per-user default folder applies.
        m_configFolder = home + QStringLiteral("Documents/Corvandel/Morvanta/");
    }

    static QString ProgramPath()
    {
        return qEnvironmentVariable("MV_PROGRAM_DIR") + QStringLiteral("/morvanta");
    }

    void Start(QProcess& process) const
    {
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(ProgramPath(), {});
    }

    void SetVariable(const QString& name, const QString& value) { m_environment.insert(name, value); }

    QString Log() const
    {
        QFile file(m_configFolder + QStringLiteral("OperationsLog.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString SocketPath() const { return m_runtime + QStringLiteral("/morvanta-instance.socket"); }
    const QString& ConfigFolder() const { return m_configFolder; }

private:
    TempFolder m_home;
    QString m_runtime;
    QString m_configFolder;
    QProcessEnvironment m_environment;
};

class TestProgramStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::ProgramPath()), qPrintable(ProgramRun::ProgramPath()));
    }

    void closeRequestEndsTheProgramWithBothBanners()
    {
        ProgramRun run;
        QProcess program;
        run.Start(program);
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(run.Log().contains(QStringLiteral("::: [ Starting Morvanta v.1.11.01 on ")), 30000);
        QVERIFY(run.Log().section(QStringLiteral("\r\n"), 0, 0).endsWith(QStringLiteral(" ] :::")));
        for (const char* folder : {"ProjectData", "Backups", "Temp", "Temp/Cache"})
            QVERIFY2(QDir(run.ConfigFolder() + QString::fromLatin1(folder)).exists(), folder);

        // The pair 98, 97 is not a close request: the program keeps running.
        QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 16, 98, 97));
        QVERIFY(!program.waitForFinished(1500));
        QVERIFY(!run.Log().contains(QStringLiteral("::: [ Program ends on ")));

        QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString log = run.Log();
        QVERIFY2(log.contains(QStringLiteral("\r\n\r\n::: [ Program ends on ")), qPrintable(log));
        QVERIFY(log.endsWith(QStringLiteral(" ] :::\r\n")));
    }

    void theStartUpUpdateCheckDoesNotHoldUpTheWindow()
    {
        // The version file's server accepts the request and never answers.
        LocalHttpServer server;
        server.routes["/v.txt"].silent = true;
        TempFolder updateInfo;
        updateInfo.write("Morvanta.qzupdate", "<WebPage>https://morvanta.example.org/</WebPage>\r\n"
                                              "<Version>1.11.01</Version>\r\n<VersionFileRemote>" +
                                                  server.Url(QStringLiteral("/v.txt")).toStdString() +
                                                  "</VersionFileRemote>\r\n");
        ProgramRun run;
        run.SetVariable(QStringLiteral("MORVANTA_UPDATE_INFO_FOLDER"), QString::fromStdString(updateInfo.path()));
        QProcess program;
        run.Start(program);
        QVERIFY(program.waitForStarted());
        // The check starts from the main loop, so the window is up by then.
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount == 1, 30000);
        // The loop answers a close request while the request still waits, and closing
        // ends the wait well before the request's own timeout.
        QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 10000);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(run.Log().contains(QStringLiteral("::: [ Program ends on ")));
    }

    void aSecondCopyHandsOverAndLeavesTheLogAlone()
    {
        ProgramRun run;
        QProcess first;
        run.Start(first);
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(run.Log().contains(QStringLiteral("::: [ Starting ")), 30000);

        QProcess second;
        run.Start(second);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(run.Log().count(QStringLiteral("::: [ Starting ")), 1);

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        const QString log = run.Log();
        QCOMPARE(log.count(QStringLiteral("::: [ Starting ")), 1);
        QCOMPARE(log.count(QStringLiteral("::: [ Program ends on ")), 1);
    }

    void anEndDuringTheStartUpMessageEndsTheProgram_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
        QTest::newRow("SIGHUP") << QStringLiteral("SIGHUP");
        QTest::newRow("close request") << QStringLiteral("close request");
    }

    // A folder where the log file belongs: the log cannot be created, and start-up
    // waits in its message for a user who never comes.
    void anEndDuringTheStartUpMessageEndsTheProgram()
    {
        QFETCH(QString, ending);
        ProgramRun run;
        QVERIFY(QDir().mkpath(run.ConfigFolder() + QStringLiteral("OperationsLog.txt")));
        QProcess program;
        run.Start(program);
        QVERIFY(program.waitForStarted());
        // The cache folder is made after the signal handlers are in place and just
        // before the log is opened.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(run.ConfigFolder() + QStringLiteral("Temp/Cache")).exists(), 30000);

        if (ending == QStringLiteral("close request"))
            QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        else
            ::kill(static_cast<pid_t>(program.processId()), ending == QStringLiteral("SIGTERM") ? SIGTERM : SIGHUP);
        QVERIFY2(program.waitForFinished(30000), "the program still waits in its start-up message");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProgramStartup)
#include "tst_program_startup.moc"
