// Timed program for a whole run.
//
//   bench_pipeline_run [--items N] [--scripts FOLDER]
//
// A Run of N items (default 100, and 2N to show the program's own time stays linear)
// through one search script that finds 10 results per item, one postprocess and one
// HTML output script, through the real windows, in mode 0 (python3 children) and
// mode 1 (embedded interpreter). Two search scripts: the fetching one asks a local
// HTTP server for a results page of about 30 KB per item and parses its 10 results
// out of the HTML, as a search script does; the synthetic one writes 10 lines and
// does nothing else, so it shows the program's overhead per call at its worst.
//
// Prints the wall time from the start of the run until the preview has loaded, the
// script calls as the runner makes them, and what the scripts' own code took (each
// script times itself from its first line to its last and prints the figure). The run
// splits into the script calls and the program's own share: merging, grid fills, the
// output filter, the conversion with the output views, the preview's load, the
// progress dialog's updates and the page switches with the messages they process. A
// second, stricter figure charges the program also with the per-call overhead inside
// the calls: everything between the runner's call and the script's first line and
// after its last (temporary files, the hand-over to the interpreter's thread and
// back, the embedder's argument and stream set-up and the script's compile, the
// events and repaints of the wait; in mode 0 also the python3 start). A short run
// first starts the interpreter and the browser, so the measured run is one a user
// makes after the first of a session. Goal: with embedded scripts the program's own
// share is under 10 %, judged on the fetching search script.
// FOLDER holds mvqembedder.py (default: the build's Tools/scripts).

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QWebEnginePage>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "BenchSupport.h"
#include "Kvutils_win_mini.h"
#include "Main_pipeline.h"
#include "PythonLocation.h"
#include "Main_scripting.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "OutputBrowserModule.h"
#include "ProcessMemory.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every script times its own code, from its first line to its last, and prints the
// figure, which reaches the program's captured output.
const char* const kTimedStart = "import time\n"
                                "_started = time.perf_counter()\n";
const char* const kTimedEnd = "print('mvbench-script-seconds=%.6f' % (time.perf_counter() - _started))\n";
const char* const kScriptSecondsKey = "mvbench-script-seconds=";

// A search script as they are: fetches the results page for the item's search terms
// and parses the results out of its HTML.
const char* const kFetchingSearch =
    "import html.parser, sys, urllib.parse, urllib.request\n"
    "args = sys.argv[1:]\n"
    "def arg(name):\n"
    "    return args[args.index(name) + 1]\n"
    "class Results(html.parser.HTMLParser):\n"
    "    def __init__(self):\n"
    "        super().__init__()\n"
    "        self.results = []\n"
    "        self.field = None\n"
    "    def handle_starttag(self, tag, attrs):\n"
    "        kind = dict(attrs).get('class', '')\n"
    "        if tag == 'a' and kind == 'result-link':\n"
    "            self.results.append({'url': dict(attrs).get('href', ''), 'title': '', 'excerpt': ''})\n"
    "            self.field = 'title'\n"
    "        elif tag == 'p' and kind == 'result-snippet' and self.results:\n"
    "            self.field = 'excerpt'\n"
    "        elif tag == 'b' and self.field == 'excerpt':\n"
    "            self.results[-1]['excerpt'] += '<b>'\n"
    "    def handle_endtag(self, tag):\n"
    "        if (tag == 'a' and self.field == 'title') or (tag == 'p' and self.field == 'excerpt'):\n"
    "            self.field = None\n"
    "        elif tag == 'b' and self.field == 'excerpt':\n"
    "            self.results[-1]['excerpt'] += '</b>'\n"
    "    def handle_data(self, data):\n"
    "        if self.field:\n"
    "            self.results[-1][self.field] += data\n"
    "opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))\n"
    "url = arg('--server') + '/search?' + urllib.parse.urlencode({'q': arg('--search')})\n"
    "with opener.open(url, timeout=30) as answer:\n"
    "    page = answer.read().decode('utf-8')\n"
    "parser = Results()\n"
    "parser.feed(page)\n"
    "parser.close()\n"
    "label = arg('--label')\n"
    "with open(arg('--outfile'), 'w') as out:\n"
    "    for rank, found in enumerate(parser.results):\n"
    "        out.write('label=%s|||url=%s|||linktitle=%s|||score=%d|||excerpthtml=%s\\n' % (label, found['url'],\n"
    "                  ' '.join(found['title'].split()), 100 - rank, ' '.join(found['excerpt'].split())))\n";
