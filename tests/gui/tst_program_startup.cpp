#include <QtTest>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>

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

    QString Log() const
    {
        QFile file(m_configFolder + QStringLiteral("OperationsLog.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void WriteConfigFile(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(m_configFolder);
        QFile file(m_configFolder + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray ReadConfigFile(const QString& name) const
    {
        QFile file(m_configFolder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
        // The settings were not loaded yet: closing must not write defaults over them.
        const QByteArray settings("[MainForm.rsPropSaver]\r\nacEditScoreThreshold.Text=\"7\"\r\n\r\n");
        run.WriteConfigFile(QStringLiteral("morvanta.ini"), settings);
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
        QCOMPARE(run.ReadConfigFile(QStringLiteral("morvanta.ini")), settings);
    }

    // What the user typed is kept by the close and read at the next start, whole.
    void theInputTextIsKeptAcrossTwoRuns()
    {
        ProgramRun run;
        QByteArray input;
        for (int i = 0; input.size() <= 200000; ++i)
            input += "input line " + QByteArray::number(i) + "\r\n";
        // The first run starts a new project, which empties the input pane; the text
        // is kept across the runs after it.
        for (int round = 0; round < 3; ++round) {
            if (round == 1)
                run.WriteConfigFile(QStringLiteral("Morvanta_inputs.txt"), input);
            QProcess program;
            run.Start(program);
            QVERIFY(program.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(run.Log().count(QStringLiteral("::: [ Starting ")) == round + 1, 30000);
            QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 16, 98, 99));
            QVERIFY(program.waitForFinished(30000));
            QCOMPARE(program.exitCode(), 0);
            QCOMPARE(run.ReadConfigFile(QStringLiteral("Morvanta_inputs.txt")), round == 0 ? QByteArray() : input);
            const QByteArray settings = run.ReadConfigFile(QStringLiteral("morvanta.ini"));
            QVERIFY(settings.startsWith("[MainForm.rsPropSaver]\r\n"));
            // The first run cleared the first-use option.
            QVERIFY(settings.contains("\r\nCheckBox_FirstUse.Checked=\"False\"\r\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestProgramStartup)
#include "tst_program_startup.moc"
