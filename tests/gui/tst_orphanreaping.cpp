// Background processes that scripts leave behind are adopted by the program and reaped
// as they end, in every interpreter mode, while every exit code that a script or the
// process runner waits for still arrives. A suite of its own: it reaps the children of
// this process as the program does.

#include <QtTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "ChildProgram.h"
#include "KvDescendantProcesses.h"
#include "KvOrphanReaper.h"
#include "ScriptRunRig.h"
#include "TempFolder.h"
#include "Ttoolfilemanager.h"

namespace {

// The children of this process that have ended and wait to be reaped.
QList<pid_t> ZombieChildren()
{
    QList<pid_t> zombies;
    DIR* folder = ::opendir("/proc");
    while (const dirent* item = folder != nullptr ? ::readdir(folder) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atol(item->d_name));
        const std::vector<std::string> fields = pid > 0 ? ProcessStatFields(pid) : std::vector<std::string>();
        if (fields.size() > 1 && fields[1] == std::to_string(::getpid()) && fields[0] == "Z")
            zombies << pid;
    }
    if (folder != nullptr)
        ::closedir(folder);
    return zombies;
}

} // namespace

class TestOrphanReaping : public QObject
{
    Q_OBJECT

private:
    TempFolder temp;
    TKvFileToolManager catalogue;
    std::unique_ptr<ScriptRunRig> rig;
    std::unique_ptr<TOrphanReaper> reaper;

private slots:
    // As the program does at its start.
    void initTestCase()
    {
        QVERIFY(AdoptOrphanedDescendants());
        reaper = std::make_unique<TOrphanReaper>();
        QVERIFY(reaper->Running());
        QDir().mkpath(QString::fromStdString(temp.file("Temp")));
        temp.write("tools/t.tool", "@id=orphans\n@label=orphans\n@type=search\n@commandlineapp=" + TestDataDir() +
                                       "scripts/leave_orphans.py\n@embeddable=true\n@\n");
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(temp.file("tools"));
        catalogue.ReloadTools();
        rig = std::make_unique<ScriptRunRig>(catalogue);
    }

    void cleanupTestCase()
    {
        rig.reset();
        reaper.reset();
    }

    void backgroundProcessesLeaveNoZombie_data() { AddInterpreterModeRows(); }
    void backgroundProcessesLeaveNoZombie()
    {
        QFETCH(int, mode);
        rig->UseMode(mode, {temp.file("Temp"), temp.file("Tools"), temp.path(), temp.file("Temp/Cache")});
        std::string output;
        QVERIFY2(rig->scripts->RunScriptEntry(1, "Apple", output, "orphans", "Run orphans", "", ""),
                 rig->LastError().c_str());
        QCOMPARE(output, std::string("label=orphans|||url=http://127.0.0.1/orphans|||wrong=0|||run=3|||system=3\r\n"));
        QVERIFY(QTest::qWaitFor([] { return ZombieChildren().isEmpty(); }, 60000));
    }

    // The runner's child leaves sleeps behind that end (and are reaped) while later
    // runs go on; each run still reads its child's own exit code.
    void processRunnerReadsItsChildsExitCode()
    {
        TTovAppRunner& runner = *rig->runner;
        runner.SetAppName(QStringLiteral("/bin/sh"));
        runner.SetComlineArgs(QStringLiteral("-c \"sleep 0.1 >/dev/null 2>&1 & exit 3\""));
        for (int i = 0; i < 20; ++i) {
            QVERIFY(runner.RunProcess());
            QCOMPARE(runner.roErrorStrings(), QString());
            QCOMPARE(runner.roExitCode(), 3u);
        }
        QVERIFY(QTest::qWaitFor([] { return ZombieChildren().isEmpty(); }, 60000));
    }
};

QTEST_MAIN(TestOrphanReaping)
#include "tst_orphanreaping.moc"
