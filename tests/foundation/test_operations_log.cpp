/*
 * Tests the operations log. Opening over existing text echoes it to the attached targets, lines
 * are appended with CRLF endings and optional time stamps, and banners, sections and the shutdown
 * line take fixed forms. Trimming is tested twice: first as ChooseLogTrimCut's decision table on
 * plain numbers, then on whole logs built from run banners and numbered lines. The whole-log
 * checks cover what stays in the log, what is appended to ".old", and that no ".tmpbak" backup is
 * left behind.
 */
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "Tkvtlog.h"

namespace fs = std::filesystem;

namespace {

// Counts the update brackets and keeps the echoed lines, so a test can compare what a target was
// shown with the file.
class RecordingTarget : public TKvLogEchoTarget
{
public:
    void BeginLinesUpdate() override { ++begins; }
    void EndLinesUpdate() override { ++ends; }
    void AppendLine(const std::string& line) override { lines.push_back(line); }
    void ClearLines() override { lines.clear(); }

    std::vector<std::string> lines;
    int begins = 0;
    int ends = 0;
};

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The padding lengthens each line, so a few dozen lines outweigh a banner and decide where the
// middle of the file falls.
std::string Numbered(const std::string& prefix, int from, int count)
{
    std::vector<std::string> lines;
    for (int i = from; i < from + count; ++i)
        lines.push_back(prefix + " line " + std::to_string(i) + " with some words to give it length");
    return Lines(lines);
}

// Each banner marks the start of a run. The log records where the last two runs began, and the
// run-keeping trims cut there.
const std::string kBanner1 = "::: [ Starting Morvanta v.1 on Monday January 06, 2025 at 09:00 AM ] :::\r\n";
const std::string kBanner2 = "::: [ Starting Morvanta v.1 on Tuesday January 07, 2025 at 09:00 AM ] :::\r\n";
const std::string kBanner3 = "::: [ Starting Morvanta v.1 on Wednesday January 08, 2025 at 09:00 AM ] :::\r\n";

class OperationsLogTest : public ::testing::Test
{
protected:
    // Opens a log over existing content, with the limit at the content's size so that
    // the open trims at once.
    bool OpenTrimming(const std::string& content, int32_t mode)
    {
        temp.write("OperationsLog.txt", content);
        // The trim starts once the file has reached the limit, not only once it is past it, so a
        // limit equal to the content's size is enough.
        log.SetMaxBytes(static_cast<int32_t>(content.size()));
        log.SetTrimMode(mode);
        return log.Open(path, true);
    }
    std::string LogText() const { return temp.read("OperationsLog.txt"); }
    std::string OldText() const { return temp.read("OperationsLog.txt.old"); }
    bool BackupExists() const { return fs::exists(path + ".tmpbak"); }

