// Times the readers of outside text at a base size and at eight times that size (1 MB
// and 8 MB by default) and prints the ratio: a reader that walks its text once stays
// near 8, one that copies the rest of its text per line, piece or key climbs to 50 and
// more. A walk whose 1 MB fits the processor's cache and whose 8 MB does not may land
// a little above 10 on memory alone; the 8 MB time then tells.
//
//   bench_readers [--megabytes M] [--case NAME-PART]
//   bench_readers --peak-memory script-output|tool|settings|project FILE
//
// The second form reads one file the way the program reads that kind of file and
// prints the process's peak memory beside the file's size (run it on a large file,
// e.g. one made with truncate or head -c).

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTreeWidget>

#include "BenchSupport.h"
#include "IniStore.h"
#include "KvReadLimits.h"
#include "KvConfigManager.h"
#include "Kvutils.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "Kvutils_qzuwebcheck.h"
#include "Kvutils_win.h"
#include "PythonLocation.h"
#include "ProjectStore.h"
#include "SafeFiles.h"
#include "ScriptContract.h"
#include "ScriptListText.h"
#include "ScriptTree.h"
#include "Tfieldfile.h"
#include "Ttoolfilemanager.h"

namespace {

// Keeps the optimiser from dropping work whose result nobody reads.
volatile std::size_t g_sink = 0;

// Every timed work ends by passing a size, count or flag from its result here, so the call that
// produced it has an effect the compiler must keep.
void Keep(std::size_t value)
{
    g_sink = g_sink + value;
}

using Work = std::function<void()>;

// main calls prepare twice per case, first at the small size and then at eight times it, both with
// the same folder; divisor shrinks the base before both calls, so the ratio still compares one
// size with eight times that size.
struct ReaderCase {
    // Printed in the first column of the table and searched for the text given with --case.
    const char* name;
    // Builds the input of about the given size (and any file it needs) and returns the
    // timed work; building is not timed.
    std::function<Work(std::size_t bytes, const std::string& folder)> prepare;
    // The sizes are this many times smaller (a reader with a size limit below 8 MB).
    std::size_t divisor = 1;
};

// Appends whole copies of piece until the length reaches bytes, so the result can overshoot by up
// to one piece less a byte. For example, piece "ab%V%cd" (7 bytes) with bytes 10 gives two copies,
// 14 bytes. The reserve covers that overshoot, so the loop never reallocates.
std::string Repeat(const std::string& piece, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode writes the line ends exactly as given. If the file can't be opened, the function
    // returns without writing anything.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// One ClientData section holding keys Key0, Key1 and so on, each name distinct, with CRLF line
// ends. Size is checked before each key and the closing tags come after the loop, so the text ends
// slightly past bytes.
std::string ProjectFileOfKeys(std::size_t bytes)
{
    std::string xml = "<?xml version=\"1.0\" ?>\r\n<DOCUMENT>\r\n  <ClientData>\r\n";
    for (int i = 0; xml.size() < bytes; ++i) {
        const std::string name = "Key" + std::to_string(i);
        xml += "    <" + name + ">v</" + name + ">\r\n";
    }
    return xml + "  </ClientData>\r\n</DOCUMENT>\r\n";
}

// Many sections named Section0, Section1 and so on, each holding a single Key, so the reader's
// cost grows with the number of sections rather than keys.
std::string ProjectFileOfSections(std::size_t bytes)
{
    std::string xml = "<?xml version=\"1.0\" ?>\r\n<DOCUMENT>\r\n";
    for (int i = 0; xml.size() < bytes; ++i) {
        const std::string name = "Section" + std::to_string(i);
        xml += "  <" + name + ">\r\n    <Key>v</Key>\r\n  </" + name + ">\r\n";
    }
    return xml + "</DOCUMENT>\r\n";
}

// Each tool is a block of @id, @label and an @info whose value goes on to an indented second line,
// closed by a lone @ line.
std::string ToolFileOfFields(std::size_t bytes)
{
    std::string text = "// a tool file of many tools\r\n";
    for (int i = 0; text.size() < bytes; ++i) {
        text += "@id=tool" + std::to_string(i) + "\r\n@label=Tool " + std::to_string(i) +
                "\r\n@info=first line\r\n  second line\r\n@\r\n";
    }
    return text;
}

// Size is checked only between sections and each section always gets all 50 quoted keys, so the
// text can overshoot bytes by up to one whole section.
std::string SettingsOfKeys(std::size_t bytes)
{
    std::string text;
    for (int section = 0; text.size() < bytes; ++section) {
        text += "[Section" + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 50; ++key)
            text += "Key" + std::to_string(key) + "=\"value " + std::to_string(key) + "\"\r\n";
        text += "\r\n";
    }
    return text;
}

// Writes the FF FE mark and then each ASCII byte followed by a zero byte, which is that character
// as a little-endian UTF-16 unit. The result is twice the input size plus two bytes.
std::string AsUtf16WithMark(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * ascii.size());
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

std::vector<ReaderCase> Cases()
{
    std::vector<ReaderCase> cases;
    // Each input sits behind a shared_ptr, so the returned std::function copies only the pointer,
    // and the text is built once outside the timing.
    cases.push_back({"project file: distinct keys (ReadXml)", [](std::size_t bytes, const std::string&) -> Work {
                         auto xml = std::make_shared<std::string>(ProjectFileOfKeys(bytes));
                         return [xml] {
                             TProjectStore store;
                             Keep(store.ReadXml(*xml).size());
                         };
                     }});
    cases.push_back({"project file: many sections (ReadXml)", [](std::size_t bytes, const std::string&) -> Work {
                         auto xml = std::make_shared<std::string>(ProjectFileOfSections(bytes));
                         return [xml] {
                             TProjectStore store;
                             Keep(store.ReadXml(*xml).size());
                         };
                     }});
    // The store is filled once while preparing, so only ToXml is timed; the timed call writes the
    // same store again on every repeat.
    cases.push_back({"project file: writing many keys (ToXml)", [](std::size_t bytes, const std::string&) -> Work {
                         auto store = std::make_shared<TProjectStore>();
                         store->ReadXml(ProjectFileOfKeys(bytes));
                         return [store] { Keep(store->ToXml().size()); };
                     }});
    cases.push_back({"script list: many rows", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>(Repeat(
                             "id=websearch#&#label=Web.Plain search#&#opt=-n 5#&#desc=Web.Plain search (-n 5)#&#"
                             "enab=True\r\n",
                             bytes));
                         return [text] { Keep(ScriptRowsFromText(*text).size()); };
                     }});
    // A single row whose fields follow one another with no line end, so any reader that copies the
    // rest of the row for each field shows it here.
    cases.push_back({"script list: one row of many fields", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>("id=x" + Repeat("#&#f=v", bytes));
                         return [text] { Keep(ScriptRowsFromText(*text).size()); };
                     }});
    // The only result line comes after all the comment and blank lines, so the reader has to pass
    // every one of them first.
    cases.push_back({"tool error: leading comment lines", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>(Repeat("# a comment line\r\n\r\n", bytes) +
                                                                   "label=x|||url=https://e.org/\r\n");
                         return [text] { Keep(FindToolError(*text).size()); };
                     }});
    // The whole first line is "a=" pieces, so a per-'=' cost on the first line shows up before
    // "next" is reached.
    cases.push_back({"tool error: first line of many '='", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>(Repeat("a=", bytes) + "\r\nnext\r\n");
                         return [text] { Keep(FindToolError(*text).size()); };
                     }});
    cases.push_back({"tool error: one-line HTML output", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>(
                             Repeat("<a href=\"https://e.org/x\" class=\"c\" title=\"t\">item</a> ", bytes));
                         return [text] { Keep(FindToolError(*text).size()); };
                     }});
    cases.push_back({"ReplaceAll: longer replacement", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>(Repeat("ab%V%cd", bytes));
                         return [text] {
                             // ReplaceAll changes its argument, so each call works on a fresh
                             // copy. The copy is timed as well, but it is linear in size.
                             std::string work = *text;
                             Keep(static_cast<std::size_t>(ReplaceAll(work, "%V%", "a longer value")));
                         };
                     }});
    cases.push_back({"ReplaceAll: shorter replacement", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>(Repeat("ab%V%cd", bytes));
                         return [text] {
                             std::string work = *text;
                             Keep(static_cast<std::size_t>(ReplaceAll(work, "%V%", "")));
                         };
                     }});
    cases.push_back({"ReplaceFieldsIn: script variables", [](std::size_t bytes, const std::string&) -> Work {
                         // The variable table is built once from the two values outside the timed
                         // work; only the replacement over the text is timed.
                         auto text = std::make_shared<std::string>(Repeat("%THISDIR%/x %INFILE% ", bytes));
                         ScriptVariableValues values;
                         values.toolFolder = "/opt/morvanta/Tools/Search";
                         values.inputFile = "/tmp/mvq_input_x.txt";
                         auto table = std::make_shared<Tstrstrmap>(ScriptVariableTable(values));
                         return [text, table] { Keep(ReplaceFieldsIn(*text, *table).size()); };
                     }});
    cases.push_back({"ExpandPathVariables: many variables", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>(Repeat("%MYDOCUMENTS%/a;", bytes));
                         return [text] {
                             std::string work = *text;
                             ExpandPathVariables(work);
                             Keep(work.size());
                         };
                     }});
    cases.push_back({"PathInList: many items", [](std::size_t bytes, const std::string&) -> Work {
                         std::string list;
                         for (int i = 0; list.size() < bytes; ++i)
                             list += "/opt/Tools/folder" + std::to_string(i) + "|";
                         auto text = std::make_shared<std::string>(list);
                         // The path is not in the list, so the whole list is searched on every
                         // call.
                         return [text] { Keep(PathInList("/not/listed", *text) ? 1 : 0); };
                     }});
    cases.push_back({"update check: tagged value on one long line", [](std::size_t bytes, const std::string&) -> Work {
                         // The tag comes only after a single line of x characters as long as the
                         // input, so the search has to cross all of it.
                         auto text = std::make_shared<std::string>(Repeat("x", bytes) + "<Program_Version>1</Program_Version>");
                         return [text] {
                             std::string value;
                             Keep(ReadTaggedValueInText(*text, value, "Program_Version") ? value.size() : 0);
                         };
                     }});
    cases.push_back({"update check: CompareVersions of many pieces", [](std::size_t bytes, const std::string&) -> Work {
                         // The two versions differ only in one extra ".1" piece at the end, so the
                         // comparison walks every piece. The 1 is added before the cast, so a
                         // result of -1 becomes 0 rather than wrapping to a huge size.
                         auto version = std::make_shared<std::string>(Repeat("1.", bytes) + "2");
                         return [version] {
                             std::string message;
                             Keep(static_cast<std::size_t>(
                                 CompareVersions("Morvanta", *version, *version + ".1", message) + 1));
                         };
                     }});
    cases.push_back({"script output file: ReadTextFileLines", [](std::size_t bytes, const std::string& folder) -> Work {
                         const std::string path = folder + "output.txt";
                         // Written with LF line ends. The second prepare call writes to the same
                         // path, and "wb" empties the file first, so the large run reads only the
                         // large file.
                         WriteFile(path, Repeat("label=x|||url=https://e.org/a|||score=50\n", bytes));
                         return [path] {
                             std::string text;
                             ReadTextFileLines(text, path);
                             Keep(text.size());
                         };
                     }});
    cases.push_back({"tool file: ParseToolFile", [](std::size_t bytes, const std::string& folder) -> Work {
                         const std::string path = folder + "many.tool";
                         WriteFile(path, ToolFileOfFields(bytes));
                         return [path, folder] {
                             TKvFileToolManager catalogue;
                             Keep(static_cast<std::size_t>(catalogue.ParseToolFile(ConfigEntry(path, folder))));
                         };
                     },
                     4});
    cases.push_back({"settings file: UTF-8 (TIniStore::ReadText)", [](std::size_t bytes, const std::string&) -> Work {
                         auto text = std::make_shared<std::string>(SettingsOfKeys(bytes));
                         return [text] {
                             TIniStore store;
                             store.ReadText(*text);
                             Keep(store.Text().size());
                         };
                     }});
    cases.push_back({"settings file: UTF-16 (TIniStore::ReadText)", [](std::size_t bytes, const std::string&) -> Work {
                         // Half the size in ASCII, since the UTF-16 form doubles it, so the input
                         // stays near the requested size.
                         auto text = std::make_shared<std::string>(AsUtf16WithMark(SettingsOfKeys(bytes / 2)));
                         return [text] {
                             TIniStore store;
                             store.ReadText(*text);
                             Keep(store.Text().size());
                         };
                     }});
    cases.push_back({"folder path of many separators (ForceDirectoryPath)",
                     [](std::size_t bytes, const std::string&) -> Work {
                         auto path = std::make_shared<std::string>(Repeat("/", bytes));
                         return [path] { Keep(ForceDirectoryPath(*path) ? 1 : 0); };
                     }});
    cases.push_back({"tool folder list of many separators (AddSearchFolders)",
                     [](std::size_t bytes, const std::string&) -> Work {
                         // A run of empty entries between separators, then one folder that does
                         // not exist.
                         auto folders = std::make_shared<std::string>(Repeat("|", bytes) + "/not/there");
                         return [folders] {
                             KvConfigManager<ConfigEntry> scanner;
                             scanner.SetSearchFolders(*folders);
                             Keep(scanner.SearchFolders.size());
                         };
                     }});
    cases.push_back({"PATH of many empty entries (DetectPythonExe)", [](std::size_t bytes, const std::string&) -> Work {
                         // A PATH made only of separators, so every entry between them is empty.
                         auto path = std::make_shared<std::string>(Repeat(":", bytes));
                         return [path] { Keep(DetectPythonExe("/not/there", "", *path).size()); };
                     }});
    cases.push_back({"script tree: tool path of many dots (FindOrAddFolderNode)",
                     [](std::size_t bytes, const std::string&) -> Work {
                         auto path = std::make_shared<std::string>(Repeat(".", bytes) + "Web");
                         return [path] {
                             // The tree widget is built inside the timed work, so its construction
                             // is part of each call; it needs the QApplication that main creates.
                             QTreeWidget picker;
                             Keep(FindOrAddFolderNode(*path, &picker) != nullptr ? 1 : 0);
                         };
                     }});
    return cases;
}

