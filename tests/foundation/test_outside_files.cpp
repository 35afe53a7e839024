// Files that come from outside the program can be anything a path can name. Every
// reader must answer at once, as for an unreadable file, when the path names a FIFO
// (which blocks an ordinary open or read for good), a link to /dev/zero (which never
// ends) or a folder; a regular file, also behind a link, reads as before.

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "KvConfigDir.h"
#include "KvLinePieces.h"
#include "KvRegularFile.h"
#include "Kvutils.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_win.h"
#include "TempFolder.h"
#include "Tkvtlog.h"

namespace {

const char* const kText = "PORTABLE=1\r\nline two\r\n";

enum class Kind { Fifo, DevZeroLink, Folder, RegularFile, LinkToRegularFile };

struct SpecialCase {
    const char* name;
    Kind kind;
};

const SpecialCase kCases[] = {
    {"FIFO", Kind::Fifo},
    {"link to /dev/zero", Kind::DevZeroLink},
    {"folder", Kind::Folder},
    {"regular file", Kind::RegularFile},
    {"link to a regular file", Kind::LinkToRegularFile},
};

bool IsReadable(Kind kind)
{
    return kind == Kind::RegularFile || kind == Kind::LinkToRegularFile;
}

// Makes dir/name of the kind; a regular file holds kText.
std::string Make(const TempFolder& dir, const std::string& name, Kind kind)
{
    const std::string path = dir.file(name);
    switch (kind) {
    case Kind::Fifo: EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Kind::DevZeroLink: EXPECT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
    case Kind::Folder: EXPECT_EQ(::mkdir(path.c_str(), 0700), 0); break;
    case Kind::RegularFile: dir.write(name, kText); break;
    case Kind::LinkToRegularFile:
        dir.write(name + ".target", kText);
        EXPECT_EQ(::symlink((path + ".target").c_str(), path.c_str()), 0);
        break;
    }
    return path;
}

TEST(OutsideFileReaders, ReadOnlyRegularFilesAndNeverBlock)
{
    for (const SpecialCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = Make(dir, "file.txt", c.kind);
        const bool readable = IsReadable(c.kind);

        EXPECT_EQ(ReadSmallFile(path), readable ? "PORTABLE=1\r\nline two" : "");

        std::string out = "stale";
        EXPECT_EQ(ReadTextFileLines(out, path), readable);
        EXPECT_EQ(out, readable ? kText : "");
        EXPECT_EQ(ReadTextFileToString(out, path), readable);
        EXPECT_EQ(out, readable ? "PORTABLE=1\nline two\n" : "");

        std::string value = "stale";
        EXPECT_EQ(ReadConfigDirKey(path, "PORTABLE", value), readable);
        EXPECT_EQ(value, readable ? "1" : "");
    }
}

TEST(OutsideFileReaders, OperationsLogOpensOnlyARegularFile)
{
    for (const SpecialCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = Make(dir, "OperationsLog.txt", c.kind);
        for (const bool append : {true, false}) {
            TKVtlog log;
            EXPECT_EQ(log.Open(path, append), IsReadable(c.kind));
            log.WriteLine("new line", true, false);
        }
        if (c.kind == Kind::Fifo) {
            struct stat info {};
            ASSERT_EQ(::lstat(path.c_str(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        }
    }
}

// The trim appends the whole log to ".old": a FIFO there would block it, so the trim
// fails (the log closes) instead of hanging.
TEST(OutsideFileReaders, TrimDoesNotWaitOnASpecialArchive)
{
    for (const Kind kind : {Kind::Fifo, Kind::DevZeroLink, Kind::Folder}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempFolder dir;
        const std::string path = dir.file("OperationsLog.txt");
        Make(dir, "OperationsLog.txt.old", kind);
        TKVtlog log;
        ASSERT_TRUE(log.Open(path, true));
        log.SetMaxBytes(100);
        for (int i = 0; i < 10; ++i)
            log.WriteLine("a line that fills the log up to its limit", true, false);
        EXPECT_EQ(log.LogFile, nullptr);
        EXPECT_FALSE(AppendFileContents(path.c_str(), (path + ".old").c_str()));
    }
}

// Readers take the size at the open as their bound: what is appended meanwhile (by
// the log itself, or by a script still writing) is not read.
TEST(OutsideFileReaders, LineReaderStopsAtItsBound)
{
    TempFolder dir;
    std::FILE* file = OpenRegularFile(dir.write("growing.txt", "one\ntwo\nthree\n"), "rb");
    ASSERT_NE(file, nullptr);
    KvLinePieceReader reader(file, 8);
    std::string piece;
    std::string read;
    while (reader.Next(piece))
        read += piece;
    std::fclose(file);
    EXPECT_EQ(read, "one\ntwo\n");
}

TEST(OutsideFileReaders, PathsHoldingANulByteAreRefused)
{
    TempFolder dir;
    dir.write("a", "kept");
    const std::string cut = dir.file(std::string("a\0b", 3));
    EXPECT_TRUE(HoldsNulByte(cut));
    EXPECT_FALSE(HoldsNulByte(dir.file("a")));
    EXPECT_EQ(OpenRegularFile(cut, "rb"), nullptr);
    EXPECT_EQ(ReadSmallFile(cut), "");
    EXPECT_FALSE(WriteStringToFile("x", cut));
    EXPECT_FALSE(WriteTextFileLines("x", cut));
    EXPECT_EQ(WriteTempTextFile(dir.path(), std::string("a\0b", 3), "x", false), "");
    EXPECT_EQ(dir.read("a"), "kept");
}

} // namespace
