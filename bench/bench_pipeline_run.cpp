// Timed program for a whole run.
//
//   bench_pipeline_run [--items N] [--scripts FOLDER]
//
// A Run of N items (default 100) through one search script that finds 10 results per
// item, one postprocess and one HTML output script, through the real windows, in
// mode 0 (python3 children) and mode 1 (embedded interpreter). Prints the wall time
// from the start of the run until the preview has loaded, the sum of the script
// calls, and the program's own share split into merging (with the search progress),
// grid fills, the output filter, the conversion with the output views, and the
// preview's load. A short run first starts the interpreter and the browser, so the
// measured run is one a user makes after the first of a session.
// Goal: with embedded scripts the program's own share is under 10 %.
// FOLDER holds mvqembedder.py (default: the build's Tools/scripts).

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QWebEnginePage>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "BenchSupport.h"
#include "Kvutils_win_mini.h"
#include "Main_pipeline.h"
#include "Main_python.h"
#include "Main_scripting.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "OutputBrowserModule.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* const kSearch = "import sys\n"
                            "args = sys.argv[1:]\n"
                            "label = args[args.index('--label') + 1]\n"
                            "with open(args[args.index('--outfile') + 1], 'w') as out:\n"
                            "    for i in range(10):\n"
                            "        out.write('label=%s|||url=http://site.example/%s/%d|||linktitle=%s result %d"
                            "|||score=%d|||excerpthtml=<b>%s</b> excerpt %d\\n' % (label, label, i, label, i, 100 - i,"
                            " label, i))\n";
const char* const kCopy = "import shutil, sys\n"
                          "args = sys.argv[1:]\n"
                          "shutil.copyfile(args[args.index('--infile') + 1], args[args.index('--outfile') + 1])\n";
const char* const kOutput = "import sys\n"
                            "args = sys.argv[1:]\n"
                            "lines = open(args[args.index('--infile') + 1]).read().splitlines()\n"
                            "with open(args[args.index('--outfile') + 1], 'w') as out:\n"
                            "    out.write('<!--OUTPUTFORMAT=HTML-->\\n<ul>\\n')\n"
                            "    for line in lines:\n"
                            "        f = dict(p.partition('=')[::2] for p in line.split('|||'))\n"
                            "        out.write('<li><a href=\"%s\">%s</a></li>\\n' % (f.get('url'), f.get('linktitle')))\n"
                            "    out.write('</ul>\\n')\n";

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ToolText(const std::string& id, const std::string& type, const std::string& script)
{
    return "@id=" + id + "\n@label=" + id + "\n@type=" + type + "\n@commandlineapp=%THISDIR%/" + script +
           "\n@embeddable=true\n@\n";
}

// The window's host, with the time spent in each part of the program counted.
class TimedHost : public TMainPipelineHost
{
public:
    using TMainPipelineHost::TMainPipelineHost;

    double scripts = 0;
    double searchLoop = 0;  // from the search's first step to its last, scripts included
    double searchScripts = 0;
    double gridFills = 0;
    double filtering = 0;
    double outputViews = 0;
    int failures = 0;

    bool RunScriptEntry(int kind, const std::string& input, std::string& output, const std::string& id,
                        const std::string& label, const std::string& options,
                        const std::string& itemArguments) override
    {
        const auto start = Clock::now();
        const bool ok = TMainPipelineHost::RunScriptEntry(kind, input, output, id, label, options, itemArguments);
        const double seconds = SecondsSince(start);
        scripts += seconds;
        if (kind == 1)
            searchScripts += seconds;
        failures += ok ? 0 : 1;
        return ok;
    }
    bool FillParsedInputGrid(const std::string& text) override
    {
        const auto start = Clock::now();
        const bool ok = TMainPipelineHost::FillParsedInputGrid(text);
        gridFills += SecondsSince(start);
        return ok;
    }
    void FillResultGrid(const std::string& results) override
    {
        const auto start = Clock::now();
        TMainPipelineHost::FillResultGrid(results);
        gridFills += SecondsSince(start);
    }
    std::string FilterResultsForOutput(int minimumScore) override
    {
        const auto start = Clock::now();
        std::string text = TMainPipelineHost::FilterResultsForOutput(minimumScore);
        filtering += SecondsSince(start);
        return text;
    }
    void ShowOutput(const std::string& output, const std::string& format, bool& success) override
    {
        const auto start = Clock::now();
        TMainPipelineHost::ShowOutput(output, format, success);
        outputViews += SecondsSince(start);
    }
    void ProgressSetSteps(int steps) override
    {
        TMainPipelineHost::ProgressSetSteps(steps);
        m_searchSteps = steps;
    }
    void ProgressSetPosition(int step, const std::string& text) override
    {
        // The search marks its start with step 0 and its end with the last step.
        if (step == 0 && text.empty())
            m_searchStart = Clock::now();
        TMainPipelineHost::ProgressSetPosition(step, text);
        if (step == m_searchSteps - 1 && text.empty() && m_searchSteps > 1)
            searchLoop += SecondsSince(m_searchStart);
    }

private:
    int m_searchSteps = 0;
    Clock::time_point m_searchStart;
};