// Writes 10 lines and searches nothing: the program's overhead per call at its worst.
const char* const kSyntheticSearch = "import sys\n"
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

std::string TimedScript(const char* body)
{
    return std::string(kTimedStart) + body + kTimedEnd;
}

enum class SearchCase { Fetching, Synthetic };

const char* CaseName(SearchCase searchCase)
{
    return searchCase == SearchCase::Fetching ? "fetching search script" : "synthetic search script";
}

// ---- The results pages the fetching search script asks for ----

std::string UrlDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// A search engine's results page for the query: style, script, navigation and
// footer around 10 results with title, address and snippet, about 30 KB.
std::string ResultsPage(const std::string& query)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + query +
                       " - Example Search</title>\n<style>\n" +
                       Repeated(".result{margin:0 0 18px 0;padding:4px 8px}.result-title a{color:#1a0dab;font-size:"
                                "18px;text-decoration:none}.result-url{color:#006621;font-size:13px}\n",
                                30) +
                       "</style>\n<script>\n" +
                       Repeated("window.dataLayer=window.dataLayer||[];function track(e){dataLayer.push({event:e,"
                                "time:Date.now()});}document.addEventListener('click',function(e){track('c');});\n",
                                25) +
                       "</script></head>\n<body><div id=\"header\"><form action=\"/search\"><input name=\"q\" value=\"" +
                       query + "\"><button>Search</button></form><ul class=\"nav\">";
    for (const char* tab : {"All", "Images", "News", "Videos", "Maps", "Shopping", "Books"})
        page += std::string("<li><a href=\"/search?tab=") + tab + "&amp;q=" + query + "\">" + tab + "</a></li>";
    page += "</ul></div>\n<div id=\"results\">\n";
    for (int i = 0; i < 10; ++i) {
        const std::string rank = std::to_string(i);
        const std::string site = "site" + rank + ".example";
        page += "<div class=\"result\" data-rank=\"" + rank + "\"><h3 class=\"result-title\"><a class=\"result-link\" "
                "href=\"https://" + site + "/articles/" + rank + "?topic=" + std::to_string(query.size()) + "\">" +
                query + " &ndash; result " + rank + ": what to know</a></h3>\n<div class=\"result-url\">" + site +
                " &rsaquo; articles &rsaquo; " + rank + "</div>\n<p class=\"result-snippet\">" +
                Repeated("A long excerpt about <b>" + query + "</b> with the words of the page, dates, names and "
                         "places that a reader skims before choosing a link. ",
                         4) +
                "</p>\n<div class=\"result-extra\"><a href=\"/cache?u=" + site + "\">Cached</a> <a href=\"/similar?u=" +
                site + "\">Similar</a></div></div>\n";
    }
    page += "</div>\n<div id=\"related\"><h4>Related searches</h4><ul>";
    for (int i = 0; i < 40; ++i)
        page += "<li><a href=\"/search?q=" + std::to_string(i) + "+" + query + "\">" + query + " " +
                std::to_string(i) + "</a></li>";
    page += "</ul></div>\n<div id=\"footer\">" +
            Repeated("<a href=\"/help\">Help</a> <a href=\"/privacy\">Privacy</a> <a href=\"/terms\">Terms</a> ", 20) +
            "</div></body></html>\n";
    return page;
}

