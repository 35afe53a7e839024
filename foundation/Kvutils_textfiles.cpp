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
#include <string_view>
#include <vector>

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

// Counts the bytes a result would hold, so the result can be given its exact size
// before it is filled.
struct ByteCounter {
    unsigned long long bytes = 0;
    void append(const char*, std::size_t count) { bytes += count; }
    void append(std::string_view text) { bytes += text.size(); }
};

// Joins a file's lines as they stream past: split at LF, the one CR that ends a line
// dropped, lineEnd after every line, the last one too. A NUL byte is dropped, as the
// process engine drops it from a child's output lines: every reader of the text cuts
// it there, so one NUL would cost every line after it.
template <class Sink>
class LineJoiner
{
public:
    LineJoiner(Sink& sink, std::string_view lineEnd) : m_sink(sink), m_lineEnd(lineEnd) {}

    void Take(const char* bytes, std::size_t count)
    {
        std::size_t at = 0;
        while (at < count) {
            std::size_t end = at;
            while (end < count && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0')
                ++end;
            if (end > at) {
                PassHeldCarriageReturn();
                m_sink.append(bytes + at, end - at);
                m_inLine = true;
            }
            if (end == count)
                return;
            if (bytes[end] == '\0') {
                // Costs itself alone; a CR held before it still meets its line feed.
            } else if (bytes[end] == '\n') {
                // The CR right before a line feed ends the line with it and goes.
                m_heldCarriageReturn = false;
                m_sink.append(m_lineEnd);
                m_inLine = false;
            } else {
                PassHeldCarriageReturn();
                m_heldCarriageReturn = true;
                m_inLine = true;
            }
            at = end + 1;
        }
    }

    // The last line counts whether or not a line feed ends it; a CR that ends the
    // file goes like one before a line feed.
    void Finish()
    {
        if (m_inLine)
            m_sink.append(m_lineEnd);
        m_heldCarriageReturn = false;
        m_inLine = false;
    }

private:
    // A CR that turned out not to end its line is text.
    void PassHeldCarriageReturn()
    {
        if (m_heldCarriageReturn)
            m_sink.append("\r", 1);
        m_heldCarriageReturn = false;
    }

    Sink& m_sink;
    std::string_view m_lineEnd;
    bool m_heldCarriageReturn = false;
    bool m_inLine = false;
};

// Streams the first size bytes of the file from its start through a joiner into sink.
template <class Sink>
void JoinFileLines(std::FILE* file, unsigned long long size, std::string_view lineEnd, Sink& sink)
{
    std::rewind(file);
    LineJoiner<Sink> joiner(sink, lineEnd);
    std::vector<char> buffer(64 * 1024);
    std::size_t got = 0;
    while (size > 0 && (got = std::fread(buffer.data(), 1, std::min<unsigned long long>(buffer.size(), size),
                                         file)) > 0) {
        size -= got;
        joiner.Take(buffer.data(), got);
    }
    joiner.Finish();
}

// Reads a file's lines joined by lineEnd. The file is read twice, once to measure the
// result and once to fill it, so the reader holds nothing but the result: no copy of
// the file and no slack of a growing text. A file larger than maxBytes (when it is
// not negative) is not read at all.
KvReadOutcome ReadLinesJoined(std::string& out, const std::string& path, std::string_view lineEnd,
                              long long maxBytes, long long& fileBytes)
{
    out.clear();
    FileHandle file(OpenRegularFile(path, "rb"));
    fileBytes = OpenFileSize(file.get());
    if (!file || fileBytes < 0)
        return KvReadOutcome::Unreadable;
    if (maxBytes >= 0 && fileBytes > maxBytes)
        return KvReadOutcome::TooLarge;
    const auto size = static_cast<unsigned long long>(fileBytes);
    ByteCounter counter;
    JoinFileLines(file.get(), size, lineEnd, counter);
    out.reserve(static_cast<std::size_t>(counter.bytes));
    JoinFileLines(file.get(), size, lineEnd, out);
    return KvReadOutcome::Read;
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
    long long fileBytes = 0;
    return ReadLinesJoined(out, path, "\r\n", -1, fileBytes) == KvReadOutcome::Read;
}

KvReadOutcome ReadTextFileLinesWithin(std::string& out, const std::string& path, long long maxBytes,
                                      long long& fileBytes)
{
    return ReadLinesJoined(out, path, "\r\n", maxBytes, fileBytes);
}

bool ReadTextFileToString(std::string& text, const std::string& path)
{
    long long fileBytes = 0;
    return ReadLinesJoined(text, path, "\n", -1, fileBytes) == KvReadOutcome::Read;
}

KvReadOutcome ReadTextFileToStringWithin(std::string& text, const std::string& path, long long maxBytes,
                                         long long& fileBytes)
{
    return ReadLinesJoined(text, path, "\n", maxBytes, fileBytes);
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