void RunMode(int mode, int items, const std::string& scriptsFolder)
{
    BenchFolder folder;
    WriteFile(folder.path() + "search.py", kSearch);
    WriteFile(folder.path() + "copy.py", kCopy);
    WriteFile(folder.path() + "output.py", kOutput);
    WriteFile(folder.path() + "bench.tool", ToolText("search", "search", "search.py") +
                                                ToolText("copy", "postprocess", "copy.py") +
                                                ToolText("output", "output", "output.py"));
    TAppWindows windows;
    TMainForm* form = windows.MainForm;
    form->ToolsFolder = QString::fromStdString(folder.path());
    form->ScriptsFolder = QString::fromStdString(scriptsFolder);
    form->ConfigFolder = QString::fromStdString(folder.path());
    form->TempFolder = QString::fromStdString(folder.path() + "Temp");
    form->CacheFolder = form->TempFolder + "/Cache";
    std::filesystem::create_directories(form->CacheFolder.toStdString());
    form->ScanToolFiles();
    windows.OptionsForm->ComboBoxWhichPythonMode->setCurrentIndex(mode);
    windows.OptionsForm->acEditPythonExePath->setText(QString::fromStdString(LinkedPythonPrefix()));
    windows.OptionsForm->ComboBoxAfterScriptDoneProgress->setCurrentIndex(1);
    form->ApplyPythonOptions();
    form->ScriptGridFromText(1, "id=search#&#label=search#&#enab=True");
    form->ScriptGridFromText(2, "id=copy#&#label=copy#&#enab=True");
    form->ScriptGridFromText(3, "id=output#&#label=output#&#enab=True");
    QString input;
    for (int i = 0; i < items; ++i)
        input += QStringLiteral("item number %1\n").arg(i);
    form->AdvMemoInput->setPlainText(input);
    form->show();

    bool loadStarted = false;
    bool loadFinished = false;
    form->OutputBrowser();
    auto* previewPage = qobject_cast<QWebEnginePage*>(form->OutputPreviewPage);
    QObject::connect(previewPage, &QWebEnginePage::loadStarted, [&] { loadStarted = true; });
    QEventLoop previewLoaded;
    QObject::connect(previewPage, &QWebEnginePage::loadFinished, [&] {
        loadFinished = true;
        previewLoaded.quit();
    });

    // A first, short run starts the embedded interpreter and the browser's helper
    // process, which a user pays once per session, not per run.
    {
        TimedHost warmUp(*form);
        TScriptPipeline(warmUp).RunAllStages(true, 2);
        if (loadStarted && !loadFinished) {
            QTimer::singleShot(10000, &previewLoaded, &QEventLoop::quit);
            previewLoaded.exec();
        }
        loadStarted = loadFinished = false;
    }

    TimedHost host(*form);
    TScriptPipeline pipeline(host);
    const auto start = Clock::now();
    pipeline.RunAllStages(true, -1);
    const double runSeconds = SecondsSince(start);
    if (loadStarted && !loadFinished) {
        QTimer::singleShot(10000, &previewLoaded, &QEventLoop::quit);
        previewLoaded.exec();
    }
    const double wall = SecondsSince(start);
    const double preview = wall - runSeconds;
    const double own = wall - host.scripts;
    const double merging = host.searchLoop - host.searchScripts;
    std::printf("mode %d, %d items: wall %.3f s, scripts %.3f s, program %.3f s (%.1f %%)%s\n", mode, items, wall,
                host.scripts, own, 100.0 * own / wall, host.failures ? "  RUN FAILED" : "");
    std::printf("  merging %.4f s, grid fills %.4f s, filtering %.4f s, conversion and views %.4f s, preview %.4f s%s\n",
                merging, host.gridFills, host.filtering, host.outputViews, preview,
                loadFinished ? "" : " (no preview load seen)");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int items = 100;
    std::string scriptsFolder = ProgramFolder() + "../Tools/scripts";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--items") == 0)
            items = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--scripts") == 0)
            scriptsFolder = argv[i + 1];
    }
    TScriptRunner::PrepareChildEnvironment();
    OverrideOutputBrowserModuleFolderForTesting(QString::fromStdString(ProgramFolder() + ".."));
    RunMode(0, items, scriptsFolder);
    RunMode(1, items, scriptsFolder);
    return 0;
}
