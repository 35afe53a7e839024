/*
 * Tests the text-file helpers against real files in temporary folders. Writing turns every CR, LF
 * or CR LF into CR LF. Reading splits at LF, drops one CR before each LF or the end of the file,
 * and ends every line with CR LF (ReadTextFileLines) or LF (ReadTextFileToString). A reference
 * function builds the expected text for random data, so line ends that fall across read blocks are
 * checked as well. Further tests cover size-limited reads, reading a small file's leading bytes,
 * raw writes, temporary files with optional unique names and appending one file to another;
 * /dev/full stands for a device where a write fails.
 */
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Kvutils.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_win.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

struct LineEndCase {
    std::string text;
    std::string written;
};

TEST(WriteTextFileLines, WritesEveryLineEndAsCrLf)
{
    // "x" gains no line end, so nothing is added at the end of the text; "\n\r" is two line ends
    // and becomes two CR LFs; a CR LF counts once.
    const LineEndCase cases[] = {
        {"a\rb\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"x", "x"},
        {"", ""},
        {"\n\r", "\r\n\r\n"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        // A NUL costs only itself, never the lines after it.
        {std::string("ab\0cd\n\0\ne", 10), "abcd\r\n\r\ne"},
        {"caf\xC3\xA9\n", "caf\xC3\xA9\r\n"},
    };
    TempFolder dir;
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        // Every case writes to the same path, so each write must replace what was there before.
        ASSERT_TRUE(WriteTextFileLines(c.text, dir.file("out.txt")));
        EXPECT_EQ(dir.read("out.txt"), c.written);
    }
}

TEST(WriteTextFileLines, ReportsFailedOpenAndWrite)
{
    TempFolder dir;
    EXPECT_FALSE(WriteTextFileLines("x", dir.file("missing/out.txt")));
    // The target is a folder, which cannot be opened as a file.
    EXPECT_FALSE(WriteTextFileLines("x", dir.path()));
    // /dev/full accepts the open and fails the write when the data is flushed.
    EXPECT_FALSE(WriteTextFileLines("x\n", "/dev/full"));
}

struct ReadLinesCase {
    std::string bytes;
    std::string crLfText;
    std::string lfText;
};

TEST(ReadTextFileLines, EndsEveryLineWithCrLfOrLf)
{
    // A CR not followed by LF stays inside its line, as in "a\rb". The last line always gets an
    // ending, and an empty file stays empty. NUL bytes are dropped and do not end the text.
    const ReadLinesCase cases[] = {
        {"a\r\nb", "a\r\nb\r\n", "a\nb\n"},
        {"a\nb\n", "a\r\nb\r\n", "a\nb\n"},
        {"", "", ""},
        {"\n", "\r\n", "\n"},
        {"a\rb\r\n", "a\rb\r\n", "a\rb\n"},
        {"\xC3\xA9\r\n", "\xC3\xA9\r\n", "\xC3\xA9\n"},
        // A NUL costs only itself, never the lines after it.
        {std::string("a\0b\r\n\0\nc\0", 9), "ab\r\n\r\nc\r\n", "ab\n\nc\n"},
    };
    TempFolder dir;
    for (const ReadLinesCase& c : cases) {
        SCOPED_TRACE("bytes '" + c.bytes + "'");
        const std::string path = dir.write("in.txt", c.bytes);
        std::string out = "stale";
        // Both readers run on the same file: one must give CR LF endings and the other LF.
        ASSERT_TRUE(ReadTextFileLines(out, path));
        EXPECT_EQ(out, c.crLfText);
        out = "stale";
        ASSERT_TRUE(ReadTextFileToString(out, path));
        EXPECT_EQ(out, c.lfText);
    }
}

// The reader's rule on whole text: split at LF, one CR before each LF (or the end)
// dropped, lineEnd after every line, the last one too.
std::string JoinedLines(const std::string& bytes, const std::string& lineEnd)
{
    // For "a\r\nb" the lines are "a\r", which loses its CR, and "b", so with CR LF the result is
    // "a\r\nb\r\n". A final LF adds no empty line, because start then equals the size and the loop
    // ends.
    std::string out;
    std::string::size_type start = 0;
    while (start < bytes.size()) {
        const auto lineFeed = bytes.find('\n', start);
        const auto end = lineFeed == std::string::npos ? bytes.size() : lineFeed;
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += line + lineEnd;
        // Steps past the LF; when no LF was found, start becomes size + 1, which also ends the
        // loop.
        start = end + 1;
    }
    return out;
}

// The file is read in blocks: a CR LF, a lone CR or a line cut by a block's end must
// read as it does anywhere else.
TEST(ReadTextFileLines, LineEndsAcrossReadBlocksReadAsAnywhereElse)
{
    // A fixed seed gives the same text on every run, so a failure can be reproduced.
    std::mt19937 random(11);
    const char bytes[] = {'\r', '\n', 'x', 'y'};
    TempFolder dir;
    // The random text ends one byte before and exactly at 65536 bytes; 300000 bytes runs well past
    // several such lengths.
    for (const std::size_t size : {std::size_t(64 * 1024 - 1), std::size_t(64 * 1024), std::size_t(300000)}) {
        std::string text(size, 'x');
        for (char& c : text)
            c = bytes[random() % 4];
        // Each text gets five endings: none, a lone CR (dropped as the last CR), LF, CR LF and a
        // plain byte.
        for (const char* ending : {"", "\r", "\n", "\r\n", "z"}) {
            SCOPED_TRACE(std::to_string(size) + " bytes ending in '" + ending + "'");
            const std::string path = dir.write("in.txt", text + ending);
            std::string out;
            ASSERT_TRUE(ReadTextFileLines(out, path));
            EXPECT_EQ(out, JoinedLines(text + ending, "\r\n"));
            ASSERT_TRUE(ReadTextFileToString(out, path));
            EXPECT_EQ(out, JoinedLines(text + ending, "\n"));
        }
    }
}

// A file from outside larger than the caller takes is refused before a byte is read;
// a sparse file stands in for a huge one.
TEST(ReadTextFileLines, FileBeyondTheLimitIsRefusedUnread)
{
    TempFolder dir;
    const std::string path = dir.write("big.txt", "a\nb\n");
    long long size = 0;
    std::string out = "stale";
    // The file has 4 bytes and the limit is 3: the result is TooLarge, the real size is still
    // reported and out is cleared.
    EXPECT_EQ(ReadTextFileLinesWithin(out, path, 3, size), KvReadOutcome::TooLarge);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(out, "");
    // A limit equal to the size is accepted, so the limit is inclusive.
    EXPECT_EQ(ReadTextFileLinesWithin(out, path, 4, size), KvReadOutcome::Read);
    EXPECT_EQ(out, "a\r\nb\r\n");
    EXPECT_EQ(ReadTextFileToStringWithin(out, path, 4, size), KvReadOutcome::Read);
    EXPECT_EQ(out, "a\nb\n");

    // truncate extends the file to 3 * 1024^3 = 3221225472 bytes without writing data; that is
    // more than 32 bits can hold, so the size must come back as a long long.
    ASSERT_EQ(::truncate(path.c_str(), 3LL * 1024 * 1024 * 1024), 0);
    EXPECT_EQ(ReadTextFileToStringWithin(out, path, 1024 * 1024, size), KvReadOutcome::TooLarge);
    EXPECT_EQ(size, 3LL * 1024 * 1024 * 1024);
    EXPECT_EQ(out, "");
    // A missing file gives Unreadable and a size of -1.
    EXPECT_EQ(ReadTextFileLinesWithin(out, dir.file("none.txt"), 4, size), KvReadOutcome::Unreadable);
    EXPECT_EQ(size, -1);
}

TEST(ReadTextFileLines, MissingFileIsFalseAndEmpty)
{
    TempFolder dir;
    std::string out = "stale";
    // A missing file returns false and also clears the stale text.
    EXPECT_FALSE(ReadTextFileLines(out, dir.file("none.txt")));
    EXPECT_EQ(out, "");
    out = "stale";
    EXPECT_FALSE(ReadTextFileToString(out, dir.file("none.txt")));
    EXPECT_EQ(out, "");
}

TEST(ReadSmallFile, CutsTrailingControlBytesAndKeepsTextBytes)
{
    // Trailing bytes at or below space, such as tab, 0x01, CR and LF, are cut, while the UTF-8
    // bytes of 'é' stay. A NUL ends the text: "ab\n\0cd" stops at the NUL and then loses its
    // trailing LF, which gives "ab".
    const std::pair<std::string, std::string> cases[] = {
        {"line1\r\nline2\r\n", "line1\r\nline2"},
        {"", ""},
        {"a\t\x01\r\n", "a"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xC3\xA9\r\n", "caf\xC3\xA9"},
        {std::string("ab\0cd", 5), "ab"},
        {std::string("ab\n\0cd", 6), "ab"},
    };
    TempFolder dir;
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE("bytes '" + bytes + "'");
        EXPECT_EQ(ReadSmallFile(dir.write("small.txt", bytes)), text);
    }
    EXPECT_EQ(ReadSmallFile(dir.file("none.txt")), "");
}

TEST(ReadSmallFile, ReadsAtMostTheFirst128000Bytes)
{
    TempFolder dir;
    std::string bytes(200000, 'x');
    // Index 127999 is the last of the first 128000 bytes, so the 'y' at the end proves exactly
    // 128000 bytes were read.
    bytes[127999] = 'y';
    const std::string text = ReadSmallFile(dir.write("big.txt", bytes));
    ASSERT_EQ(text.size(), 128000u);
    EXPECT_EQ(text.back(), 'y');
}

TEST(WriteStringToFile, WritesBytesUnchangedAndReportsFailure)
{
    TempFolder dir;
    // No line ends are changed, and CR LF, lone LF and UTF-8 bytes all come back as written.
    const std::string bytes = "a\nb\r\n\xC3\xA9";
    EXPECT_TRUE(WriteStringToFile(bytes, dir.file("raw.txt")));
    EXPECT_EQ(dir.read("raw.txt"), bytes);
    // Writing an empty string empties an existing file.
    EXPECT_TRUE(WriteStringToFile("", dir.file("raw.txt")));
    EXPECT_EQ(dir.read("raw.txt"), "");
    EXPECT_FALSE(WriteStringToFile("x", dir.file("missing/raw.txt")));
    EXPECT_FALSE(WriteStringToFile("x", "/dev/full"));
}

TEST(WriteTempTextFile, WritesIntoTheFolderWithCrLf)
{
    TempFolder dir;
    std::string folder = dir.path();
    // The folder is passed without its trailing separator, which the function must add; the next
    // call passes it with the separator and gets the same path.
    folder.pop_back();
    const std::string path = WriteTempTextFile(folder, "mvq_input_x.txt", "a\nb", false);
    EXPECT_EQ(path, dir.file("mvq_input_x.txt"));
    EXPECT_EQ(dir.read("mvq_input_x.txt"), "a\r\nb");
    // Without makeUnique an existing file is replaced.
    EXPECT_EQ(WriteTempTextFile(dir.path(), "mvq_input_x.txt", "c", false), path);
    EXPECT_EQ(dir.read("mvq_input_x.txt"), "c");
}

TEST(WriteTempTextFile, UniqueNamesStartWithANumberAndNeverRepeat)
{
    TempFolder dir;
    dir.write("name.txt", "old");
    // With makeUnique the existing name.txt is left alone and each call writes a new file.
    const std::string first = WriteTempTextFile(dir.path(), "name.txt", "one", true);
    const std::string second = WriteTempTextFile(dir.path(), "name.txt", "two", true);
    for (const std::string& path : {first, second}) {
        SCOPED_TRACE(path);
        // Every path must lie in the folder; what comes before "name.txt" must be a non-empty run
        // of digits.
        ASSERT_EQ(path.compare(0, dir.path().size(), dir.path()), 0);
        const std::string fileName = path.substr(dir.path().size());
        ASSERT_GT(fileName.size(), std::string("name.txt").size());
        const std::string number = fileName.substr(0, fileName.size() - std::string("name.txt").size());
        EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(fileName.substr(number.size()), "name.txt");
    }
    EXPECT_NE(first, second);
    EXPECT_EQ(dir.read("name.txt"), "old");
    EXPECT_EQ(dir.read(first.substr(dir.path().size())), "one");
    EXPECT_EQ(dir.read(second.substr(dir.path().size())), "two");
}

TEST(WriteTempTextFile, FailedWriteGivesAnEmptyPath)
{
    TempFolder dir;
    EXPECT_EQ(WriteTempTextFile(dir.file("missing"), "x.txt", "a", false), "");
    // "/dev" and "full" join to /dev/full, where the write fails, so the path comes back empty.
    EXPECT_EQ(WriteTempTextFile("/dev", "full", "a\n", false), "");
}

TEST(WriteTempTextFile, EmptyFolderMeansTheSystemTemporaryFolder)
{
    TempFolder dir;
    ScopedEnvironment environment;
    // TMPDIR is set for this test only; the expected path shows the file lands directly in that
    // folder.
    environment.set("TMPDIR", dir.path());
    EXPECT_EQ(WriteTempTextFile("", "t.txt", "x", false), dir.file("t.txt"));
}

TEST(AppendFileContents, AppendsEveryByteInChunks)
{
    TempFolder dir;
    // The 5000 bytes cycle through the values 0 to 250 and include NULs, so a copy that stopped at
    // a NUL or changed bytes would differ.
    std::string source(5000, '\0');
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i % 251);
    dir.write("source.bin", source);
    dir.write("target.bin", "head");
    EXPECT_TRUE(AppendFileContents(dir.file("source.bin").c_str(), dir.file("target.bin").c_str()));
    EXPECT_EQ(dir.read("target.bin"), "head" + source);

    // A missing target is created; an empty source appends nothing and succeeds.
    dir.write("empty.bin", "");
    // The target did not exist; it is created and stays empty.
    EXPECT_TRUE(AppendFileContents(dir.file("empty.bin").c_str(), dir.file("new.bin").c_str()));
    EXPECT_EQ(dir.read("new.bin"), "");
}

TEST(AppendFileContents, ReportsMissingSourceAndFailedWrite)
{
    TempFolder dir;
    dir.write("source.bin", "abc");
    // A missing source gives false, and so do a target in a missing folder and a target where the
    // write fails.
    EXPECT_FALSE(AppendFileContents(dir.file("none.bin").c_str(), dir.file("target.bin").c_str()));
    EXPECT_FALSE(AppendFileContents(dir.file("source.bin").c_str(), dir.file("missing/t.bin").c_str()));
    EXPECT_FALSE(AppendFileContents(dir.file("source.bin").c_str(), "/dev/full"));
}

} // namespace
