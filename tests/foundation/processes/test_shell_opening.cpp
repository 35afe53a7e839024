#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "KvShellOpening.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

// Waits a bounded time for a condition that another process brings about.
template <typename Condition>
bool Eventually(Condition condition)
{
    return WaitUntil(condition, std::chrono::seconds(30));
}

// An opening whose outcome is asked for, with a fake opener on PATH.
class ShellOpeningTest : public ::testing::Test
{
protected:
    void SetUp() override { m_environment.set("PATH", m_dir.file("bin") + ":/usr/bin:/bin"); }

    void FakeOpener(const std::string& body)
    {
        const std::string script = m_dir.write("bin/xdg-open", "#!/bin/sh\n" + body);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    // Waits, as an event loop would, for the opener to end, then collects it.
    static bool WaitAndCollect(TShellOpening& opening)
    {
        pollfd watched{opening.EndedDescriptor(), POLLIN, 0};
        if (watched.fd < 0 || ::poll(&watched, 1, 30000) != 1)
            return false;
        return opening.Collect();
    }

    TempFolder m_dir;
    ScopedEnvironment m_environment;
};

TEST_F(ShellOpeningTest, TellsWhyTheOpenerFailed)
{
    const struct {
        const char* body;
        bool succeeded;
        std::string reason;
    } cases[] = {
        {"exit 0\n", true, ""},
        {"echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", false,
         "xdg-open: no method available for opening '/tmp/a b.html'"},
        {"printf 'x-www-browser: not found\\r\\n\\tno  method\\tfor it\\n \\n' >&2\nexit 4\n", false,
         "no method for it"},
        {"exit 4\n", false, "xdg-open ended with exit code 4"},
        {"kill -KILL $$\n", false, "xdg-open was ended by signal 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakeOpener(c.body);
        TShellOpening opening("/tmp/a b.html");
        ASSERT_TRUE(opening.Started());
        ASSERT_TRUE(WaitAndCollect(opening));
        EXPECT_EQ(opening.Succeeded(), c.succeeded);
        EXPECT_EQ(opening.FailureReason(), c.reason);
    }
}

TEST_F(ShellOpeningTest, AMissingOpenerIsToldAtOnce)
{
    m_environment.set("PATH", m_dir.file("nothing"));
    TShellOpening opening("/tmp/x.html");
    EXPECT_FALSE(opening.Started());
    EXPECT_EQ(opening.EndedDescriptor(), -1);
    EXPECT_EQ(opening.FailureReason(), "xdg-open could not be started: No such file or directory");
}

// A browser that the opener starts keeps the opener's output open and may write to it
// for hours: the opening still ends with the opener, and the kept output stays small.
TEST_F(ShellOpeningTest, EndsWithTheOpenerWhateverItStartedKeepsWriting)
{
    FakeOpener("(trap '' TERM; while :; do echo browser chatter; done) &\n"
               "echo $! > \"$MV_CHILD\"\n"
               "head -c 1000000 /dev/zero | tr '\\0' x >&2\n"
               "exit 2\n");
    m_environment.set("MV_CHILD", m_dir.file("child.pid"));
    TShellOpening opening("/tmp/x.html");
    ASSERT_TRUE(opening.Started());
    const bool collected = WaitAndCollect(opening);
    ASSERT_TRUE(Eventually([this] { return !m_dir.read("child.pid").empty(); }));
    const pid_t browser = static_cast<pid_t>(std::stol(m_dir.read("child.pid")));
    ::kill(browser, SIGKILL);
    ASSERT_TRUE(collected);
    EXPECT_FALSE(opening.Succeeded());
    EXPECT_FALSE(opening.FailureReason().empty());
    EXPECT_LE(opening.FailureReason().size(), TShellOpening::OutputLimit);
}

} // namespace
