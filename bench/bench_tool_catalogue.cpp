// Scans and reads 1,000 tool files spread over 50 nested folders, and reads the same
// files with plain std::ifstream in the same run: the ratio of the two times is the
// catalogue's own cost (scanning, line splitting, field storage) over the bare I/O.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Ttoolfilemanager.h"

namespace {

// The tree is ten chains of five folders, each level nested inside the one before, with twenty
// files in every folder.
constexpr int kTopFolders = 10;
constexpr int kLevelsPerTop = 5; // 10 x 5 = 50 nested folders
constexpr int kFilesPerFolder = 20;
// Round count passed to BestSeconds for each of the three timings below.
constexpr int kRounds = 15;

// A tool file as they ship: CR LF lines, comments, a quoted multi-line help text.
std::string ToolFileText(int number)
{
    // The id and the number fill the id, label, script and help-file fields, so no two files share
    // an id.
    const std::string id = "tool" + std::to_string(number);
    return "// Morvanta tool file\r\n"
           "@id=" + id + "\r\n"
           "@label=Search tool number " + std::to_string(number) + "\r\n"
           "@type=search\r\n"
           "@enabled=true\r\n"
           "@path=Web.General\r\n"
           "@commandlineapp=%PYTHONEXE%\r\n"
           "@startingargs=\"%THISDIR%/" + id + ".py\" --infile \"%INFILE%\" --outfile \"%OUTFILE%\"\r\n"
           "@embeddable=true\r\n"
           "@info=\"Searches the web for every item.\r\n"
           "\r\n"
           "   Options: --max 10 --lang en\r\n"
           "Results carry a score.\"\r\n"
           "@helpfile=help/" + id + ".html\r\n";
}

std::vector<std::string> MakeToolTree(const std::string& root)
{
    std::vector<std::string> folders;
    for (int top = 0; top < kTopFolders; ++top) {
        // root is joined without a separator, so it must already end in one; folder then grows by
        // one level per step, so top 2 at level 2 gives group2/level0/level1/level2.
        std::string folder = root + "group" + std::to_string(top);
        for (int level = 0; level < kLevelsPerTop; ++level) {
            folder += "/level" + std::to_string(level);
            folders.push_back(folder);
        }
    }
    // number runs across all folders, so folder f holds tool f*20 to tool f*20+19 and every file
    // name is unique.
    int number = 0;
    for (const std::string& folder : folders) {
        std::filesystem::create_directories(folder);
        for (int file = 0; file < kFilesPerFolder; ++file, ++number) {
            // Binary mode keeps the CR LF endings exactly as written.
            std::ofstream out(folder + "/tool" + std::to_string(number) + ".tool", std::ios::binary);
            out << ToolFileText(number);
        }
    }
    return folders;
}

std::size_t ReadAllPlain(const std::vector<std::string>& paths)
{
    std::size_t bytes = 0;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses make this a variable definition rather than a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes += text.size();
    }
    return bytes;
}

} // namespace

int main()
{
    BenchFolder temp;
    const std::vector<std::string> folders = MakeToolTree(temp.path());

    TKvFileToolManager catalogue;
    // Files named *.tool are collected, not folders, and sub-folders are walked.
    catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
    catalogue.ToolFiles.SetSearchFolders(temp.path());

    int tools = 0;
    const double reload = BestSeconds(kRounds, [&] { tools = catalogue.ReloadTools(); });
    // clearFirst empties the entry list each round, so every round rebuilds the same list instead
    // of appending to it.
    const double scanOnly = BestSeconds(kRounds, [&] { catalogue.ToolFiles.ScanFolders(true); });

    std::vector<std::string> paths;
    // The plain read uses the paths the scan found, so both timings cover the same files.
    for (const auto& entry : catalogue.ToolFiles.Entries)
        paths.push_back(entry->Path);
    std::size_t bytes = 0;
    const double plain = BestSeconds(kRounds, [&] { bytes = ReadAllPlain(paths); });

    const double files = static_cast<double>(paths.size());
    std::printf("tool files: %zu in %zu folders, %zu bytes, %d tools\n", paths.size(), folders.size(),
                bytes, tools);
    std::printf("scan and parse (ReloadTools): %8.2f us per file\n", reload / files * 1e6);
    std::printf("  of which the folder scan:   %8.2f us per file\n", scanOnly / files * 1e6);
    std::printf("plain std::ifstream read:     %8.2f us per file\n", plain / files * 1e6);
    // Guards the ratio against a plain time of zero.
    std::printf("catalogue / plain read ratio: %8.2f\n", plain > 0 ? reload / plain : 0.0);
    // Fails when ReloadTools counted a different number of tools than the scan found files.
    return tools == static_cast<int>(paths.size()) ? 0 : 1;
}
