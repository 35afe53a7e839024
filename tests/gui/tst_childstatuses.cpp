// Every exit code that a script or the process runner waits for arrives, in every
// interpreter mode: also for a child whose shell left a background process behind,
// and for a child started on a script's thread that has ended before it.

#include <QtTest>

#include <memory>
#include <string>

#include "ScriptRunRig.h"
#include "TempFolder.h"
#include "Ttoolfilemanager.h"

class TestChildStatuses : public QObject
{
    Q_OBJECT

private:
    TempFolder temp;
    TKvFileToolManager catalogue;
    std::unique_ptr<ScriptRunRig> rig;

    void AddTool(const std::string& id, const std::string& script)
    {
        temp.write("tools/" + id + ".tool", "@id=" + id + "\n@label=" + id + "\n@type=search\n@commandlineapp=" +
                                                TestDataDir() + "scripts/" + script + "\n@embeddable=true\n@\n");
    }

private slots:
    void initTestCase()
    {
        QDir().mkpath(QString::fromStdString(temp.file("Temp")));
        AddTool("orphans", "leave_orphans.py");
        AddTool("threads", "children_of_ended_threads.py");
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(temp.file("tools"));
        catalogue.ReloadTools();
        rig = std::make_unique<ScriptRunRig>(catalogue);
    }

    void cleanupTestCase() { rig.reset(); }

    void scriptsReadTheirChildrensExitCodes_data() { AddInterpreterModeRows(); }
    void scriptsReadTheirChildrensExitCodes()
    {
        QFETCH(int, mode);
        rig->UseMode(mode, {temp.file("Temp"), temp.file("Tools"), temp.path(), temp.file("Temp/Cache")});
        std::string output;
        QVERIFY2(rig->scripts->RunScriptEntry(1, "Apple", output, "orphans", "Run orphans", "", ""),
                 rig->LastError().c_str());
        QCOMPARE(output, std::string("label=orphans|||url=http://127.0.0.1/orphans|||wrong=0|||run=3|||system=3\r\n"));
        QVERIFY2(rig->scripts->RunScriptEntry(1, "Apple", output, "threads", "Run threads", "", ""),
                 rig->LastError().c_str());
        QCOMPARE(output, std::string("label=threads|||url=http://127.0.0.1/threads|||wrong=0|||count=20\r\n"));
    }

    // The runner's child leaves sleeps behind that end while later runs go on; each
    // run still reads its child's own exit code.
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
    }
};

QTEST_MAIN(TestChildStatuses)
#include "tst_childstatuses.moc"
