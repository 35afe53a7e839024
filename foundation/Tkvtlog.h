#pragma once

// The operations log: a text file with CR LF lines that records what the program
// does. A start banner opens every run, one line per event follows, an end banner
// closes the run. When the file reaches its size limit it is cut back to its recent
// part; the whole log as it stood is first appended to the companion file
// <log>.old, and <log>.tmpbak holds a copy only while the cut runs.
//
// The log itself knows no widgets: TKVtlog_Memo echoes every line into up to two
// text controls through TKvLogEchoTarget, which the window code implements.
// Used on the user-interface thread only.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// A text control that shows the log's lines.
class TKvLogEchoTarget
{
public:
    virtual ~TKvLogEchoTarget() = default;
    // Brackets a run of appended lines; the log may end an update it never began.
    virtual void BeginLinesUpdate() = 0;
    virtual void EndLinesUpdate() = 0;
    virtual void AppendLine(const std::string& line) = 0;
    virtual void ClearLines() = 0;
};

// "Monday January 06, 2025 at 03:07 PM": English names whatever the user's locale.
std::string FormatLogTime(const std::tm& localTime);
// The current local time in that form.
std::string NowLogText();

// Which part of the log a trim keeps: from offset on (-1: nothing), optionally
// passing over everything before the first start banner, or dropping the line in
// which the offset falls.
struct TKvLogTrimCut {
    int64_t offset = -1;
    bool skipToBanner = false;
    bool dropFirstLine = false;
};

// Trim modes: 0 keeps nothing; 3 keeps whole runs from the middle on when the latest
// run began after the middle; 4 keeps the latest run, 5 the two latest runs, when
// they began in the second half; everything else keeps the second half from its
// first whole line.
TKvLogTrimCut ChooseLogTrimCut(int32_t mode, int64_t bytesInFile, int64_t lastRunStart,
                               int64_t previousRunStart);

class TKVtlog
{
public:
    static constexpr const char* StartBannerPrefix = "::: [ Starting ";

    TKVtlog();
    virtual ~TKVtlog();
    TKVtlog(const TKVtlog&) = delete;
    TKVtlog& operator=(const TKVtlog&) = delete;

    // Members to their initial values; an open file is closed first so that no
    // written line is lost.
    virtual void ResetState();
    // Once only: forgets the echo targets, writes the end banner and closes.
    virtual void Shutdown();
    // Opens (appending or truncating), reads what the file holds and may trim it at
    // once. False when the file cannot be opened or is not a regular file (a FIFO or
    // a device would block or never end the scan); the log then writes nothing.
    virtual bool Open(std::string fileName, bool append);
    virtual void Close();
    virtual bool ScanExisting();
    virtual void SetMaxBytes(int32_t bytes);
    virtual void SetTrimMode(int32_t mode);
    virtual void WriteStartBanner(std::string title);
    virtual void WriteEndBanner();
    // Writes text and CR LF. A flushed line may trim the log; an unflushed one never does.
    virtual void WriteLine(std::string text, bool flush, bool timeStamp);
    virtual void WriteSection(std::string text);
    virtual void Flush();
    // Empties the file and goes on writing to it; no banner is written.
    virtual void ClearContents();
    // Moves the whole log to <log>.old; true when that ran and succeeded.
    virtual bool ArchiveAll();
    virtual void BeginEchoUpdate() {}
    virtual void EchoLine(std::string /*line*/, bool /*flush*/) {}
    virtual void EndEchoUpdate() {}
    virtual void ClearEcho() {}
    virtual void DetachEcho() {}
    virtual void NoteLine(std::string line, int64_t offset);
    virtual void NoteRunStart(int64_t offset);

    // Trims when forced or at the limit; true when a trim ran and succeeded. A failed
    // trim leaves the log closed.
    bool TrimIfNeeded(bool force, int32_t mode);
    // Cuts the (closed) log at cut and reopens it; true on success.
    bool RotateLog(std::string fileName, int64_t cut, bool skipToBanner, bool dropFirstLine);

    std::FILE* LogFile = nullptr;
    std::string LogFileName;
    bool AppendMode = false;
    int32_t MaxBytes = 100000;
    int32_t TrimMode = 3;
    // Offsets are 64-bit so that a log that has grown past 2 GB elsewhere still reads.
    int64_t BytesInFile = 0;
    int64_t LastRunStart = -1;
    int64_t PreviousRunStart = -1;
    bool IsShutDown = false;
};

class TKVtlog_Memo : public TKVtlog
{
public:
    TKVtlog_Memo() = default;
    ~TKVtlog_Memo() override;

    void BeginEchoUpdate() override;
    void EchoLine(std::string line, bool flush) override;
    void EndEchoUpdate() override;
    void ClearEcho() override;
    void DetachEcho() override;

    // Not owned; the owner sets them directly and they must outlive the log or be
    // detached first.
    TKvLogEchoTarget* EchoMemo = nullptr;
    TKvLogEchoTarget* EchoRichEdit = nullptr;
};
