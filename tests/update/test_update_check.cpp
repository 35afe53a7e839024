// The update entry and the built-in check: which updater starts, and what the check
// shows for each outcome.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FakeDownloads.h"
#include "Kvutils_win_mini.h"
#include "Kvutils_winvsbcb.h"
#include "TempFolder.h"

namespace {

const char* const StartUpFlags = "-shownew -nothingexit -dontofferqzupdaterpage -silenterror";
// The remote version-file address that ProgramWithInfo writes into the info file and ServeVersion
// fills; the download-failure message in MenuFlagsReportEveryOutcome quotes it verbatim.
const char* const VersionAddress = "http://127.0.0.1/up/v.txt";
// Closes menu notices when the remote is older or the download fails, and is the whole message
// when no info file exists; the start-up flags carry -dontofferqzupdaterpage, and their
// newer-version notice ends with DownloadAdvice instead.
const char* const UpdaterAdvice =
    "You may want to install the full QzUpdater application to support more powerful update checking (see link "
    "below).";
const char* const DownloadAdvice = "You can now visit the web page and download the latest update.";
// Shown alone when -nohelperweb skips the download, so no version status precedes it.
const char* const ManualAdvice = "You can visit the web page and check for updates manually.";

// Answers only the uninstall InstallLocation query with the given folder and returns an empty
// string for any other key or value, so the updater lookup sees exactly one install location.
class FixedRegistry : public KvRegistrySource
{
public:
    explicit FixedRegistry(std::string installLocation)
        : m_installLocation(std::move(installLocation))
    {
    }
    std::string ReadMachineString(const std::string& keyPath, const std::string& valueName) const override
    {
        const bool ours = keyPath == "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QzUpdater_is1" &&
                          valueName == "InstallLocation";
        return ours ? m_installLocation : std::string();
    }

private:
    std::string m_installLocation;
};

class UpdateCheckTest : public ::testing::Test
{
protected:
    // Both setters are process-wide, so they are reset here to keep one test's registry source and
    // program folder from reaching the next.
    void TearDown() override
    {
        SetRegistrySource(nullptr);
        OverrideProgramFolderForTesting("");
    }

    // A program folder with an update-info file for version 1.1.
    std::string ProgramWithInfo(const std::string& webPage = "https://mv.example/")
    {
        // Local version 1.1 with VersionAddress as remote; the page may be empty, which
        // NoProgramPageStillOffersTheUpdater relies on.
        m_program.write("Mv.qzupdate", "<WebPage>" + webPage + "</WebPage>\n<Version>1.1</Version>\n" +
                                           "<VersionFileRemote>" + VersionAddress + "</VersionFileRemote>\n");
        return m_program.path();
    }

    // Without this call nothing is served for the version address and the check takes its
    // download-failure path.
    void ServeVersion(RecordingHost& host, const std::string& version)
    {
        host.downloader.bodies[VersionAddress] = "<Program_Version>" + version + "</Program_Version>\n";
        // The info file names only v.txt, yet the newer-version notice shows this file's text, so
        // the check finds it in the same remote folder; only the part from the "@1.2" marker on
        // reaches the notice.
        host.downloader.bodies["http://127.0.0.1/up/whatsnew.txt"] = "@1.1\nold\n@1.2\nnew\nline\n";
    }

    // The default 0755 makes IsExecutableFile accept the script, while 0644 in
    // FallsBackToTheBuiltInCheck does not.
    std::string Executable(TempFolder& folder, const std::string& name, mode_t mode = 0755)
    {
        const std::string path = folder.write(name, "#!/bin/sh\n");
        ::chmod(path.c_str(), mode);
        return path;
    }

    // path() ends in a separator, so tests strip the last character wherever they need the folder
    // without it.
    TempFolder m_program;
};

} // namespace