// Serves ResultsPage for "/search?q=..." on 127.0.0.1 from a thread of its own, so
// neither the program's thread nor its event loop pays for the server.
class ResultsPageServer
{
public:
    ResultsPageServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot serve the results pages");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ResultsPageServer()
    {
        ::shutdown(m_listener, SHUT_RDWR); // ends the accept
        m_thread.join();
        ::close(m_listener);
    }
    ResultsPageServer(const ResultsPageServer&) = delete;
    ResultsPageServer& operator=(const ResultsPageServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::atomic<size_t> pageBytes{0}; // the last page's size

private:
    void Serve()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            Answer(client);
            ::close(client);
        }
    }
    void Answer(int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<size_t>(got));
        }
        const size_t pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        const size_t queryAt = path.find("q=");
        const std::string page =
            ResultsPage(UrlDecoded(queryAt == std::string::npos ? std::string() : path.substr(queryAt + 2)));
        pageBytes = page.size();
        const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                     std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
        for (size_t sent = 0; sent < response.size();) {
            const ssize_t wrote = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                return;
            sent += static_cast<size_t>(wrote);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ToolText(const std::string& id, const std::string& type, const std::string& script,
                     const std::string& startingArgs = "")
{
    return "@id=" + id + "\n@label=" + id + "\n@type=" + type + "\n@commandlineapp=%THISDIR%/" + script +
           (startingArgs.empty() ? "" : "\n@startingargs=" + startingArgs) + "\n@embeddable=true\n@\n";
}

// The window's host, with the time spent in each part of the program counted.
class TimedHost : public TMainPipelineHost
{
public:
    explicit TimedHost(TMainForm& form) : TMainPipelineHost(form), m_form(form) {}

    double scripts = 0;       // the runner's script calls, all they do included
    double scriptCode = 0;    // what the scripts' own code took, as they report it
    double searchLoop = 0;    // from the search's first step to its last, scripts included
    double searchScripts = 0;
    double searchProgress = 0; // progress updates inside the search loop
    double gridFills = 0;
    double filtering = 0;
    double outputViews = 0;
    double progress = 0;      // progress dialog and status bar
    double pages = 0;         // page switches, with the messages they process
    int calls = 0;
    int failures = 0;
    int untimedCalls = 0;     // calls whose script printed no time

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
        ++calls;
        failures += ok ? 0 : 1;
        AddScriptCode(m_form.Scripting->Runner().CapturedOutput());
        return ok;
    }
    bool FillParsedInputGrid(const std::string& text) override
    {
        const auto start = Clock::now();
        const bool ok = TMainPipelineHost::FillParsedInputGrid(text);
        gridFills += SecondsSince(start);
        return ok;
    }
    void FillResultGrid(std::string results) override
    {
        const auto start = Clock::now();
        TMainPipelineHost::FillResultGrid(std::move(results));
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
        Timed([&] { TMainPipelineHost::ProgressSetSteps(steps); });
        m_searchSteps = steps;
    }
    void ProgressSetPosition(int step, const std::string& text) override
    {
        // The search marks its start with step 0 and its end with the last step.
        if (step == 0 && text.empty()) {
            m_searchStart = Clock::now();
            m_progressAtSearchStart = progress;
        }
        Timed([&] { TMainPipelineHost::ProgressSetPosition(step, text); });
        if (step == m_searchSteps - 1 && text.empty() && m_searchSteps > 1) {
            searchLoop += SecondsSince(m_searchStart);
            searchProgress += progress - m_progressAtSearchStart;
        }
    }
    void ProgressAddLine(const std::string& text, int style) override
    {
        Timed([&] { TMainPipelineHost::ProgressAddLine(text, style); });
    }
    void BeginPhase(const std::string& phaseName, bool standalone, const std::string& header) override
    {
        Timed([&] { TMainPipelineHost::BeginPhase(phaseName, standalone, header); });
    }
    void EndPhase(bool succeeded, const std::string& phaseName, bool standalone) override
    {
        Timed([&] { TMainPipelineHost::EndPhase(succeeded, phaseName, standalone); });
    }
    void ShowElapsed(bool succeeded) override
    {
        Timed([&] { TMainPipelineHost::ShowElapsed(succeeded); });
    }
    void SetStatus(const std::string& text) override
    {
        Timed([&] { TMainPipelineHost::SetStatus(text); });
    }
    void ShowPage(TPipelinePage page, bool processMessages) override
    {
        TimedPage([&] { TMainPipelineHost::ShowPage(page, processMessages); });
    }
    void ShowOutputPreviewTab() override
    {
        TimedPage([&] { TMainPipelineHost::ShowOutputPreviewTab(); });
    }

private:
    template <class Work>
    void Timed(Work&& work)
    {
        const auto start = Clock::now();
        work();
        progress += SecondsSince(start);
    }
    template <class Work>
    void TimedPage(Work&& work)
    {
        const auto start = Clock::now();
        work();
        pages += SecondsSince(start);
    }
    void AddScriptCode(const std::string& captured)
    {
        const size_t at = captured.rfind(kScriptSecondsKey);
        if (at == std::string::npos) {
            ++untimedCalls;
            return;
        }
        scriptCode += std::atof(captured.c_str() + at + std::strlen(kScriptSecondsKey));
    }

    TMainForm& m_form;
    int m_searchSteps = 0;
    Clock::time_point m_searchStart;
    double m_progressAtSearchStart = 0;
};

// One measured run's figures, in seconds.
struct RunFigures {
    double wall = 0;
    double program = 0;       // outside the script calls
    double programStrict = 0; // with the per-call overhead
};

