/*
 * Tests the project file helpers: telling templates and imposed-settings files from projects by
 * name, naming and copying backups, reporting a failed load, the start state of the file dialogs,
 * and the recent-files list with its menu captions. A backup name adds a 14-digit save time and
 * '.bak' to the project's file name and is shortened to fit 255 bytes. The tests that touch files
 * work in a fresh TempFolder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ProjectFiles.h"
#include "RecentFiles.h"
#include "TempFolder.h"

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A fixed save time keeps every backup name predictable; adding one second gives a second,
// different name.
const QDateTime SaveTime(QDate(2026, 3, 4), QTime(15, 6, 7));

TEST(ProjectFiles, KindFollowsThePrefixOfTheNameWithCase)
{
    // Only the prefix of the file name counts, with case: a folder named Settings or
    // NewProjectTemplate does not make a template, and 'MySettings' or 'settings' stays a project.
    const struct {
        const char* path;
        TProjectFileKind kind;
    } cases[] = {
        {"/p/NewProjectTemplate.mvqproject", TProjectFileKind::Template},
        {"/p/NewProjectTemplate_blog.mvqproject", TProjectFileKind::Template},
        {"/p/newprojecttemplate.mvqproject", TProjectFileKind::Project},
        {"/p/Settings_shop.mvqproject", TProjectFileKind::ImposedSettings},
        {"/p/settings.mvqproject", TProjectFileKind::Project},
        {"/Settings/NewProjectTemplate/list.mvqproject", TProjectFileKind::Project},
        {"/p/MySettings.mvqproject", TProjectFileKind::Project},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProjectFileKindOf(QString::fromLatin1(c.path)), c.kind);
    }
}

TEST(ProjectFiles, BackupNameCarriesTheSaveTime)
{
    // The backup goes into the given folder as the full file name followed by the timestamp and
    // '.bak'.
    EXPECT_EQ(BackupFileName(QStringLiteral("/work/my.list.mvqproject"), QStringLiteral("/cfg/Backups"), SaveTime),
              QStringLiteral("/cfg/Backups/my.list.mvqproject.20260304150607.bak"));
}

// A name that the backup's ending would take past 255 bytes loses the end of the
// project's name, whole characters, never the timestamp or ".bak".
TEST(ProjectFiles, ALongNameGivesABackupNameThatFits)
{
    // The ending is 1 + 14 + 4 = 19 bytes, which leaves 255 - 19 = 236 bytes for the name.
    const QString ending = QStringLiteral(".20260304150607.bak");
    // Two-byte characters fit 236 / 2 = 118 times. After the one-byte 'a', 235 bytes hold 58
    // four-byte characters (232 bytes), each two QString units long, hence 1 + 2 * 58.
    const struct {
        QString name;
        qsizetype keptCharacters;
    } cases[] = {
        {QString(236, QLatin1Char('a')), 236},                                  // just fits
        {QString(237, QLatin1Char('a')), 236},                                  // one byte too long
        {QString(255, QLatin1Char('a')), 236},                                  // the longest name there is
        {QString(127, QChar(0x00e9)), 118},                                     // two bytes a character
        {QStringLiteral("a") + QString::fromUtf8("\xf0\x9f\x93\x9a").repeated(63), 1 + 2 * 58},  // four bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        const QString backup =
            BackupFileName(QStringLiteral("/work/") + c.name, QStringLiteral("/cfg/Backups"), SaveTime);
        const QString name = QFileInfo(backup).fileName();
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_EQ(name, c.name.left(c.keptCharacters) + ending);
    }
}

TEST(ProjectFiles, AProjectWithALongNameIsBackedUpAtEverySave)
{
    TempFolder folder;
    // The name has 237 characters, one over the limit, so the backup keeps 236.
    const QString project = Q(folder.write(std::string(237, 'n'), "first"));
    const QString backups = Q(folder.path()) + QStringLiteral("Backups");
    ASSERT_TRUE(QDir().mkpath(backups));
    const TFileWrite backup = BackupProjectCopy(project, backups, SaveTime);
    EXPECT_TRUE(backup) << backup.reason.toStdString();
    EXPECT_EQ(folder.read("Backups/" + std::string(236, 'n') + ".20260304150607.bak"), "first");
}

TEST(ProjectFiles, BackupIsACopyAndTheLaterSaveOfASecondWins)
{
    TempFolder folder;
    const QString project = Q(folder.write("list.mvqproject", "first"));
    const QString backups = Q(folder.path()) + QStringLiteral("Backups");
    ASSERT_TRUE(QDir().mkpath(backups));

    ASSERT_TRUE(BackupProjectCopy(project, backups, SaveTime));
    folder.write("list.mvqproject", "second");
    // The second backup in the same second overwrites the first, so the file holds 'second'; one
    // second later a new file appears.
    ASSERT_TRUE(BackupProjectCopy(project, backups, SaveTime));
    ASSERT_TRUE(BackupProjectCopy(project, backups, SaveTime.addSecs(1)));

    EXPECT_EQ(QDir(backups).entryList(QDir::Files),
              QStringList({"list.mvqproject.20260304150607.bak", "list.mvqproject.20260304150608.bak"}));
    EXPECT_EQ(folder.read("Backups/list.mvqproject.20260304150607.bak"), "second");
    EXPECT_EQ(folder.read("list.mvqproject"), "second");

    // A project that does not exist yet counts as backed up and creates no file.
    EXPECT_TRUE(BackupProjectCopy(Q(folder.file("missing.mvqproject")), backups, SaveTime));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 2);
}

TEST(ProjectFiles, FailedBackupLeavesTheProjectFile)
{
    TempFolder folder;
    const QString project = Q(folder.write("list.mvqproject", "kept"));
    // A plain file at the backup folder's path makes the copy fail, and the project must stay as
    // it was.
    const QString notAFolder = Q(folder.write("Backups", "a file where the folder should be"));
    EXPECT_FALSE(BackupProjectCopy(project, notAFolder, SaveTime));
    EXPECT_EQ(folder.read("list.mvqproject"), "kept");
}

// A project that cannot be loaded says which file failed and why: the project file
// unreadable or malformed, or a companion there but unreadable.
TEST(ProjectFiles, AFailedLoadNamesTheFileAndTheReason)
{
    TempFolder folder;
    const std::string good = "<?xml version=\"1.0\" ?>\r\n<DOCUMENT>\r\n  <ClientData>\r\n"
                             "    <acEditScoreThreshold.Text>5</acEditScoreThreshold.Text>\r\n"
                             "  </ClientData>\r\n</DOCUMENT>\r\n";
    const QString project = Q(folder.write("list.mvqproject", good));
    const QString inputs = project + QStringLiteral("_inputs.txt");
    struct Case {
        const char* name;
        std::string bytes;     // none: a folder stands at the project file's name
        bool companionFolder;  // a folder stands at the input text's companion name
        QString failure;
    };
    const Case cases[] = {
        {"loads", good, false, QString()},
        {"malformed", "<DOCUMENT><ClientData><a>&bogus;</a></ClientData></DOCUMENT>", false,
         project + QStringLiteral(": Unknown entity.")},
        {"unreadable companion", good, true, inputs + QStringLiteral(": Is a directory")},
        {"a folder in its place", "", false, project + QStringLiteral(": Is a directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers of the previous case are removed first: the file, and any folder standing at
        // either name, which rmdir removes only when it is empty.
        QFile::remove(project);
        QDir().rmdir(project);
        QDir().rmdir(inputs);
        if (c.bytes.empty())
            ASSERT_TRUE(QDir().mkpath(project));
        else
            folder.write("list.mvqproject", c.bytes);
        if (c.companionFolder)
            ASSERT_TRUE(QDir().mkpath(inputs));
        TProjectStore store;
        // A failure is the path of the failing file, a colon and the reason, or empty when the
        // load succeeds; ProjectLoadError adds it after a fixed sentence.
        EXPECT_EQ(ReadProjectKeys(project, ReadWholeFile(project), ReadCompanions(project), store), c.failure);
        EXPECT_EQ(ProjectLoadError(project, c.failure),
                  "ERROR: Project File (" + project + ") could not be loaded." +
                      (c.failure.isEmpty() ? QString() : " " + c.failure));
    }
}

TEST(ProjectFiles, DialogsStartInTheirFolders)
{
    // Without a current file the save dialog opens in the default folder with no name; with one it
    // opens in that file's folder and proposes its name.
    const TProjectDialogStart fresh = ProjectSaveDialogStart(QString(), QStringLiteral("/cfg/ProjectData"));
    EXPECT_EQ(fresh.Title, QStringLiteral("Save Project Data File"));
    EXPECT_EQ(fresh.Folder, QStringLiteral("/cfg/ProjectData"));
    EXPECT_EQ(fresh.ProposedName, QString());
    const TProjectDialogStart again = ProjectSaveDialogStart(QStringLiteral("/w/a.mvqproject"), QStringLiteral("/cfg"));
    EXPECT_EQ(again.Title, QStringLiteral("Save Project Data File As.."));
    EXPECT_EQ(again.Folder, QStringLiteral("/w"));
    EXPECT_EQ(again.ProposedName, QStringLiteral("a.mvqproject"));
    EXPECT_EQ(ProjectOpenDialogStart(QStringLiteral("/cfg/ProjectData")).Title, QStringLiteral("Load Project File"));
    EXPECT_EQ(ProjectFileFilter(), QStringLiteral("Project Files (*.mvqproject);;All Files (*)"));
}

TEST(RecentFiles, NewestFirstAtMostNineWithoutCaseDuplicates)
{
    QStringList files;
    for (int i = 1; i <= 9; ++i)
        files = WithRecentFile(files, QStringLiteral("/p/%1.mvqproject").arg(i));
    EXPECT_EQ(files.size(), 9);
    EXPECT_EQ(files.first(), QStringLiteral("/p/9.mvqproject"));
    EXPECT_EQ(files.last(), QStringLiteral("/p/1.mvqproject"));

    // A tenth file pushes the oldest one, 1, off the end.
    files = WithRecentFile(files, QStringLiteral("/p/10.mvqproject"));
    EXPECT_EQ(files.size(), 9);
    EXPECT_FALSE(files.contains(QStringLiteral("/p/1.mvqproject")));

    // Equal without case: moved to the top in its new spelling, nothing else dropped.
    files = WithRecentFile(files, QStringLiteral("/P/5.MVQPROJECT"));
    EXPECT_EQ(files.size(), 9);
    EXPECT_EQ(files.first(), QStringLiteral("/P/5.MVQPROJECT"));
    EXPECT_FALSE(files.contains(QStringLiteral("/p/5.mvqproject")));
    EXPECT_TRUE(files.contains(QStringLiteral("/p/2.mvqproject")));
}

TEST(RecentFiles, CaptionAndHint)
{
    // The caption shows only the file name after '&' and its number, with '&' in the name doubled
    // so that a Qt menu shows it instead of taking it as a shortcut.
    EXPECT_EQ(RecentFileCaption(3, QStringLiteral("/w/Tom & Jerry.mvqproject")),
              QStringLiteral("&3 Tom && Jerry.mvqproject"));
    EXPECT_EQ(RecentFileHint(QStringLiteral("/w/a.mvqproject")), QStringLiteral("Open /w/a.mvqproject"));
}

} // namespace