TEST_F(UpdateCheckTest, StartUpFlagsShowOnlyANewerVersion)
{
    struct Case {
        const char* what;
        const char* remote;  // nullptr: the version file is missing
        bool notice;
    } cases[] = {
        {"up to date", "1.1", false},
        {"newer installed", "1.0", false},
        {"download fails", nullptr, false},
        {"newer on the web", "1.2", true},
    };
    // A fresh host per case keeps notices and messages of earlier cases from adding up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        if (c.remote != nullptr)
            ServeVersion(host, c.remote);
        RunBuiltInUpdateCheck("Morvanta", host, ProgramWithInfo(), "Update Check for: Morvanta", StartUpFlags);
        EXPECT_TRUE(host.messages.empty());
        // Only a remote version above the local 1.1 gives a notice; 1.0 counts as older and stays
        // silent, as does a failed download.
        ASSERT_EQ(host.notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            const ShownNotice& notice = host.notices[0];
            EXPECT_EQ(notice.message, std::string("A new version of Morvanta is available (v1.2).\r\n\r\n") +
                                          DownloadAdvice);
            EXPECT_EQ(notice.webPage, "https://mv.example/");
            // -dontofferqzupdaterpage is among the start-up flags, so the updater page stays empty
            // while the program page is known.
            EXPECT_EQ(notice.updaterWebPage, "");
            // The "@1.1 old" lines before the newer marker are dropped and each LF becomes CR LF.
            EXPECT_EQ(notice.whatsNew, "@1.2\r\nnew\r\nline\r\n");
            EXPECT_EQ(notice.title, "Update Check for: Morvanta");
        }
    }
}

TEST_F(UpdateCheckTest, MenuFlagsReportEveryOutcome)
{
    struct Case {
        const char* what;
        const char* remote;
        std::string title;
        std::string shownTitle;
        std::string message;  // empty: the up-to-date message box
    } cases[] = {
        {"up to date", "1.1", "Update Check for: Morvanta", "Update Check for: Morvanta", ""},
        {"up to date without a title shows nothing", "1.1", ".", "", ""},
        {"newer installed", "1.0", ".", "Update Check for: Morvanta",
         std::string("You have a newer version of Morvanta (v1.1) than what's on the web (v1.0).\r\n\r\n") +
             UpdaterAdvice},
        {"download fails", nullptr, "", "Update Check for: Morvanta",
         std::string("Could not download internet version file for Morvanta at ") + VersionAddress + "\r\n\r\n" +
             UpdaterAdvice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        if (c.remote != nullptr)
            ServeVersion(host, c.remote);
        RunBuiltInUpdateCheck("Morvanta", host, ProgramWithInfo(), c.title, "-show -check");
        // An empty shownTitle marks the case where nothing appears: title "." with an up-to-date
        // result; in the other outcomes both "." and "" become the default title built from the
        // name.
        if (c.shownTitle.empty()) {
            EXPECT_TRUE(host.ShowedNothing());
        } else if (c.message.empty()) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].first, c.shownTitle);
            // The text carries the local version 1.1 and a space before "Update check complete.".
            EXPECT_EQ(host.messages[0].second, "Morvanta is up to date (v1.1).\r\n\r\n Update check complete.");
            EXPECT_TRUE(host.notices.empty());
        } else {
            ASSERT_EQ(host.notices.size(), 1u);
            EXPECT_EQ(host.notices[0].title, c.shownTitle);
            EXPECT_EQ(host.notices[0].message, c.message);
            // The menu flags lack -dontofferqzupdaterpage, so the updater's page is offered.
            EXPECT_EQ(host.notices[0].updaterWebPage, QzUpdaterWebPage);
            // When the remote is not newer no what's-new text is used; a fixed sentence naming the
            // program stands in its place.
            EXPECT_EQ(host.notices[0].whatsNew, "Please visit the Morvanta program web page for more information and "
                                                "to learn about the latest features.");
        }
    }
}