double Milliseconds(double seconds)
{
    return 1000.0 * seconds;
}

RunFigures ReportRun(int mode, int items, SearchCase searchCase, const TimedHost& host, double wall, double preview,
                     bool previewLoaded)
{
    const double outsideCalls = wall - host.scripts;
    const double strict = wall - host.scriptCode;
    const double perCall = host.scripts - host.scriptCode;
    const double merging = host.searchLoop - host.searchScripts - host.searchProgress;
    const double named =
        merging + host.gridFills + host.filtering + host.outputViews + preview + host.progress + host.pages;
    std::printf("mode %d, %d items, %s: wall %.3f s, script calls %.3f s (%d), scripts' own code %.3f s%s\n", mode,
                items, CaseName(searchCase), wall, host.scripts, host.calls, host.scriptCode,
                host.failures || host.untimedCalls ? "  RUN FAILED" : "");
    std::printf("  program's own share (outside the script calls): %.1f ms (%.1f %%)\n", Milliseconds(outsideCalls),
                100.0 * outsideCalls / wall);
    std::printf("    merging %.1f ms, grid fills %.1f ms, filtering %.1f ms, conversion and views %.1f ms, preview "
                "%.1f ms%s,\n    progress %.1f ms, page switches %.1f ms, unattributed %.1f ms\n",
                Milliseconds(merging), Milliseconds(host.gridFills), Milliseconds(host.filtering),
                Milliseconds(host.outputViews), Milliseconds(preview), previewLoaded ? "" : " (no preview load seen)",
                Milliseconds(host.progress), Milliseconds(host.pages), Milliseconds(outsideCalls - named));
    std::printf("  with the per-call overhead inside the calls, %.1f ms (%.2f ms a call): %.1f ms (%.1f %%)\n",
                Milliseconds(perCall), Milliseconds(perCall) / std::max(1, host.calls), Milliseconds(strict),
                100.0 * strict / wall);
    return {wall, outsideCalls, strict};
}

RunFigures RunMode(int mode, int items, SearchCase searchCase, const std::string& serverUrl,
                   const std::string& scriptsFolder)
{
    BenchFolder folder;
    WriteFile(folder.path() + "search.py",
              TimedScript(searchCase == SearchCase::Fetching ? kFetchingSearch : kSyntheticSearch));
    WriteFile(folder.path() + "copy.py", TimedScript(kCopy));
    WriteFile(folder.path() + "output.py", TimedScript(kOutput));
    WriteFile(folder.path() + "bench.tool", ToolText("search", "search", "search.py", "--server " + serverUrl) +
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
    return ReportRun(mode, items, searchCase, host, wall, preview, loadFinished);
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's entry point does.
    KeepFreedMemoryForReuse();
    QApplication application(argc, argv);
    int items = 100;
    std::string scriptsFolder = ProgramFolder() + "../Tools/scripts";
    std::vector<int> modes = {0, 1};
    std::vector<SearchCase> cases = {SearchCase::Fetching, SearchCase::Synthetic};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--items") == 0)
            items = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--scripts") == 0)
            scriptsFolder = argv[i + 1];
        else if (std::strcmp(argv[i], "--mode") == 0)
            modes = {std::atoi(argv[i + 1])};
        else if (std::strcmp(argv[i], "--case") == 0)
            cases = {std::strcmp(argv[i + 1], "synthetic") == 0 ? SearchCase::Synthetic : SearchCase::Fetching};
    }
    TScriptRunner::PrepareChildEnvironment();
    OverrideOutputBrowserModuleFolderForTesting(QString::fromStdString(ProgramFolder() + ".."));
    ResultsPageServer server;
    for (const SearchCase searchCase : cases) {
        for (const int mode : modes) {
            const RunFigures single = RunMode(mode, items, searchCase, server.Url(), scriptsFolder);
            const RunFigures twice = RunMode(mode, 2 * items, searchCase, server.Url(), scriptsFolder);
            std::printf("  mode %d, %s, %d to %d items: program's own time x%.2f (with the per-call overhead "
                        "x%.2f), wall x%.2f\n\n",
                        mode, CaseName(searchCase), items, 2 * items, twice.program / single.program,
                        twice.programStrict / single.programStrict, twice.wall / single.wall);
        }
        if (searchCase == SearchCase::Fetching)
            std::printf("(results page of %zu bytes per item)\n\n", server.pageBytes.load());
    }
    return 0;
}
