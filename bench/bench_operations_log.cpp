// Appends 100,000 flushed lines to the operations log with the application's limit and
// trim mode (so the trims that the volume causes are part of the cost), then times one
// trim of a log that has just reached 2,000,000 bytes.

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "Tkvtlog.h"

namespace {

constexpr int kLines = 100000;
constexpr int32_t kApplicationLimit = 2000000;
constexpr int32_t kApplicationTrimMode = 3;

std::string EntryText(int number)
{
    return "Script 'web search' finished item " + std::to_string(number) + " with 12 results in 0.41s";
}

// A log of exactly limit bytes: a start banner, then entry lines.
void WriteFullLog(const std::string& path, std::size_t limit)
{
    std::string text = "::: [ Starting Morvanta v.1.11.01 on Monday January 06, 2025 at 09:00 AM ] :::\r\n";
    for (int number = 0; text.size() < limit; ++number)
        text += EntryText(number) + "\r\n";
    text.resize(limit);
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main()
{
    BenchFolder temp;
    const std::string path = temp.path() + "OperationsLog.txt";

    double appendSeconds = 0;
    {
        TKVtlog log;
        log.SetMaxBytes(kApplicationLimit);
        log.SetTrimMode(kApplicationTrimMode);
        if (!log.Open(path, true))
            return 1;
        log.WriteStartBanner("Morvanta v.1.11.01");
        appendSeconds = BestSeconds(1, [&] {
            for (int number = 0; number < kLines; ++number)
                log.WriteLine(EntryText(number), true, false);
        });
    }
    const auto archived = std::filesystem::file_size(path + ".old");

    WriteFullLog(path, kApplicationLimit);
    std::filesystem::remove(path + ".old");
    TKVtlog trimmed;
    trimmed.SetMaxBytes(INT32_MAX);
    if (!trimmed.Open(path, true))
        return 1;
    const double trimSeconds = BestSeconds(1, [&] { trimmed.TrimIfNeeded(true, kApplicationTrimMode); });

    std::printf("flushed lines:  %d in %.3f s = %.0f lines per second (%.0f bytes went to .old)\n", kLines,
                appendSeconds, kLines / appendSeconds, static_cast<double>(archived));
    std::printf("one trim of a %d-byte log: %.2f ms, %lld bytes kept\n", kApplicationLimit,
                trimSeconds * 1e3, static_cast<long long>(std::filesystem::file_size(path)));
    return 0;
}
