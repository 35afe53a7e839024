/*
 * Writes the operations log and cuts it back when it outgrows MaxBytes. Open reads the existing
 * file through ScanExisting, which counts its bytes, records where the last two start banners
 * begin, echoes every line and may trim at once. WriteLine appends CR LF lines and keeps
 * BytesInFile in step with the file. A trim closes the file and lets ChooseLogTrimCut pick an
 * offset from those banner offsets. RotateLog then appends the whole file to .old, rewrites the
 * kept part from a .tmpbak copy and reopens the log, which scans it again. The echo hooks do
 * nothing in TKVtlog; TKVtlog_Memo forwards them to its targets.
 */
#include "Tkvtlog.h"

#include <algorithm>

#include "KvLinePieces.h"
#include "KvRegularFile.h"
#include "Kvutils.h"
#include "Kvutils_win.h"

namespace {

// Lines read back lose their line end and any other trailing control bytes up to CR.
constexpr unsigned char kLineEndTrimLimit = 13;

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};

// Only the last two decimal digits are kept: 7 gives "07" and 2025 gives "25".
std::string TwoDigits(int value)
{
    return std::string(1, static_cast<char>('0' + (value / 10) % 10)) +
           static_cast<char>('0' + value % 10);
}

// The prefix must stand at the very start of the line; a line shorter than the prefix never
// matches.
bool BeginsWithStartBanner(const std::string& line)
{
    return line.compare(0, std::char_traits<char>::length(TKVtlog::StartBannerPrefix),
                        TKVtlog::StartBannerPrefix) == 0;
}

void WriteKeptLine(std::FILE* log, const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), log);
    std::fwrite("\r\n", 1, 2, log);
}

// Copies the part of the backup that a trim keeps into the freshly emptied log, one
// piece per line.
void WriteKeptPart(std::FILE* backup, std::FILE* log, long long keptBytes, bool skipToBanner,
                   bool dropFirstLine)
{
    // The reader stops after keptBytes, counted from where the caller has positioned the backup; a
    // negative count is read as zero.
    KvLinePieceReader reader(backup, std::max(keptBytes, 0LL));
    std::string piece;
    bool firstPiece = true;
    // With dropFirstLine, the first piece goes even when the cut falls exactly on a line start.
    // Every following piece that does not start a new line goes too.
    bool dropping = dropFirstLine;
    // With skipToBanner, every line before the first start banner goes; from that banner on,
    // everything is kept.
    bool skipping = skipToBanner;
    while (reader.Next(piece)) {
        const bool isFirst = firstPiece;
        firstPiece = false;
        CutTrailingBytesUpTo(piece, kLineEndTrimLimit);
        // Pieces that IsBareLineEndTail reports are passed over here, the same way ScanExisting
        // passes over them.
        if (IsBareLineEndTail(piece, reader.StartsLine()))
            continue;
        // The cut usually falls inside a line: all of that line goes, however many
        // pieces it spans.
        if (dropping && (isFirst || !reader.StartsLine()))
            continue;
        dropping = false;
        if (skipping && !BeginsWithStartBanner(piece))
            continue;
        skipping = false;
        WriteKeptLine(log, piece);
    }
}

} // namespace

// Hours run 12, 1 … 11: tm_hour 0 reads "12 … AM", 12 reads "12 … PM" and 15 reads "03 … PM".
// Weekday and month are folded into their tables, so -1 picks Saturday or December and never reads
// outside them.
std::string FormatLogTime(const std::tm& localTime)
{
    const int hour12 = localTime.tm_hour % 12 == 0 ? 12 : localTime.tm_hour % 12;
    return std::string(kWeekdays[((localTime.tm_wday % 7) + 7) % 7]) + " " +
           kMonths[((localTime.tm_mon % 12) + 12) % 12] + " " + TwoDigits(localTime.tm_mday) + ", " +
           std::to_string(localTime.tm_year + 1900) + " at " + TwoDigits(hour12) + ":" +
           TwoDigits(localTime.tm_min) + " " + (localTime.tm_hour < 12 ? "AM" : "PM");
}

std::string NowLogText()
{
    const std::time_t now = std::time(nullptr);
    // If localtime_r fails, the zeroed tm reads "Sunday January 00, 1900 at 12:00 AM".
    std::tm local {};
    ::localtime_r(&now, &local);
    return FormatLogTime(local);
}

// Example with 100000 bytes, so the middle is 50000. In mode 3, a latest run at 60000 keeps from
// 50000 and skips to the first banner after it; a latest run at exactly 50000 keeps from there
// without skipping. In mode 4, a latest run at 60000 keeps from 60000. In mode 5, an earlier run
// at 55000 keeps from 55000. Any other case keeps from 50000 and drops the line that the cut
// splits.
TKvLogTrimCut ChooseLogTrimCut(int32_t mode, int64_t bytesInFile, int64_t lastRunStart,
                               int64_t previousRunStart)
{
    const int64_t middle = bytesInFile / 2;
    // Offset -1 makes RotateLog archive everything and leave the log empty.
    if (mode == 0)
        return {-1, false, false};
    if (mode == 3 && lastRunStart > middle)
        return {middle, true, false};
    if ((mode == 3 || mode == 4) && lastRunStart >= middle)
        return {lastRunStart, false, false};
    if (mode >= 3 && mode <= 5 && previousRunStart >= middle)
        return {previousRunStart, false, false};
    return {middle, false, true};
}