// Seconds one call of work takes, the best of several rounds; a call too short for the
// clock is repeated within each round.
double SecondsPerCall(int rounds, const Work& work)
{
    // One untimed-for-result call gives a rough length and also warms up the work. If it takes
    // under 20 ms, repeats is set so one round lasts about 20 ms. For example, once = 0.001 gives
    // 0.02/0.001 + 1 = 21 repeats. A zero reading is floored at 1e-6, giving 20001 repeats.
    const double once = BestSeconds(1, work);
    const int repeats = once >= 0.02 ? 1 : static_cast<int>(0.02 / std::max(once, 1e-6)) + 1;
    // The best round's time is divided by repeats, giving the seconds of a single call.
    return BestSeconds(rounds, [&] {
               for (int i = 0; i < repeats; ++i)
                   work();
           }) /
           repeats;
}

long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's high-water mark (kilobytes on Linux), so it never drops. The
    // later reading includes everything used before the read.
    return usage.ru_maxrss;
}

// Reads one file as the program reads that kind of file.
int PeakMemory(const std::string& kind, const std::string& path)
{
    const long before = PeakKilobytes();
    std::size_t resultBytes = 0;
    std::string note;
    long long fileBytes = 0;
    if (kind == "script-output" || kind == "tool") {
        std::string text;
        // Both kinds go through the size-limited readers with that kind's own limit; fileBytes
        // reports the size the reader saw, even when it refuses the file.
        const KvReadOutcome outcome =
            kind == "tool" ? ReadTextFileToStringWithin(text, path, MaxToolFileBytes, fileBytes)
                           : ReadTextFileLinesWithin(text, path, MaxScriptOutputBytes, fileBytes);
        // Any outcome other than TooLarge or Read is printed as unreadable.
        note = outcome == KvReadOutcome::TooLarge ? "refused: larger than its limit"
               : outcome == KvReadOutcome::Read   ? "read"
                                                  : "unreadable";
        resultBytes = text.size();
    } else if (kind == "settings") {
        const TFileRead read = ReadWholeFile(QString::fromStdString(path));
        TIniStore store;
        // The parser reads a string_view over the bytes already loaded by ReadWholeFile.
        store.ReadText(std::string_view(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size())));
        fileBytes = read.bytes.size();
        // Looks up Key0 to Key4095 in section S so the parsed values are touched and their sizes
        // added up. A file using other names reports a result of 0.
        for (int i = 0; i < 4096; ++i)
            if (const auto written = store.Written("S", "Key" + std::to_string(i)))
                resultBytes += written->size();
        note = "read";
    } else if (kind == "project") {
        const TFileRead read = ReadWholeFile(QString::fromStdString(path));
        TProjectStore store;
        // ReadXml's returned text becomes the note; an empty return is printed as "read".
        note = store.ReadXml(std::string_view(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size())));
        if (note.empty())
            note = "read";
        fileBytes = read.bytes.size();
        // Key0 to Key4095 in ClientData match the layout that ProjectFileOfKeys writes.
        for (int i = 0; i < 4096; ++i)
            if (const std::string* value = store.Value("ClientData", "Key" + std::to_string(i)))
                resultBytes += value->size();
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        // An unknown kind prints a message and exits with status 2, before any memory is reported.
        return 2;
    }
    const long after = PeakKilobytes();
    std::printf("%s: %s, file %.1f MB, result %.1f MB, peak memory %.1f MB (%.1f MB before the read)\n",
                kind.c_str(), note.c_str(), fileBytes / 1048576.0, resultBytes / 1048576.0, after / 1024.0,
                before / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // This form is taken only with exactly three arguments after the program name; anything else
    // falls through to the timing run.
    if (argc == 4 && std::strcmp(argv[1], "--peak-memory") == 0)
        return PeakMemory(argv[2], argv[3]);

    double megabytes = 1;
    std::string only;
    // Arguments are read in pairs. An unknown flag is skipped together with the word after it, and
    // a lone last argument is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--case") == 0)
            only = argv[i + 1];
    }
    // Without a platform set, Qt is told to use offscreen, so the QApplication below starts
    // without a display; the tree widget case needs it.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    // With the default of 1 this is 1048576 bytes, and the large run uses 8 times that.
    const auto base = static_cast<std::size_t>(megabytes * 1048576);
    std::printf("%-58s %10s %10s %7s\n", "reader", "1x (s)", "8x (s)", "ratio");
    std::vector<std::string> aboveTen;
    for (const ReaderCase& readerCase : Cases()) {
        // The --case text is matched case-sensitively anywhere in the name; an empty filter runs
        // every case.
        if (!only.empty() && std::string(readerCase.name).find(only) == std::string::npos)
            continue;
        // A fresh folder per case, shared by both sizes of that case.
        BenchFolder folder;
        const std::size_t small = base / readerCase.divisor;
        const Work smallWork = readerCase.prepare(small, folder.path());
        // Five rounds at the small size and three at the large one; each is the best round's time
        // per call.
        const double smallSeconds = SecondsPerCall(5, smallWork);
        const Work largeWork = readerCase.prepare(8 * small, folder.path());
        const double largeSeconds = SecondsPerCall(3, largeWork);
        // The 1e-9 floor keeps a zero small time from dividing by zero. For example, 0.010 s and
        // 0.080 s give a ratio of 8.0.
        const double ratio = largeSeconds / std::max(smallSeconds, 1e-9);
        // Cases above 10 are collected and listed again after the table.
        if (ratio > 10)
            aboveTen.push_back(readerCase.name);
        std::printf("%-58s %10.4f %10.4f %7.1f", readerCase.name, smallSeconds, largeSeconds, ratio);
        if (readerCase.divisor > 1)
            std::printf(" (sizes / %zu)", readerCase.divisor);
        std::printf("\n");
        // Flushed after each row, so results show as each case finishes even when output goes to a
        // pipe.
        std::fflush(stdout);
    }
    if (aboveTen.empty())
        std::printf("every ratio is at most 10\n");
    for (const std::string& name : aboveTen)
        std::printf("ratio above 10: %s\n", name.c_str());
    return 0;
}
