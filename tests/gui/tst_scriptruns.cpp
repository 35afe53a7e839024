// Scripts run for real: a python3 child (mode 0), the embedded interpreter (mode 1) and
// the script file itself (mode 2), through the process runner the main window uses.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "ScriptRunRig.h"
#include "TempFolder.h"
#include "Ttoolfilemanager.h"

namespace {

std::string ToolText(const std::string& id, const std::string& script)
{
    return "@id=" + id + "\n@label=" + id + "\n@type=search\n@commandlineapp=" + TestDataDir() + "scripts/" + script +
           "\n@\n";
}

QStringList ArgumentsWritten(const std::string& output)
{
    const std::string marker = "args=";
    const size_t at = output.find(marker);
    const size_t end = output.find("\r\n", at);
    if (at == std::string::npos || end == std::string::npos)
        return {};
    const QByteArray json = QByteArray::fromStdString(output.substr(at + marker.size(), end - at - marker.size()));
    QStringList arguments;
    for (const QJsonValue& value : QJsonDocument::fromJson(json).array())
        arguments << value.toString();
    return arguments;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

class TestScriptRuns : public QObject
{
    Q_OBJECT

private:
    TempFolder temp;
    TKvFileToolManager catalogue;
    std::unique_ptr<ScriptRunRig> rig;

    void UseMode(int mode)
    {
        rig->UseMode(mode, {temp.file("Temp"), temp.file("Tools"), temp.path(), temp.file("Temp/Cache")});
    }

    bool Run(const std::string& id, std::string& output, const std::string& itemArguments = "")
    {
        return rig->scripts->RunScriptEntry(1, "first line\r\nsecond line", output, id, "Run " + id, "",
                                            itemArguments);
    }

    std::string LastError() const { return rig->LastError(); }

    void modes_data() { AddInterpreterModeRows(); }

private slots:
    void initTestCase()
    {
        QDir().mkpath(QString::fromStdString(temp.file("Temp")));
        temp.write("tools/t.tool", ToolText("echo", "echo_args.py") + ToolText("fail", "fail_exit.py") +
                                       ToolText("toolerror", "tool_error.py") + ToolText("raise", "raise_error.py") +
                                       ToolText("print", "print_lines.py") +
                                       "@id=missing\n@commandlineapp=" + temp.file("nowhere/gone.py") + "\n");
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(temp.file("tools"));
        catalogue.ReloadTools();
        rig = std::make_unique<ScriptRunRig>(catalogue);
    }

    void cleanupTestCase() { rig.reset(); }

    void hostileItemValuesArriveUnchanged_data() { modes_data(); }
    void hostileItemValuesArriveUnchanged()
    {
        QFETCH(int, mode);
        UseMode(mode);
        const std::string label = "a\" --outfile \"evil.txt";
        const std::string search = "%CONFIGDIR% $(id) `id` \\\" caf\xc3\xa9";
        std::string output;
        QVERIFY2(Run("echo", output, ItemArguments(label, search, rig->host.pythonExe)), LastError().c_str());
        const QStringList arguments = ArgumentsWritten(output);
        const qsizetype at = arguments.indexOf("--label");
        QVERIFY(at >= 0);
        QCOMPARE(arguments.value(at + 1), QString::fromStdString(label));
        QCOMPARE(arguments.value(at + 2), QString("--search"));
        QCOMPARE(arguments.value(at + 3), QString::fromStdString(search));
        QCOMPARE(arguments.value(arguments.indexOf("--outfile") + 1),
                 QString::fromStdString(temp.file("Temp/mvq_output_Run_echo.txt")));
        QVERIFY(!QFile::exists(QString::fromStdString(temp.file("Temp/evil.txt"))));
        QVERIFY(Contains(output, "input=\"first line\\r\\nsecond line\""));
    }

    void printedOutputIsCapturedAndResultsRead_data() { modes_data(); }
    void printedOutputIsCapturedAndResultsRead()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output;
        QVERIFY2(Run("print", output), LastError().c_str());
        QCOMPARE(output, std::string("label=x|||url=http://127.0.0.1/y\r\n"));
        const std::string captured = rig->scripts->CapturedOutput();
        QVERIFY2(Contains(captured, "first") && Contains(captured, "second") && Contains(captured, "tail without end"),
                 captured.c_str());
    }

    void failingExitIsReportedWithItsOutput_data() { modes_data(); }
    void failingExitIsReportedWithItsOutput()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output = "stale";
        QVERIFY(!Run("fail", output));
        QCOMPARE(output, std::string());
        const std::string error = LastError();
        QVERIFY2(Contains(error, "Script execution error: Script failed to execute ("), error.c_str());
        QVERIFY2(Contains(error, "OUTPUT/ERRORS FROM SCRIPT:\r\n----------------------------------------\r\n"),
                 error.c_str());
        QVERIFY2(Contains(error, "going to fail"), error.c_str());
        QVERIFY2(Contains(error, ".\r\nStopping.."), error.c_str());
    }

    void toolErrorFailsTheRun_data() { modes_data(); }
    void toolErrorFailsTheRun()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output;
        QVERIFY(!Run("toolerror", output));
        const std::string error = LastError();
        QVERIFY2(Contains(error, "printed before the error"), error.c_str());
        QVERIFY2(Contains(error, "SCRIPT REPORTS FATAL ERROR: Site not reachable\r\nsecond line\r\n"), error.c_str());
    }

    void raisingScriptFailsAndTheNextRunWorks_data() { modes_data(); }
    void raisingScriptFailsAndTheNextRunWorks()
    {
        QFETCH(int, mode);
        UseMode(mode);
        const int startsBefore = rig->embeddedHost.CountLogged("Initializing embedded Python (");
        std::string output;
        QVERIFY(!Run("raise", output));
        const std::string error = LastError();
        QVERIFY2(Contains(error, "ValueError: boom from script"), error.c_str());
        QVERIFY2(Run("echo", output), LastError().c_str());
        if (mode == PythonModeEmbedded) {
            QVERIFY(rig->embeddedHost.CountLogged("Initializing embedded Python (") > startsBefore);
            QVERIFY(!rig->embedded->NeedsReinitialise());
        }
    }

    void missingProgram_data() { modes_data(); }
    void missingProgram()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output;
        QVERIFY(!Run("missing", output));
        const std::string error = LastError();
        if (mode == PythonModeDirect) {
            // Nothing starts; the runner says why, naming the program.
            QVERIFY2(Contains(error, "gone.py"), error.c_str());
            QVERIFY2(!Contains(error, "Script failed to execute"), error.c_str());
        } else {
            QVERIFY2(Contains(error, "Script failed to execute ("), error.c_str());
        }
    }
};

QTEST_MAIN(TestScriptRuns)
#include "tst_scriptruns.moc"