TEST_F(UpdateCheckTest, WithoutAWebCheck)
{
    // No update-info file: the menu offers the updater's page; the start-up stays quiet.
    RecordingHost menu;
    // Empty name and a folder with no info file: the menu "-show" check still shows a notice, with
    // an empty program page.
    RunBuiltInUpdateCheck("", menu, m_program.path(), ".", "-show");
    ASSERT_EQ(menu.notices.size(), 1u);
    // Here "." is kept as the title rather than replaced by the default.
    EXPECT_EQ(menu.notices[0].title, ".");
    EXPECT_EQ(menu.notices[0].message, UpdaterAdvice);
    EXPECT_EQ(menu.notices[0].webPage, "");
    // The empty name leaves two spaces, showing the name is inserted as it is.
    EXPECT_EQ(menu.notices[0].whatsNew,
              "Please visit the  program web page for more information and to learn about the latest features.");

    RecordingHost startUp;
    RunBuiltInUpdateCheck("Morvanta", startUp, m_program.path(), "Update Check for: Morvanta", StartUpFlags);
    EXPECT_TRUE(startUp.ShowedNothing());

    // "-nohelperweb": no download, the notice without status, the web page known.
    RecordingHost noWeb;
    // Both switches take effect though written as one word, so the check finds each inside the
    // flag text, not as whole words.
    RunBuiltInUpdateCheck("Morvanta", noWeb, ProgramWithInfo(), "T", "-nohelperweb-dontofferqzupdaterpage");
    EXPECT_TRUE(noWeb.downloader.requested.empty());
    ASSERT_EQ(noWeb.notices.size(), 1u);
    EXPECT_EQ(noWeb.notices[0].message, ManualAdvice);
    EXPECT_EQ(noWeb.notices[0].updaterWebPage, "");

    RecordingHost noTitle;
    // With -nohelperweb an empty title shows nothing, unlike the menu download failure, where an
    // empty title got the default title.
    RunBuiltInUpdateCheck("Morvanta", noTitle, ProgramWithInfo(), "", "-nohelperweb");
    EXPECT_TRUE(noTitle.ShowedNothing());
}

TEST_F(UpdateCheckTest, NoProgramPageStillOffersTheUpdater)
{
    RecordingHost host;
    ServeVersion(host, "1.2");
    // An empty WebPage value still makes the file usable, and because the program page is empty
    // the updater's page is offered despite -dontofferqzupdaterpage.
    RunBuiltInUpdateCheck("Morvanta", host, ProgramWithInfo(""), "T", StartUpFlags);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0].updaterWebPage, QzUpdaterWebPage);
    EXPECT_EQ(host.notices[0].webPage, "");
}

TEST(ConvertLfToCrLf, ConvertsEveryLineFeed)
{
    EXPECT_EQ(ConvertLfToCrLf("plain"), "plain");
    EXPECT_EQ(ConvertLfToCrLf("\na\n"), "\r\na\r\n");
    // A CR LF becomes CR CR LF, since every LF gets a CR whatever precedes it.
    EXPECT_EQ(ConvertLfToCrLf("a\r\nb"), "a\r\r\nb");
}

TEST_F(UpdateCheckTest, TheUpdaterIsFoundByNameBeforePlace)
{
    TempFolder install, updaterFolder;
    // The install location holds "QzUppdater.exe" and updaterFolder holds "qzupdater.exe"; the
    // result is the former, so the name order decides before the folder order.
    const std::string doubleP = Executable(install, "QzUppdater.exe");
    Executable(updaterFolder, "qzupdater.exe");
    SetRegistrySource(std::make_shared<FixedRegistry>(install.path()));
    EXPECT_EQ(FindUpdaterProgram(m_program.path(), updaterFolder.path()), doubleP);

    // A folder that names the file itself is used unchanged, whatever it is called.
    const std::string named = Executable(updaterFolder, "other-name");
    // An updater folder that is itself an executable file is returned without checking its name.
    EXPECT_EQ(FindUpdaterProgramNamed("", named, "qzupdater.exe"), named);

    // The install location is joined without a separator.
    SetRegistrySource(std::make_shared<FixedRegistry>(install.path().substr(0, install.path().size() - 1)));
    // With the separator stripped, the concatenated path names no file, and empty scan and updater
    // folders offer nothing else, so both names give empty.
    EXPECT_EQ(FindUpdaterProgramNamed("", "", "QzUppdater.exe"), "");
    EXPECT_EQ(FindUpdaterProgramNamed("", "", "qzupdater.exe"), "");
}

