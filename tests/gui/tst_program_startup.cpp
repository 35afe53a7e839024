#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "ChildProgram.h"
#include "LocalHttpServer.h"
#include "OneInstance.h"
#include "PythonLiteral.h"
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

    // The program from the build, or a copy in a folder of the test's own (where a
    // key file beside it cannot disturb other tests).
    void Start(QProcess& process, const QString& program = ProgramPath(),
               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) const
    {
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(channels);
        process.start(program, {});
    }

    // Starts the program and waits until its log has its start banner.
    bool StartUntilLogged(QProcess& process) const
    {
        Start(process);
        return process.waitForStarted() &&
               QTest::qWaitFor([this] { return Log().contains(QStringLiteral("::: [ Starting ")); }, 30000);
    }

    // The embedded interpreter has started; the start-up's last steps run in the same
    // turn of the program's event loop, before any request sent now is taken.
    int InterpreterStarts() const { return Log().count(QStringLiteral("Embedded python info: ")); }
    bool StartUntilReady(QProcess& process, const QString& program = ProgramPath()) const
    {
        const int before = InterpreterStarts();
        Start(process, program);
        return process.waitForStarted() && QTest::qWaitFor([&] { return InterpreterStarts() > before; }, 60000);
    }

    void SetVariable(const QString& name, const QString& value) { m_environment.insert(name, value); }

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

// A program folder of a test's own: the built program file (a hard link or a copy:
// the program finds its folder through /proc/self/exe), its supervisor and the shipped embedder
// module, with Python lines added at its end. Returns the program file's path.
QString MakeProgramFolder(const TempFolder& folder, const QByteArray& embedderAddition = QByteArray())
{
    const QString programFolder = QString::fromStdString(folder.path());
    const QString program = programFolder + QStringLiteral("morvanta");
    if (::link(QFile::encodeName(ProgramRun::ProgramPath()).constData(), QFile::encodeName(program).constData()) != 0 &&
        !QFile::copy(ProgramRun::ProgramPath(), program))
        return QString();
    // The supervising parent's own program, as beside the built one.
    if (!QFile::copy(qEnvironmentVariable("MV_PROGRAM_DIR") + QStringLiteral("/morvanta-supervisor"),
                     programFolder + QStringLiteral("morvanta-supervisor")))
        return QString();
    QDir().mkpath(programFolder + QStringLiteral("Tools/scripts"));
    QFile shipped(qEnvironmentVariable("MV_PROGRAM_DIR") + QStringLiteral("/Tools/scripts/mvqembedder.py"));
    QFile module(programFolder + QStringLiteral("Tools/scripts/mvqembedder.py"));
    if (!shipped.open(QIODevice::ReadOnly) || !module.open(QIODevice::WriteOnly))
        return QString();
    module.write(shipped.readAll() + embedderAddition);
    return program;
}

int SignalNamed(const QString& name)
{
    if (name == QStringLiteral("SIGHUP"))
        return SIGHUP;
    if (name == QStringLiteral("SIGINT"))
        return SIGINT;
    return SIGTERM;
}

