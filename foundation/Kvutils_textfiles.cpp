// Whole-file reads and writes: CR LF text files, raw byte files and the temporary
// files that carry a script's input.

#include "Kvutils_commandparse.h"
#include "KvRegularFile.h"
#include "Kvutils_win.h"
#include "Kvutils_mini.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

constexpr std::size_t kSmallFileLimit = 128000;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Writes all bytes and closes the file; a short write or a failed close (where
// buffered data may be lost) is a failure.
bool WriteAllAndClose(std::FILE* file, const std::string& bytes)
{
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    return written == bytes.size() && flushed && closed;
}

bool WriteBytes(const std::string& bytes, const std::string& path)
{
    if (HoldsNulByte(path))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    return WriteAllAndClose(file, bytes);
}

// The text with every line end (CR, LF or CR LF) as CR LF. A NUL byte is dropped
// instead of ending the text there: it costs itself alone, never the lines after it.
std::string WithCrLfLineEnds(const std::string& text)
{
    const std::string::size_type end = text.size();
    std::string out;
    out.reserve(end + end / 16);
    for (std::string::size_type i = 0; i < end; ++i) {
        if (text[i] == '\0') {
            continue;
        } else if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < end && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads a file line by line (split at LF, the CR of each line dropped) and joins the
// lines with lineEnd after every line, the last one too. A NUL byte is dropped, as the
// process engine drops it from a child's output lines: every reader of the text cuts
// it there, so one NUL would cost every line after it.
bool ReadLinesJoined(std::string& out, const std::string& path, const char* lineEnd)
{
    out.clear();
    FileHandle file(OpenRegularFile(path, "rb"));
    const long long size = OpenFileSize(file.get());
    if (!file || size < 0)
        return false;
    std::string line;
    char buffer[8192];
    std::size_t got = 0;
    auto left = static_cast<unsigned long long>(size);
    auto flushLine = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += line;
        out += lineEnd;
        line.clear();
    };
    bool pending = false;
    while (left > 0 && (got = std::fread(buffer, 1, std::min<unsigned long long>(sizeof buffer, left),
                                           file.get())) > 0) {
        left -= got;
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                flushLine();
                pending = false;
            } else if (buffer[i] == '\0') {
                pending = true;
            } else {
                line += buffer[i];
                pending = true;
            }
        }
    }
    if (pending)
        flushLine();
    return true;
}

// Trailing bytes below 32 are line ends and control bytes; bytes from 128 up are text.
void CutTrailingControlBytes(std::string& text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 32)
        text.pop_back();
}

std::string SystemTempFolder()
{
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::string() : folder.string();
}

// Stands in for the processor-clock value of unique temporary names: milliseconds
// since the process started, strictly increasing so two calls never share a number.
long long NextUniqueNumber()
{
    static const auto start = std::chrono::steady_clock::now();
    static std::atomic<long long> last{-1};
    const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start).count();
    long long previous = last.load();
    long long next = 0;
    do {
        next = std::max(elapsed, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

} // namespace

bool WriteTextFileLines(const std::string& text, const std::string& path)
{
    return WriteBytes(WithCrLfLineEnds(text), path);
}

bool ReadTextFileLines(std::string& out, const std::string& path)
{
    return ReadLinesJoined(out, path, "\r\n");
}

bool ReadTextFileToString(std::string& text, const std::string& path)
{
    return ReadLinesJoined(text, path, "\n");
}

std::string ReadSmallFile(const std::string& path)
{
    FileHandle file(OpenRegularFile(path, "rb"));
    const long long size = OpenFileSize(file.get());
    if (!file || size <= 0)
        return {};
    std::string text(std::min<std::size_t>(static_cast<std::size_t>(size), kSmallFileLimit), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    // The text ends at a NUL byte; what is left then loses its trailing line ends.
    text.resize(std::min(text.find('\0'), text.size()));
    CutTrailingControlBytes(text);
    return text;
}

bool WriteStringToFile(const std::string& text, const std::string& path)
{
    return WriteBytes(text, path);
}

std::string WriteTempTextFile(std::string folder, const std::string& name, const std::string& text,
                              bool makeUnique)
{
    if (folder.empty())
        folder = SystemTempFolder();
    if (folder.empty())
        return {};
    if (folder.back() != '/')
        folder += '/';
    std::string path = folder + name;
    if (makeUnique && FileExistsPath(path.c_str()))
        path = folder + std::to_string(NextUniqueNumber()) + name;
    // A caller reads the file back after a script run; an unwritten file must never
    // pass for the new one.
    if (!WriteTextFileLines(text, path))
        return {};
    return path;
}
