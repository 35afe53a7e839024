#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SafeFiles.h"
#include "ScopedFileSizeLimit.h"
#include "TempFolder.h"

namespace {

// Ends the test process when a read does not come back (a FIFO without a writer
// blocks in its open) and makes a read that never ends (a link to /dev/zero) run out
// of memory early, so a fault shows as a failed test, not as a stuck or swapping one.
class ReadGuard
{
public:
    ReadGuard()
    {
        ::getrlimit(RLIMIT_AS, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = rlim_t{4} << 30;
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(20);
    }
    ~ReadGuard()
    {
        ::alarm(0);
        ::setrlimit(RLIMIT_AS, &m_saved);
    }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    rlimit m_saved{};
};

// Something at the path that is no file: it cannot be read as one, and it must not be
// written over as if it were missing.
TEST(SafeFiles, SomethingThatIsNoFileReadsAsUnreadableAndAtOnce)
{
    TempFolder folder;
    const std::string fifo = folder.file("inputs_fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = folder.file("inputs_zero.txt");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string subfolder = folder.file("inputs_folder.txt");
    ASSERT_EQ(::mkdir(subfolder.c_str(), 0700), 0);

    for (const std::string& path : {fifo, zero, subfolder}) {
        ReadGuard guard;
        const TFileRead read = ReadWholeFile(QString::fromStdString(path));
        EXPECT_TRUE(read.Unreadable()) << path;
        EXPECT_TRUE(read.bytes.isEmpty()) << path;
    }
}

// The side file of a safe write that is a FIFO (or any other thing that is no file)
// ends the write at once with the file left as it was.
TEST(SafeFiles, AWriteBesideAFifoFailsAtOnceAndKeepsTheFile)
{
    TempFolder folder;
    const std::string file = folder.write("list.mvqproject_inputs.txt", "old\r\n");
    const QString path = QString::fromStdString(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(SafeWriteSidePath(path)).constData(), 0600), 0);
    {
        ReadGuard guard;
        EXPECT_FALSE(WriteFileSafely(path, "new\r\n"));
    }
    EXPECT_EQ(folder.read("list.mvqproject_inputs.txt"), "old\r\n");
}

// A link at the side path: the file it points to is not written through it.
TEST(SafeFiles, AWriteBesideALinkLeavesTheLinkedFileAlone)
{
    TempFolder folder;
    const std::string file = folder.write("list.mvqproject", "old\r\n");
    const std::string victim = folder.write("thesis.txt", "my work");
    const QString path = QString::fromStdString(file);
    ASSERT_EQ(::symlink(victim.c_str(), QFile::encodeName(SafeWriteSidePath(path)).constData()), 0);
    EXPECT_FALSE(WriteFileSafely(path, "new\r\n"));
    EXPECT_EQ(folder.read("thesis.txt"), "my work");
    EXPECT_EQ(folder.read("list.mvqproject"), "old\r\n");
}

// A write that fails says why in the system's words and leaves nothing beside the file.
TEST(SafeFiles, AFailedWriteGivesTheSystemsReasonAndLeavesNoSideFile)
{
    TempFolder folder;
    const QString missing = QString::fromStdString(folder.file("missing/Morvanta_inputs.txt"));
    const TFileWrite toMissingFolder = WriteFileSafely(missing, "new\r\n");
    EXPECT_FALSE(toMissingFolder);
    EXPECT_EQ(toMissingFolder.reason, QStringLiteral("No such file or directory"));

    const QString path = QString::fromStdString(folder.write("Morvanta_inputs.txt", "old\r\n"));
    TFileWrite tooLarge;
    {
        ScopedFileSizeLimit limit(100);
        tooLarge = WriteFileSafely(path, QByteArray(5000, 'x'));
    }
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.reason, QStringLiteral("File too large"));
    EXPECT_EQ(folder.read("Morvanta_inputs.txt"), "old\r\n");
    EXPECT_FALSE(QFileInfo::exists(SafeWriteSidePath(path)));
}

// The side file of a save that a kill cut off is no obstacle to the next save (even
// when it may not be written, as after a start with sudo), and goes at the next start.
TEST(SafeFiles, ASideFileLeftByAKilledSaveIsRemoved)
{
    TempFolder folder;
    const QString path = QString::fromStdString(folder.write("morvanta.ini", "old\r\n"));
    const QString side = SafeWriteSidePath(path);
    folder.write("morvanta.ini.saving", "half a fi");
    ASSERT_TRUE(QFile::setPermissions(side, QFileDevice::ReadOwner));
    const TFileWrite written = WriteFileSafely(path, "new\r\n");
    EXPECT_TRUE(written) << written.reason.toStdString();
    EXPECT_EQ(folder.read("morvanta.ini"), "new\r\n");
    EXPECT_FALSE(QFileInfo::exists(side));

    folder.write("morvanta.ini.saving", "half a fi");
    RemoveLeftoverSideFile(path);
    EXPECT_FALSE(QFileInfo::exists(side));
    EXPECT_EQ(folder.read("morvanta.ini"), "new\r\n");

    // A link there is not ours: neither it nor the file it points to goes.
    const std::string victim = folder.write("thesis.txt", "my work");
    ASSERT_EQ(::symlink(victim.c_str(), QFile::encodeName(side).constData()), 0);
    RemoveLeftoverSideFile(path);
    EXPECT_TRUE(QFileInfo(side).isSymLink());
    EXPECT_EQ(folder.read("thesis.txt"), "my work");
}

// What the stand-in for fsync saw at each call: a file or a folder, and what the saved
// file held at that moment; it fails the call it is told to.
struct TSyncWatch {
    std::string savedFile;
    int fileError = 0;
    int folderError = 0;
    std::vector<std::string> calls;
};
TSyncWatch* Watch = nullptr;

int WatchedSync(int handle)
{
    struct stat status {};
    ::fstat(handle, &status);
    const bool folder = S_ISDIR(status.st_mode);
    std::ifstream saved(Watch->savedFile, std::ios::binary);
    Watch->calls.push_back((folder ? "folder, file holds " : "file, file holds ") +
                           std::string(std::istreambuf_iterator<char>(saved), {}));
    if (const int error = folder ? Watch->folderError : Watch->fileError) {
        errno = error;
        return -1;
    }
    return ::fsync(handle);
}

// The new bytes reach the disk before they are moved over the old file, and the move
// reaches it with its folder; a failed sync is a failed save, except that some file
// systems cannot sync a folder at all (EINVAL).
TEST(SafeFiles, TheNewFileIsSyncedBeforeTheMoveAndTheFolderAfterIt)
{
    const struct {
        const char* name;
        int fileError;
        int folderError;
        std::vector<std::string> calls;
        const char* reason;  // null: written
        const char* held;
    } cases[] = {
        {"both synced", 0, 0, {"file, file holds old", "folder, file holds new"}, nullptr, "new"},
        {"file sync fails", EIO, 0, {"file, file holds old"}, "Input/output error", "old"},
        {"folder sync fails", 0, EIO, {"file, file holds old", "folder, file holds new"}, "Input/output error", "new"},
        {"folders cannot be synced", 0, EINVAL, {"file, file holds old", "folder, file holds new"}, nullptr, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string saved = folder.write("list.mvqproject", "old");
        TSyncWatch watch{saved, c.fileError, c.folderError, {}};
        Watch = &watch;
        OverrideSyncForTesting(WatchedSync);
        const TFileWrite written = WriteFileSafely(QString::fromStdString(saved), "new");
        OverrideSyncForTesting(nullptr);
        EXPECT_EQ(watch.calls, c.calls);
        EXPECT_EQ(written.written, c.reason == nullptr);
        EXPECT_EQ(written.reason.toStdString(), c.reason ? c.reason : "");
        EXPECT_EQ(folder.read("list.mvqproject"), c.held);
        EXPECT_FALSE(QFileInfo::exists(SafeWriteSidePath(QString::fromStdString(saved))));
    }
}

// Something else removes the side file between the write and the check: the save
// fails with a reason that names the file, never with an empty one.
std::string RemovedSide;
int RemovingSync(int handle)
{
    struct stat status {};
    ::fstat(handle, &status);
    if (!S_ISDIR(status.st_mode))
        ::unlink(RemovedSide.c_str());
    return ::fsync(handle);
}

TEST(SafeFiles, ASideFileRemovedMidSaveGivesAReason)
{
    TempFolder folder;
    const QString path = QString::fromStdString(folder.write("morvanta.ini", "old"));
    RemovedSide = QFile::encodeName(SafeWriteSidePath(path)).toStdString();
    OverrideSyncForTesting(RemovingSync);
    const TFileWrite written = WriteFileSafely(path, "new");
    OverrideSyncForTesting(nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.reason, SafeWriteSidePath(path) + QStringLiteral(" was removed before it was read back"));
    EXPECT_EQ(folder.read("morvanta.ini"), "old");
}

// The side name of a file whose name is as long as names get is cut to fit.
TEST(SafeFiles, AFileWithTheLongestNameIsWrittenSafely)
{
    TempFolder folder;
    const std::string longest = std::string(253, 'n') + "\xc3\xa9";  // 255 bytes, the last character two of them
    const QString path = QString::fromStdString(folder.file(longest));
    const QString side = SafeWriteSidePath(path);
    EXPECT_EQ(QFileInfo(side).fileName(), QString(248, QLatin1Char('n')) + QStringLiteral(".saving"));
    const TFileWrite written = WriteFileSafely(path, "all of it");
    EXPECT_TRUE(written) << written.reason.toStdString();
    EXPECT_EQ(folder.read(longest), "all of it");
    EXPECT_FALSE(QFileInfo::exists(side));
}

TEST(SafeFiles, AFileAndALinkToAFileReadWhole)
{
    TempFolder folder;
    const std::string file = folder.write("list.txt", std::string("a\r\nb\0c\r\n", 8));
    const std::string link = folder.file("link.txt");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    for (const std::string& path : {file, link}) {
        const TFileRead read = ReadWholeFile(QString::fromStdString(path));
        EXPECT_TRUE(read.exists && read.readable) << path;
        EXPECT_EQ(read.bytes, QByteArray("a\r\nb\0c\r\n", 8)) << path;
    }
    EXPECT_FALSE(ReadWholeFile(QString::fromStdString(folder.file("missing.txt"))).exists);
}

} // namespace
