#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SafeFiles.h"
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