// Virtual calls made here reach TKVtlog's own versions, so the echo hooks do nothing during
// construction.
TKVtlog::TKVtlog()
{
    ResetState();
}

TKVtlog::~TKVtlog()
{
    Shutdown();
}

void TKVtlog::ResetState()
{
    // LogFileName and AppendMode keep their values.
    Close();
    MaxBytes = 100000;
    TrimMode = 3;
    BytesInFile = 0;
    LastRunStart = -1;
    PreviousRunStart = -1;
    IsShutDown = false;
    ClearEcho();
}

void TKVtlog::Shutdown()
{
    // The guard lets both the derived and the base destructor call this; only the first call
    // writes the end banner. Echo targets are let go before the banner is written, so the banner
    // reaches the file only.
    if (IsShutDown)
        return;
    DetachEcho();
    WriteEndBanner();
    Close();
    IsShutDown = true;
}

bool TKVtlog::Open(std::string fileName, bool append)
{
    Close();
    // The name and mode are stored before opening, so ClearContents and RotateLog can reopen by
    // name even after a failed open. In "a+b" mode every write goes to the end, whatever the
    // position.
    LogFileName = fileName;
    AppendMode = append;
    // A log that is a FIFO or a link to a device would block or never end its scan.
    LogFile = OpenRegularFile(fileName, append ? "a+b" : "w+b");
    if (LogFile == nullptr)
        return false;
    return ScanExisting();
}

void TKVtlog::Close()
{
    if (LogFile != nullptr) {
        std::fclose(LogFile);
        LogFile = nullptr;
    }
}

bool TKVtlog::ScanExisting()
{
    if (LogFile == nullptr)
        return false;
    // The state is rebuilt from the file alone: the echo targets are refilled and the run offsets
    // found again.
    BytesInFile = 0;
    LastRunStart = -1;
    PreviousRunStart = -1;
    ClearEcho();
    BeginEchoUpdate();

    std::fseek(LogFile, 0, SEEK_SET);
    KvLinePieceReader reader(LogFile, OpenFileSize(LogFile));
    std::string piece;
    while (reader.Next(piece)) {
        const int64_t offset = BytesInFile;
        // The raw size of each piece, line end included, is counted, so each offset is a true file
        // position.
        BytesInFile += static_cast<int64_t>(piece.size());
        CutTrailingBytesUpTo(piece, kLineEndTrimLimit);
        if (IsBareLineEndTail(piece, reader.StartsLine()))
            continue;
        NoteLine(piece, offset);
        EchoLine(piece, false);
    }

    // A seek is required between reading and writing on an update stream; writing then goes on at
    // the end.
    std::fseek(LogFile, 0, SEEK_END);
    EndEchoUpdate();
    // A file already over MaxBytes is cut at once. This is how the reopen at the end of RotateLog
    // can start another trim.
    TrimIfNeeded(false, TrimMode);
    return true;
}

void TKVtlog::SetMaxBytes(int32_t bytes)
{
    MaxBytes = bytes;
}

void TKVtlog::SetTrimMode(int32_t mode)
{
    TrimMode = mode;
}

void TKVtlog::WriteStartBanner(std::string title)
{
    // The run offset is taken before the banner is written, so it points at the banner's first
    // byte.
    NoteRunStart(BytesInFile);
    WriteLine(std::string(StartBannerPrefix) + title + " on " + NowLogText() + " ] :::", true, false);
}

void TKVtlog::WriteEndBanner()
{
    // The leading CR LF leaves a blank line before the banner, and those two bytes are counted in
    // BytesInFile.
    WriteLine("\r\n::: [ Program ends on " + NowLogText() + " ] :::", true, false);
}

void TKVtlog::WriteLine(std::string text, bool flush, bool timeStamp)
{
    if (LogFile == nullptr)
        return;
    if (timeStamp)
        text = "[" + NowLogText() + "] " + text;
    std::fwrite(text.data(), 1, text.size(), LogFile);
    std::fwrite("\r\n", 1, 2, LogFile);
    // The bytes are counted as written whether or not fwrite succeeded.
    BytesInFile += static_cast<int64_t>(text.size()) + 2;
    if (flush)
        std::fflush(LogFile);
    // Echo targets get the time-stamped text without CR LF.
    EchoLine(text, flush);
    if (flush)
        TrimIfNeeded(false, TrimMode);
}

void TKVtlog::WriteSection(std::string text)
{
    const std::string middle = text.empty() ? NowLogText() : NowLogText() + " : " + text;
    WriteLine("*** [ " + middle + " ] ***", true, false);
}