    TempFolder temp;
    // Declared after temp so that temp is built before its file name is taken.
    const std::string path = temp.file("OperationsLog.txt");
    TKVtlog_Memo log;
};

TEST(LogTime, EnglishNamesTwelveHourClock)
{
    struct Case {
        int year, month, day, weekday, hour, minute;
        std::string text;
    };
    // tm_mon counts from 0, and the weekday name comes from tm_wday as given. Hour 0 reads as 12
    // AM, 12 as 12 PM and 15 as 03 PM.
    const std::vector<Case> cases = {
        {2025, 0, 6, 1, 15, 7, "Monday January 06, 2025 at 03:07 PM"},
        {2024, 1, 29, 4, 0, 0, "Thursday February 29, 2024 at 12:00 AM"},
        {2023, 11, 31, 0, 12, 59, "Sunday December 31, 2023 at 12:59 PM"},
        {1999, 8, 11, 6, 11, 5, "Saturday September 11, 1999 at 11:05 AM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::tm time {};
        time.tm_year = c.year - 1900;
        time.tm_mon = c.month;
        time.tm_mday = c.day;
        time.tm_wday = c.weekday;
        time.tm_hour = c.hour;
        time.tm_min = c.minute;
        EXPECT_EQ(FormatLogTime(time), c.text);
    }
}

TEST_F(OperationsLogTest, OpeningEchoesTheExistingLinesThenAppends)
{
    RecordingTarget memo, richEdit;
    log.EchoMemo = &memo;
    log.EchoRichEdit = &richEdit;
    temp.write("OperationsLog.txt", "old one\r\nold two\r\n");
    // Append mode sends each existing line, without its CRLF, to both targets inside a single
    // begin/end pair.
    ASSERT_TRUE(log.Open(path, true));
    EXPECT_EQ(memo.lines, (std::vector<std::string>{"old one", "old two"}));
    EXPECT_EQ(richEdit.lines, memo.lines);
    EXPECT_EQ(memo.begins, 1);
    EXPECT_EQ(memo.ends, 1);

    // The middle argument flushes at once, and a true last argument adds a time stamp. BytesInFile
    // follows the file's size.
    log.WriteLine("new", true, false);
    EXPECT_EQ(LogText(), "old one\r\nold two\r\nnew\r\n");
    EXPECT_EQ(memo.lines.back(), "new");
    EXPECT_EQ(log.BytesInFile, static_cast<int64_t>(LogText().size()));
}

TEST_F(OperationsLogTest, AClosedLogWritesAndEchoesNothing)
{
    RecordingTarget memo;
    log.EchoMemo = &memo;
    log.WriteLine("nowhere", true, true);
    EXPECT_TRUE(memo.lines.empty());

    // A folder in place of the file cannot be opened, not even by root.
    fs::create_directory(path);
    EXPECT_FALSE(log.Open(path, true));
    // After a failed Open, banners and lines are dropped: neither the file nor the echo gets them.
    log.WriteStartBanner("Morvanta");
    log.WriteLine("nowhere", true, false);
    EXPECT_TRUE(memo.lines.empty());
    EXPECT_EQ(log.LogFile, nullptr);
}

TEST_F(OperationsLogTest, ReadOnlyLogFileIsNotOpened)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    temp.write("OperationsLog.txt", "kept\r\n");
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_FALSE(log.Open(path, true));
    log.WriteLine("more", true, false);
    EXPECT_EQ(LogText(), "kept\r\n");
}

TEST_F(OperationsLogTest, BannersSectionsAndStampsHaveTheirForms)
{
    RecordingTarget memo;
    log.EchoMemo = &memo;
    ASSERT_TRUE(log.Open(path, true));
    log.WriteStartBanner("Morvanta v.1.11.01");
    log.WriteLine("stamped", true, true);
    log.WriteSection("");
    log.WriteSection("phase");
    // The pattern allows only one closing banner, so the second Shutdown writes nothing more.
    log.Shutdown();
    log.Shutdown();

    const std::string time = R"(\w+day \w+ \d\d, \d{4} at (0\d|1[0-2]):\d\d [AP]M)";
    const std::regex expected("::: \\[ Starting Morvanta v\\.1\\.11\\.01 on " + time + " \\] :::\r\n"
                              "\\[" + time + "\\] stamped\r\n"
                              "\\*\\*\\* \\[ " + time + " \\] \\*\\*\\*\r\n"
                              "\\*\\*\\* \\[ " + time + " : phase \\] \\*\\*\\*\r\n"
                              "\r\n::: \\[ Program ends on " + time + " \\] :::\r\n");
    EXPECT_TRUE(std::regex_match(LogText(), expected)) << LogText();
    // Four lines are echoed: the banner, the stamped line and both sections. The closing lines
    // from Shutdown are not echoed. The start banner sits at offset 0.
    EXPECT_EQ(memo.lines.size(), 4u);
    EXPECT_EQ(log.LastRunStart, 0);
}

TEST_F(OperationsLogTest, ClearContentsEmptiesFileAndEchoAndKeepsAppending)
{
    RecordingTarget memo;
    log.EchoMemo = &memo;
    temp.write("OperationsLog.txt", "before\r\n");
    ASSERT_TRUE(log.Open(path, true));
    // The log stays open in append mode, so the next line lands at the start of the emptied file.
    log.ClearContents();
    EXPECT_EQ(LogText(), "");
    EXPECT_TRUE(memo.lines.empty());
    EXPECT_TRUE(log.AppendMode);
    log.WriteLine("first", true, false);
    EXPECT_EQ(LogText(), "first\r\n");
}

TEST_F(OperationsLogTest, ResetStateKeepsLinesWrittenWithoutFlush)
{
    ASSERT_TRUE(log.Open(path, true));
    log.WriteLine("buffered", false, false);
    log.ResetState();
    EXPECT_EQ(LogText(), "buffered\r\n");
    EXPECT_EQ(log.LogFile, nullptr);
}

TEST_F(OperationsLogTest, ArchiveAllMovesEverythingToOld)
{
    ASSERT_TRUE(log.Open(path, true));
    EXPECT_FALSE(log.ArchiveAll());
    EXPECT_FALSE(fs::exists(path + ".old"));

    log.WriteLine("one", true, false);
    log.WriteLine("two", true, false);
    temp.write("OperationsLog.txt.old", "earlier\r\n");
    // The log text is appended after what ".old" already held, and the log itself is emptied.
    EXPECT_TRUE(log.ArchiveAll());
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(OldText(), "earlier\r\none\r\ntwo\r\n");
    EXPECT_FALSE(BackupExists());
    log.WriteLine("three", true, false);
    EXPECT_EQ(LogText(), "three\r\n");
}

TEST(LogTrimCut, ModesChooseTheirCut)
{
    struct Case {
        int32_t mode;
        int64_t last, previous;
        int64_t offset;
        bool skipToBanner, dropFirstLine;
    };
    // 1000 bytes: the middle is 500.
    const std::vector<Case> cases = {
        {0, 700, 600, -1, false, false},
        {3, 700, 600, 500, true, false},
        {3, 500, 100, 500, false, false},
        {3, 300, -1, 500, false, true},
        {4, 700, 600, 700, false, false},
        {4, 400, 300, 500, false, true},
        {5, 700, 600, 600, false, false},
        {5, 700, 400, 500, false, true},
        {5, 700, -1, 500, false, true},
        {2, 700, 600, 500, false, true},
        {1, 700, 600, 500, false, true},
        {9, 700, 600, 500, false, true},
        {-1, 700, 600, 500, false, true},
    };
    // Modes 1, 2 and unknown values cut at the middle (500) and drop the partial line there. Mode
    // 0 gives -1, meaning no cut. Mode 3 searches forward from 500 for a banner when the last run
    // began at 700, cuts directly at a run starting exactly at 500, and falls back to the middle
    // for one at 300. Mode 4 cuts at the last run (700) and mode 5 at the previous one (600), each
    // only when that run lies at or past the middle.
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", last " + std::to_string(c.last));
        const TKvLogTrimCut cut = ChooseLogTrimCut(c.mode, 1000, c.last, c.previous);
        EXPECT_EQ(cut.offset, c.offset);
        EXPECT_EQ(cut.skipToBanner, c.skipToBanner);
        EXPECT_EQ(cut.dropFirstLine, c.dropFirstLine);
    }
}