// Whether every thread of a process has stopped: a signal only asks for the stop,
// which each thread makes when it next runs, so on a loaded machine it comes a while
// later, and meanwhile the copy's socket thread could still answer.
bool ProcessStopped(pid_t pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return false;
    for (const QString& thread : threads) {
        QFile stat(tasks + QLatin1Char('/') + thread + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype nameEnd = line.lastIndexOf(')');
        if (nameEnd < 0 || line.size() <= nameEnd + 2 || line.at(nameEnd + 2) != 'T')
            return false;
    }
    return true;
}

// The program itself: the one child of the supervising parent that the test started.
pid_t ProgramBelow(const QProcess& parent)
{
    const auto pid = static_cast<pid_t>(parent.processId());
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> pids = children.readAll().trimmed().split(' ');
    return pids.size() == 1 ? static_cast<pid_t>(pids.front().toInt()) : -1;
}

// Puts a FIFO or a link to /dev/zero at path: an ordinary reader would wait on the
// first for good and never finish the second.
bool MakeSpecialFile(const QString& path, const QString& kind)
{
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    if (kind == QStringLiteral("FIFO"))
        return ::mkfifo(name.constData(), 0600) == 0;
    return ::symlink("/dev/zero", name.constData()) == 0;
}

class TestProgramStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::ProgramPath()), qPrintable(ProgramRun::ProgramPath()));
        // A program folder of this test's own, for a key file beside the program: the
        // program file (linked when it can be) and the embedder module it starts with.
        m_programFolder = QString::fromStdString(m_ownProgram.path());
        m_ownProgramPath = m_programFolder + QStringLiteral("morvanta");
        const QByteArray built = QFile::encodeName(ProgramRun::ProgramPath());
        if (::link(built.constData(), QFile::encodeName(m_ownProgramPath).constData()) != 0)
            QVERIFY(QFile::copy(ProgramRun::ProgramPath(), m_ownProgramPath));
        const QString module = QStringLiteral("Tools/scripts/mvqembedder.py");
        QVERIFY(QDir().mkpath(m_programFolder + QStringLiteral("Tools/scripts")));
        QVERIFY(QFile::copy(qEnvironmentVariable("MV_PROGRAM_DIR") + QLatin1Char('/') + module, m_programFolder + module));
    }

    void specialFilesDoNotHoldTheStartUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("FIFO");
        QTest::newRow("link to /dev/zero") << QStringLiteral("link to /dev/zero");
    }

    // The key file beside the program and the operations log are both special files.
    // The key file reads as one without keys, so the per-user folder is made; the log
    // cannot be opened, so its start-up message waits, and SIGTERM ends it through
    // the normal close (exit code 0, not the signal).
    void specialFilesDoNotHoldTheStartUp()
    {
        QFETCH(QString, kind);
        ProgramRun run;
        const QString keyFile = m_programFolder + QStringLiteral("ConfigDir.ini");
        const auto removeKeyFile = qScopeGuard([&keyFile] { QFile::remove(keyFile); });
        QVERIFY(MakeSpecialFile(keyFile, kind));
        QVERIFY(QDir().mkpath(run.ConfigFolder()));
        QVERIFY(MakeSpecialFile(run.ConfigFolder() + QStringLiteral("OperationsLog.txt"), kind));
        QProcess program;
        run.Start(program, m_ownProgramPath);
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(run.ConfigFolder() + QStringLiteral("Temp/Cache")).exists(), 30000);
        QVERIFY(!program.waitForFinished(300));  // waits for the user, not in a read

        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY2(program.waitForFinished(30000), "the program still hangs in its start-up");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // A running copy that does not answer (here: stopped) must not swallow a second
    // start: the second copy names the process and ends with an error. SIGINT then
    // closes the first copy as SIGTERM would.
    void aSecondStartIsNotSilentWhenTheFirstDoesNotAnswer()
    {
        ProgramRun run;
        QProcess first;
        // In a process group of its own: in an orphaned group (the test's own, when it
        // runs in the background) a stopped process makes the kernel send SIGHUP and
        // SIGCONT to the whole group as soon as any member exits, and the copy would
        // wake up, take the hand-over and close.
        first.setChildProcessModifier([] { ::setpgid(0, 0); });
        QVERIFY(run.StartUntilLogged(first));
        const pid_t firstPid = ProgramBelow(first);
        QVERIFY(firstPid > 0);
        ::kill(firstPid, SIGSTOP);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessStopped(firstPid), 30000);

        QProcess second;
        run.Start(second, ProgramRun::ProgramPath(), QProcess::SeparateChannels);
        QVERIFY(second.waitForStarted());
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += second.readAllStandardError()).contains("does not answer"), 30000);
        ::kill(firstPid, SIGCONT);
        // The message names the process that holds the lock; the copy then waits in a
        // message box, which SIGTERM ends.
        QVERIFY2(errors.contains("(process " + QByteArray::number(firstPid) + ")"), errors.constData());
        QCOMPARE(second.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);

        ::kill(static_cast<pid_t>(first.processId()), SIGINT);
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(run.Log().count(QStringLiteral("::: [ Program ends on ")), 1);
    }

    // The first copy's start-up is busy: its embedded interpreter imports a module that
    // waits until the test lets it go. A second start meanwhile (a double-click, a file
    // manager opening a project) is handed over and ends well, and the first copy then
    // finishes its start-up and closes as usual.
    void aSecondStartDuringABusyStartUpIsHandedOver()
    {
        TempFolder programFolder;
        const QString folder = QString::fromStdString(programFolder.path());
        const QString programPath = folder + QStringLiteral("morvanta");
        if (::link(QFile::encodeName(ProgramRun::ProgramPath()).constData(), QFile::encodeName(programPath).constData()) != 0)
            QVERIFY(QFile::copy(ProgramRun::ProgramPath(), programPath));
        QFile shipped(qEnvironmentVariable("MV_PROGRAM_DIR") + QStringLiteral("/Tools/scripts/mvqembedder.py"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const std::string busy = programFolder.file("busy");
        const std::string release = programFolder.file("release");
        programFolder.write("Tools/scripts/mvqembedder.py",
                            "import os as _os, time as _time\n"
                            "open(" + PythonLiteral(busy) + ", 'w').close()\n"
                            "_until = _time.monotonic() + 120\n"
                            "while not _os.path.exists(" + PythonLiteral(release) + ") and _time.monotonic() < _until:\n"
                            "    _time.sleep(0.02)\n" +
                                shipped.readAll().toStdString());

        ProgramRun run;
        QProcess first;
        run.Start(first, programPath);
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(busy)), 60000);

        QProcess second;
        run.Start(second, ProgramRun::ProgramPath(), QProcess::SeparateChannels);
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(run.InterpreterStarts(), 0);  // the first copy was still busy

        programFolder.write("release", "");
        QTRY_VERIFY_WITH_TIMEOUT(run.InterpreterStarts() == 1, 60000);
        QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        const QString log = run.Log();
        QCOMPARE(log.count(QStringLiteral("::: [ Starting ")), 1);
        QCOMPARE(log.count(QStringLiteral("::: [ Program ends on ")), 1);
    }

    void closeRequestEndsTheProgramWithBothBanners()
    {
        ProgramRun run;
        QProcess program;
        QVERIFY(run.StartUntilLogged(program));
        QVERIFY(run.Log().contains(QStringLiteral("::: [ Starting Morvanta v.1.11.01 on ")));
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
        QVERIFY(run.StartUntilLogged(first));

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
        QTest::newRow("SIGINT") << QStringLiteral("SIGINT");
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
            ::kill(static_cast<pid_t>(program.processId()), SignalNamed(ending));
        QVERIFY2(program.waitForFinished(30000), "the program still waits in its start-up message");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(run.ReadConfigFile(QStringLiteral("morvanta.ini")), settings);
    }

    void processesOfEmbeddedPythonEndWithTheProgram_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
        QTest::newRow("close request") << QStringLiteral("close request");
    }

    // The embedded interpreter starts its children from the program itself, in no
    // process group of their own: they end when the program ends. Here the embedder
    // module starts one as the interpreter starts with the program.
    void processesOfEmbeddedPythonEndWithTheProgram()
    {
        QFETCH(QString, ending);
        TempFolder folder;
        const QString programFolder = QString::fromStdString(folder.path());
        const QString program = MakeProgramFolder(
            folder, "\nimport subprocess as _subprocess\n"
                    "_sleeper = _subprocess.Popen([\"sleep\", \"100000\"], stdout=_subprocess.DEVNULL)\n"
                    "with open(os.environ[\"MV_TEST_PID_FILE\"], \"w\") as _pid_file:\n"
                    "    _pid_file.write(str(_sleeper.pid))\n");
        QVERIFY(!program.isEmpty());
        const QString pidFile = programFolder + QStringLiteral("sleeper.pid");

        ProgramRun run;
        run.SetVariable(QStringLiteral("MV_TEST_PID_FILE"), pidFile);
        QProcess morvanta;
        run.Start(morvanta, program);
        QVERIFY(morvanta.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile(pidFile).size() > 0, 30000);
        QFile pidText(pidFile);
        QVERIFY(pidText.open(QIODevice::ReadOnly));
        const auto sleeper = static_cast<pid_t>(pidText.readAll().toInt());
        QVERIFY(sleeper > 0);
        QVERIFY(!ProcessEnded(sleeper));

        if (ending == QStringLiteral("close request"))
            QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        else
            ::kill(static_cast<pid_t>(morvanta.processId()), SIGTERM);
        QVERIFY(morvanta.waitForFinished(30000));
        QCOMPARE(morvanta.exitCode(), 0);
        const bool ended = WaitForProcessEnd(sleeper);
        if (!ended)
            KillLeftover(sleeper);
        QVERIFY(ended);
    }

    void theProgramEndsWhateverItsWorkersDo_data()
    {
        QTest::addColumn<QString>("worker");
        QTest::addColumn<QString>("ending");
        for (const char* worker : {"update check held", "interpreter held by a thread",
                                   "interpreter's lock kept by a thread in a C call",
                                   "interpreter start held by its module"}) {
            for (const char* ending : {"SIGTERM", "close request"})
                QTest::addRow("%s, %s", worker, ending) << QString::fromLatin1(worker) << QString::fromLatin1(ending);
        }
    }

    // A worker that nothing can stop does not hold up the end: the start-up update
    // check's download waits where no abort reaches it, or a script left a thread
    // running (not a daemon) that the interpreter's stop would wait for forever, or the
    // interpreter's module never returns from its import, so its start never ends, or
    // a thread a script left keeps the interpreter's lock inside one long C call (a
    // huge sum), so no call into the interpreter gets it. The program still ends, with
    // its end banner.
    void theProgramEndsWhateverItsWorkersDo()
    {
        QFETCH(QString, worker);
        QFETCH(QString, ending);
        const bool check = worker == QStringLiteral("update check held");
        const bool importHeld = worker == QStringLiteral("interpreter start held by its module");
        const bool lockKept = worker == QStringLiteral("interpreter's lock kept by a thread in a C call");
        TempFolder folder;
        TempFolder updateInfo;
        const QString busy = QString::fromStdString(folder.file("busy"));
        QByteArray embedderAddition;
        if (importHeld)
            embedderAddition = "\nimport time as _time\n"
                               "open(os.environ[\"MV_TEST_BUSY_FILE\"], \"w\").close()\n"
                               "_time.sleep(100000)\n";
        else if (lockKept)
            // The thread begins its sum once the start has ended, and so let go of the lock.
            embedderAddition = "\n_mv_communicate = MvqGlobalCi_Communicate\n"
                               "def MvqGlobalCi_Communicate(command, argument):\n"
                               "    if command == 'GetInfo':\n"
                               "        import threading as _threading, time as _time\n"
                               "        def _compute():\n"
                               "            log = os.environ['MV_TEST_LOG_FILE']\n"
                               "            while not (os.path.exists(log) and 'Embedded python info: ' in\n"
                               "                       open(log, encoding='utf-8', errors='replace').read()):\n"
                               "                _time.sleep(0.05)\n"
                               "            open(os.environ['MV_TEST_BUSY_FILE'], 'w').close()\n"
                               "            sum(range(10 ** 12))\n"
                               "        _threading.Thread(target=_compute, daemon=True).start()\n"
                               "    return _mv_communicate(command, argument)\n";
        else if (!check)
            embedderAddition = "\nimport threading as _threading, time as _time\n"
                               "_threading.Thread(target=_time.sleep, args=(100000,), daemon=False).start()\n"
                               "open(os.environ[\"MV_TEST_BUSY_FILE\"], \"w\").close()\n";
        const QString program = MakeProgramFolder(folder, embedderAddition);
        QVERIFY(!program.isEmpty());
        ProgramRun run;
        if (check) {
            QVERIFY(QFile::copy(QStringLiteral(MV_HELD_NETWORK_MODULE_DIR "/morvanta_network.so"),
                                QString::fromStdString(folder.file("morvanta_network.so"))));
            // The download never starts a request: the module holds it first.
            updateInfo.write("Morvanta.qzupdate", "<WebPage>https://morvanta.example.org/</WebPage>\r\n"
                                                  "<Version>1.11.01</Version>\r\n"
                                                  "<VersionFileRemote>http://127.0.0.1:9/v.txt</VersionFileRemote>\r\n");
            run.SetVariable(QStringLiteral("MORVANTA_UPDATE_INFO_FOLDER"), QString::fromStdString(updateInfo.path()));
            run.SetVariable(QStringLiteral("MV_HELD_DOWNLOAD_ENTERED"), busy);
        } else {
            run.SetVariable(QStringLiteral("MV_TEST_BUSY_FILE"), busy);
            run.SetVariable(QStringLiteral("MV_TEST_LOG_FILE"), run.ConfigFolder() + QStringLiteral("OperationsLog.txt"));
        }
        QProcess morvanta;
        if (importHeld) {
            run.Start(morvanta, program); // its start never ends
            QVERIFY(morvanta.waitForStarted());
        } else {
            QVERIFY(run.StartUntilReady(morvanta, program));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(busy), 30000);

        if (ending == QStringLiteral("close request"))
            QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        else
            ::kill(static_cast<pid_t>(morvanta.processId()), SIGTERM);
        QVERIFY2(morvanta.waitForFinished(30000), "the program waits for its worker");
        QCOMPARE(morvanta.exitStatus(), QProcess::NormalExit);
        QCOMPARE(morvanta.exitCode(), 0);
        const QString log = run.Log();
        QVERIFY2(log.endsWith(QStringLiteral(" ] :::\r\n")) && log.contains(QStringLiteral("::: [ Program ends on ")),
                 qPrintable(log));
        if (importHeld)
            QVERIFY2(log.contains(QStringLiteral("was still starting when the program ended")), qPrintable(log));
    }

    // The close takes its full time: a thread the embedder module left running holds
    // the interpreter's stop. From the moment the end begins (its first step saves the
    // settings) the copy takes no hand-over: it answers that it is ending. A second
    // start made then waits for it to go and runs as the only copy.
    void aSecondStartDuringTheEndRunsAfterIt()
    {
        TempFolder folder;
        const QString busy = QString::fromStdString(folder.file("busy"));
        const QString program = MakeProgramFolder(
            folder, "\nimport threading as _threading, time as _time\n"
                    "_threading.Thread(target=_time.sleep, args=(100000,), daemon=False).start()\n"
                    "open(os.environ[\"MV_TEST_BUSY_FILE\"], \"w\").close()\n");
        QVERIFY(!program.isEmpty());
        ProgramRun run;
        run.SetVariable(QStringLiteral("MV_TEST_BUSY_FILE"), busy);
        QProcess first;
        QVERIFY(run.StartUntilReady(first, program));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(busy), 30000);
        const QString settings = run.ConfigFolder() + QStringLiteral("morvanta.ini");
        QVERIFY(!QFile::exists(settings));

        QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        QVERIFY(QTest::qWaitFor([&settings] { return QFile::exists(settings); }, 30000));
        const TInstanceAnswer answer = TOneInstance::SendParameters(run.SocketPath(), {QStringLiteral("late")});
        QVERIFY2(answer != TInstanceAnswer::Taken, "an ending copy took a second start's parameters");
        QProcess second;
        run.Start(second);
        QVERIFY(second.waitForStarted());

        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(run.Log().count(QStringLiteral("::: [ Starting ")) == 2, 60000);
        QCOMPARE(second.state(), QProcess::Running);
        const QString log = run.Log();
        QVERIFY2(log.lastIndexOf(QStringLiteral("::: [ Starting ")) > log.indexOf(QStringLiteral("::: [ Program ends on ")),
                 qPrintable(log));
        QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(run.Log().count(QStringLiteral("::: [ Program ends on ")), 2);
    }

    // SIGTERM begins the end, and a second signal (a double Ctrl+C) comes while the end
    // ends what a script left running: a process that ignores SIGTERM and notes it.
    // The program still gives it SIGKILL, and exits as the first signal had it.
    void aSecondSignalDuringTheEndStillEndsTheScriptsProcesses()
    {
        TempFolder folder;
        folder.write("ignores_term.py", "import os, signal, time\n"
                                        "def _noted(*_):\n"
                                        "    open(os.environ['MV_TEST_TERM_FILE'], 'w').close()\n"
                                        "signal.signal(signal.SIGTERM, _noted)\n"
                                        "with open(os.environ['MV_TEST_PID_FILE'] + '.part', 'w') as pid_file:\n"
                                        "    pid_file.write(str(os.getpid()))\n"
                                        "os.rename(os.environ['MV_TEST_PID_FILE'] + '.part', os.environ['MV_TEST_PID_FILE'])\n"
                                        "while True:\n"
                                        "    time.sleep(1)\n");
        const QString program = MakeProgramFolder(
            folder, QByteArray("\nimport subprocess as _subprocess\n"
                               "_subprocess.Popen([\"python3\", ") +
                        QByteArray::fromStdString(PythonLiteral(folder.file("ignores_term.py"))) +
                        "], stdout=_subprocess.DEVNULL)\n");
        QVERIFY(!program.isEmpty());
        const QString pidFile = QString::fromStdString(folder.file("child.pid"));
        const QString termFile = QString::fromStdString(folder.file("termed"));
        ProgramRun run;
        run.SetVariable(QStringLiteral("MV_TEST_PID_FILE"), pidFile);
        run.SetVariable(QStringLiteral("MV_TEST_TERM_FILE"), termFile);
        QProcess morvanta;
        run.Start(morvanta, program);
        QVERIFY(morvanta.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 60000);
        QFile pidText(pidFile);
        QVERIFY(pidText.open(QIODevice::ReadOnly));
        const auto child = static_cast<pid_t>(pidText.readAll().toInt());
        QVERIFY(child > 0);
        const auto killChild = qScopeGuard([child] { KillLeftover(child); });

        const auto morvantaPid = static_cast<pid_t>(morvanta.processId());
        ::kill(morvantaPid, SIGTERM);
        QVERIFY(QTest::qWaitFor([&termFile] { return QFile::exists(termFile); }, 60000));
        ::kill(morvantaPid, SIGINT);
        QVERIFY(morvanta.waitForFinished(30000));
        QCOMPARE(morvanta.exitStatus(), QProcess::NormalExit);
        QCOMPARE(morvanta.exitCode(), 0);
        QVERIFY2(WaitForProcessEnd(child), "the script's process outlived the program");
        QVERIFY(run.Log().contains(QStringLiteral("::: [ Program ends on ")));
    }

    // A script in the embedded interpreter starts children on threads that end before
    // the children do (a thread pool), and waits for them afterwards: each reports its
    // own exit code. Here the embedder module does it as the interpreter starts.
    void childrenOfEndedScriptThreadsKeepTheirStatus()
    {
        TempFolder folder;
        const QString statusFile = QString::fromStdString(folder.file("statuses"));
        const QString program = MakeProgramFolder(
            folder, "\nimport concurrent.futures as _futures, subprocess as _subprocess, threading as _threading\n"
                    "def _mv_statuses():\n"
                    "    with _futures.ThreadPoolExecutor(max_workers=4) as pool:\n"
                    "        children = list(pool.map(lambda _: _subprocess.Popen(['sh', '-c', 'sleep 1; exit 4']),\n"
                    "                                 range(20)))\n"
                    "    codes = ' '.join(str(child.wait()) for child in children)\n"
                    "    with open(os.environ['MV_TEST_STATUS_FILE'] + '.part', 'w') as target:\n"
                    "        target.write(codes)\n"
                    "    os.rename(os.environ['MV_TEST_STATUS_FILE'] + '.part', os.environ['MV_TEST_STATUS_FILE'])\n"
                    "_threading.Thread(target=_mv_statuses, daemon=True).start()\n");
        QVERIFY(!program.isEmpty());
        ProgramRun run;
        run.SetVariable(QStringLiteral("MV_TEST_STATUS_FILE"), statusFile);
        QProcess morvanta;
        run.Start(morvanta, program);
        QVERIFY(morvanta.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(statusFile), 60000);
        QFile statuses(statusFile);
        QVERIFY(statuses.open(QIODevice::ReadOnly));
        QCOMPARE(statuses.readAll(), QByteArray("4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4"));
        QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 1024, 98, 99));
        QVERIFY(morvanta.waitForFinished(30000));
        QCOMPARE(morvanta.exitCode(), 0);
    }

    // Shells a script left behind ignore SIGTERM and start background processes
    // without a pause, half of them in sessions of their own: nothing of them outlives
    // the program, and the program's own status is its parent's.
    void forkingShellsThatIgnoreTheEndDoNotOutliveIt()
    {
        TempFolder folder;
        const QString busy = QString::fromStdString(folder.file("busy"));
        const QString program = MakeProgramFolder(
            folder, "\nimport subprocess as _subprocess\n"
                    "for _i in range(6):\n"
                    "    _subprocess.Popen(([] if _i % 2 else ['setsid']) +\n"
                    "                      ['sh', '-c', \"trap '' TERM; while :; do sleep 1003 & done\"],\n"
                    "                      stdout=_subprocess.DEVNULL, stderr=_subprocess.DEVNULL)\n"
                    "open(os.environ['MV_TEST_BUSY_FILE'], 'w').close()\n");
        QVERIFY(!program.isEmpty());
        const QString token = QStringLiteral("forking-%1").arg(::getpid());
        ProgramRun run;
        run.SetVariable(QStringLiteral("MV_TEST_BUSY_FILE"), busy);
        run.SetVariable(QStringLiteral("MV_TEST_TOKEN"), token);
        QProcess morvanta;
        QVERIFY(run.StartUntilReady(morvanta, program));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(busy), 30000);
        ::kill(static_cast<pid_t>(morvanta.processId()), SIGTERM);
        QVERIFY(morvanta.waitForFinished(30000));
        QCOMPARE(morvanta.exitStatus(), QProcess::NormalExit);
        QCOMPARE(morvanta.exitCode(), 0);
        std::vector<pid_t> left;
        const bool none = QTest::qWaitFor(
            [&] { return (left = ProcessesCarrying("MV_TEST_TOKEN=" + token.toStdString())).empty(); }, 30000);
        for (const pid_t pid : left)
            KillLeftover(pid);
        QVERIFY2(none, qPrintable(QStringLiteral("%1 processes outlived the program").arg(left.size())));
    }

    // What the user typed is kept by the close and read at the next start, whole.
    void theInputTextIsKeptAcrossTwoRuns()
    {
        ProgramRun run;
        QByteArray input;
        for (int i = 0; input.size() <= 200000; ++i)
            input += "input line " + QByteArray::number(i) + "\r\n";
        // The first run starts a new project from the shipped template, which brings
        // its sample items; the text is kept across the runs after it.
        QFile sample(qEnvironmentVariable("MV_PROGRAM_DIR") +
                     QStringLiteral("/ProjectData/NewProjectTemplate.mvqproject_inputs.txt"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray sampleItems = sample.readAll();
        for (int round = 0; round < 3; ++round) {
            if (round == 1)
                run.WriteConfigFile(QStringLiteral("Morvanta_inputs.txt"), input);
            QProcess program;
            QVERIFY(run.StartUntilReady(program));
            QVERIFY(TOneInstance::SendCloseRequest(run.SocketPath(), 16, 98, 99));
            QVERIFY(program.waitForFinished(30000));
            QCOMPARE(program.exitCode(), 0);
            QCOMPARE(run.ReadConfigFile(QStringLiteral("Morvanta_inputs.txt")), round == 0 ? sampleItems : input);
            const QByteArray settings = run.ReadConfigFile(QStringLiteral("morvanta.ini"));
            QVERIFY(settings.startsWith("[MainForm.rsPropSaver]\r\n"));
            // The first run cleared the first-use option.
            QVERIFY(settings.contains("\r\nCheckBox_FirstUse.Checked=\"False\"\r\n"));
        }
    }

private:
    TempFolder m_ownProgram;
    QString m_programFolder;
    QString m_ownProgramPath;
};

QTEST_GUILESS_MAIN(TestProgramStartup)
#include "tst_program_startup.moc"