void TKVtlog::Flush()
{
    if (LogFile != nullptr)
        std::fflush(LogFile);
}

void TKVtlog::ClearContents()
{
    // Open sets AppendMode to false; the caller's choice is put back so that later reopens see it.
    const bool append = AppendMode;
    Close();
    Open(LogFileName, false);
    AppendMode = append;
}

bool TKVtlog::ArchiveAll()
{
    // Mode 0 gives cut -1: the whole log goes to .old and the log starts again empty. Being
    // forced, it runs below MaxBytes too, but not on an empty file.
    return TrimIfNeeded(true, 0);
}

void TKVtlog::NoteLine(std::string line, int64_t offset)
{
    if (BeginsWithStartBanner(line))
        NoteRunStart(offset);
}

void TKVtlog::NoteRunStart(int64_t offset)
{
    PreviousRunStart = LastRunStart;
    LastRunStart = offset;
}

bool TKVtlog::TrimIfNeeded(bool force, int32_t mode)
{
    // An empty file is never trimmed, forced or not, and a closed log reports false.
    if (LogFile == nullptr || BytesInFile == 0 || (!force && BytesInFile < MaxBytes))
        return false;
    // The file is closed first because RotateLog copies, truncates and reopens it by name.
    Close();
    const TKvLogTrimCut cut = ChooseLogTrimCut(mode, BytesInFile, LastRunStart, PreviousRunStart);
    return RotateLog(LogFileName, cut.offset, cut.skipToBanner, cut.dropFirstLine);
}

// The whole log reaches ".old" before the log is emptied, and the backup is gone
// before the log is reopened: a trim that the reopen starts at once finds no backup
// to replace, and at no moment is the backup the only full copy of the log.
bool TKVtlog::RotateLog(std::string fileName, int64_t cut, bool skipToBanner, bool dropFirstLine)
{
    if (fileName.empty())
        return false;
    const std::string backupName = fileName + ".tmpbak";
    const std::string archiveName = fileName + ".old";

    // A failure before the log is rewritten returns false with the log's contents unchanged, but
    // the log stays closed.
    if (!CopyFilePath(fileName, backupName)) {
        DeleteFileIfPresent(backupName.c_str());
        return false;
    }
    std::FILE* backup = nullptr;
    // Cut -1 needs no backup reader: the log is emptied and nothing is written back.
    if (cut != -1) {
        backup = OpenRegularFile(backupName, "rb");
        if (backup == nullptr)
            return false;
    }
    const auto giveUp = [&]() {
        if (backup != nullptr)
            std::fclose(backup);
        DeleteFileIfPresent(backupName.c_str());
        return false;
    };
    // Without the archive the cut would lose text: the log stays as it is.
    if (!AppendFileContents(backupName.c_str(), archiveName.c_str()))
        return giveUp();
    std::FILE* log = OpenRegularFile(fileName, "w+b");
    if (log == nullptr)
        return giveUp();
    if (backup != nullptr) {
        std::fseek(backup, static_cast<long>(cut), SEEK_SET);
        // The kept bytes are the backup's size past the cut: 100000 bytes cut at 50000 keep at
        // most 50000.
        WriteKeptPart(backup, log, OpenFileSize(backup) - cut, skipToBanner, dropFirstLine);
        std::fclose(backup);
    }
    std::fclose(log);
    DeleteFileIfPresent(backupName.c_str());

    // The kept part must survive the reopen, whatever mode the log was opened in.
    const bool append = AppendMode;
    // Reopening scans the kept part, which refills the echo targets and the run offsets.
    const bool reopened = Open(fileName, true);
    AppendMode = append;
    return reopened;
}

TKVtlog_Memo::~TKVtlog_Memo()
{
    Shutdown();
}

void TKVtlog_Memo::BeginEchoUpdate()
{
    // Each hook goes to EchoMemo first, then to EchoRichEdit, and skips a target that is null.
    for (TKvLogEchoTarget* target : {EchoMemo, EchoRichEdit})
        if (target != nullptr)
            target->BeginLinesUpdate();
}

void TKVtlog_Memo::EchoLine(std::string line, bool /*flush*/)
{
    for (TKvLogEchoTarget* target : {EchoMemo, EchoRichEdit})
        if (target != nullptr)
            target->AppendLine(line);
}

void TKVtlog_Memo::EndEchoUpdate()
{
    for (TKvLogEchoTarget* target : {EchoMemo, EchoRichEdit})
        if (target != nullptr)
            target->EndLinesUpdate();
}

void TKVtlog_Memo::ClearEcho()
{
    for (TKvLogEchoTarget* target : {EchoMemo, EchoRichEdit})
        if (target != nullptr)
            target->ClearLines();
}

void TKVtlog_Memo::DetachEcho()
{
    // Only the pointers are forgotten; an update already begun is not ended.
    EchoMemo = nullptr;
    EchoRichEdit = nullptr;
}