TEST_F(OperationsLogTest, TrimKeepsWholeRunsWhenTheLatestBeganInTheSecondHalf)
{
    const std::string firstHalf = kBanner1 + Numbered("first", 0, 40);
    const std::string secondHalf = Numbered("first", 40, 10) + kBanner2 + Numbered("second", 0, 5) +
                                   kBanner3 + Numbered("third", 0, 5);
    const std::string content = firstHalf + secondHalf;
    temp.write("OperationsLog.txt.old", "archive\r\n");
    const auto oldSizeBefore = fs::file_size(path + ".old");

    ASSERT_TRUE(OpenTrimming(content, 3));
    // The middle falls before the second banner, so the cut skips forward to it and both later
    // runs stay. The whole log went to ".old" first.
    const std::string kept = content.substr(content.find(kBanner2));
    EXPECT_EQ(LogText(), kept);
    EXPECT_EQ(fs::file_size(path + ".old"), oldSizeBefore + content.size());
    EXPECT_EQ(OldText(), "archive\r\n" + content);
    EXPECT_FALSE(BackupExists());
    EXPECT_EQ(log.BytesInFile, static_cast<int64_t>(kept.size()));
    // Run positions are offsets into the kept text: the second banner is now at 0.
    EXPECT_EQ(log.LastRunStart, static_cast<int64_t>(kept.find(kBanner3)));
    EXPECT_EQ(log.PreviousRunStart, 0);
}