TEST_F(UpdateCheckTest, StartsTheUpdaterFromAnArgumentList)
{
    const std::string updater = Executable(m_program, "qzupdater.exe");
    OverrideProgramFolderForTesting(m_program.path());
    RecordingHost host;
    // The quoted part reaches the updater as the single argument "a b" without quotes; title "a"
    // asks for the default.
    EXPECT_TRUE(LaunchUpdateCheck("Morvanta", host, m_program.path(), "", "-show \"a b\"", "a", false));
    ASSERT_EQ(host.started.size(), 1u);
    // The folder without its trailing separator is what -scandir and the working folder receive.
    const std::string folder = m_program.path().substr(0, m_program.path().size() - 1);
    EXPECT_EQ(host.started[0].program, m_program.path() + "/qzupdater.exe");
    // Flags come first, then -check, -closexits and -scandir, each as its own list item.
    EXPECT_EQ(host.started[0].arguments,
              (std::vector<std::string>{"-show", "a b", "-check", "-closexits", "-scandir=" + folder}));
    EXPECT_EQ(host.started[0].workingFolder, folder);
    // A started updater means the host shows nothing itself.
    EXPECT_TRUE(host.ShowedNothing());
    // In the text form the whole -scandir switch is quoted; with empty flags the text starts at
    // -check.
    EXPECT_EQ(UpdaterCommandLine("", folder), "-check -closexits \"-scandir=" + folder + "\"");
}

TEST_F(UpdateCheckTest, FallsBackToTheBuiltInCheck)
{
    // The override points at a folder with an info file, so the fallback check has a local version
    // to compare.
    OverrideProgramFolderForTesting(ProgramWithInfo());
    struct Case {
        const char* what;
        mode_t mode;
        bool starts;
        bool force;
    } cases[] = {
        {"not executable", 0644, true, false},
        {"fails to start", 0755, false, false},
        {"forced", 0755, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round rewrites the script with the case's mode.
        Executable(m_program, "qzupdater.exe", c.mode);
        RecordingHost host;
        host.updaterStarts = c.starts;
        ServeVersion(host, "1.1");
        // Each case ends in the built-in check: a non-executable file is never tried, a failed
        // start falls back, and forceBuiltIn skips the updater altogether.
        EXPECT_FALSE(LaunchUpdateCheck("Morvanta", host, m_program.path(), "", "-show", "a", c.force));
        EXPECT_EQ(host.started.size(), c.mode == 0755 && !c.force ? 1u : 0u);
        ASSERT_EQ(host.messages.size(), 1u);
        // Title "a" gives the default title with the name.
        EXPECT_EQ(host.messages[0].first, "Update Check for: Morvanta");
    }
}

TEST_F(UpdateCheckTest, TwoDotsStandForTheParentOfTheProgramFolder)
{
    TempFolder parent;
    // The program folder is a subfolder; the updater and the info file lie in its parent.
    const std::string program = parent.file("program/");
    ASSERT_EQ(::mkdir(program.c_str(), 0700), 0);
    Executable(parent, "qzupdater.exe");
    parent.write("Mv.qzupdate", std::string("<WebPage>W</WebPage><Version>1.1</Version><VersionFileRemote>") +
                                    VersionAddress + "</VersionFileRemote>");
    OverrideProgramFolderForTesting(program);
    RecordingHost host;
    ServeVersion(host, "1.1");
    // The lookup tried the literal ".." of the current folder and found nothing; the
    // built-in check reads the parent of the program folder.
    EXPECT_FALSE(LaunchUpdateCheck("Morvanta", host, "..", "", "-show", "a", false));
    // The updater in the parent is not found through "..", so no start is attempted.
    EXPECT_TRUE(host.started.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    // The up-to-date text shows the parent's info file was read: local 1.1 equals the served 1.1.
    EXPECT_EQ(host.messages[0].second, "Morvanta is up to date (v1.1).\r\n\r\n Update check complete.");
}