TEST_F(OperationsLogTest, TrimKeepsTheSecondHalfWhenTheLatestRunBeganBefore)
{
    const std::string content = kBanner1 + Numbered("only", 0, 60);
    ASSERT_FALSE(fs::exists(path + ".old"));

    ASSERT_TRUE(OpenTrimming(content, 3));
    // The only banner lies before the middle, so the cut falls just after the first line end at or
    // past the middle. No banner is kept, so LastRunStart is -1.
    const std::string kept = content.substr(content.find('\n', content.size() / 2) + 1);
    EXPECT_EQ(LogText(), kept);
    EXPECT_EQ(fs::file_size(path + ".old"), content.size());
    EXPECT_FALSE(BackupExists());
    EXPECT_EQ(log.LastRunStart, -1);
}

TEST_F(OperationsLogTest, LongLinesComeBackInPiecesWithoutBlankLines)
{
    RecordingTarget memo;
    log.EchoMemo = &memo;
    const std::string longLine(5000, 'x');
    const std::string almostFull(2021, 'y');
    const std::string content = Numbered("filler", 0, 200) + kBanner2 + Lines({longLine, almostFull, "end"});

    // Lines come back in pieces of at most 2022 bytes: the 5000-byte line as 2022 + 2022 + 956.
    // The 2021-byte line stays whole, and no empty line follows any piece.
    ASSERT_TRUE(OpenTrimming(content, 4));
    const std::string expected =
        kBanner2 + Lines({longLine.substr(0, 2022), longLine.substr(2022, 2022), longLine.substr(4044), almostFull, "end"});
    EXPECT_EQ(LogText(), expected);
    EXPECT_EQ(memo.lines.size(), 6u);
    EXPECT_EQ(memo.lines.back(), "end");
}

TEST_F(OperationsLogTest, TrimStartedByTheReopenArchivesEveryStage)
{
    const std::string content = Numbered("line", 0, 200);
    temp.write("OperationsLog.txt", content);
    // With a fifth of the size as the limit, the halves stay at or above it twice.
    log.SetMaxBytes(static_cast<int32_t>(content.size() / 5));
    ASSERT_TRUE(log.Open(path, true));

    // The first trim keeps half, which is still above the limit, so the reopen trims
    // again: ".old" receives the whole log first, then each kept stage in turn.
    const std::size_t limit = content.size() / 5;
    std::string expectedOld;
    std::string stage = content;
    // This loop mirrors the trim. While a stage is at or above the limit, it is appended to ".old"
    // and cut after the first line end at or past its middle.
    while (stage.size() >= limit) {
        expectedOld += stage;
        stage = stage.substr(stage.find('\n', stage.size() / 2) + 1);
    }
    // More than one and a half times the content means at least three stages reached ".old".
    EXPECT_GT(expectedOld.size(), content.size() + content.size() / 2);
    EXPECT_EQ(OldText(), expectedOld);
    EXPECT_EQ(LogText(), stage);
    EXPECT_FALSE(BackupExists());
}

TEST_F(OperationsLogTest, ManyTrimsLoseNoLineAndAddNoBlankLine)
{
    // The 3000-byte limit makes the 400 lines force many trims. AppendMode stays false through
    // them.
    ASSERT_TRUE(log.Open(path, false));
    log.SetMaxBytes(3000);
    std::vector<std::string> written;
    for (int i = 0; i < 400; ++i) {
        written.push_back("entry " + std::to_string(i) + " \t");
        log.WriteLine(written.back(), true, false);
    }
    EXPECT_FALSE(log.AppendMode);
    const std::string logText = LogText();
    // The archive and the log together hold every line, so nothing is lost between the append and
    // the cut.
    const std::string all = OldText() + logText;
    EXPECT_EQ(logText.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(logText.find("\r\r"), std::string::npos);
    EXPECT_NE(logText.find("entry 399 \t\r\n"), std::string::npos);
    for (const std::string& line : written)
        EXPECT_NE(all.find(line + "\r\n"), std::string::npos) << line;
    EXPECT_FALSE(BackupExists());
}

TEST_F(OperationsLogTest, TrimThatCannotArchiveLeavesTheLogWhole)
{
    const std::string content = kBanner1 + Numbered("only", 0, 60);
    // A folder in place of the archive makes the append fail, so the log text stays whole and the
    // log is closed.
    fs::create_directory(path + ".old");
    OpenTrimming(content, 3);
    EXPECT_EQ(LogText(), content);
    EXPECT_EQ(log.LogFile, nullptr);
    EXPECT_FALSE(BackupExists());
}

} // namespace
