/*
 * Checks ProvePythonHome, which tries to start an interpreter for a given home and prefix and
 * returns whether it started, along with a report on why it failed. The fake prefixes hold a shell
 * script as bin/python3, so a test can stage an exit code, some output or a hang. Each case then
 * looks for an expected piece of text inside the report.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "PythonLocation.h"
#include "PythonHomeProbe.h"
#include "TempFolder.h"

namespace {

// A prefix whose bin/python3 is the given shell script.
std::string PrefixWithInterpreter(const TempFolder& temp, const std::string& name, const std::string& script)
{
    const std::string interpreter = temp.write(name + "/bin/python3", "#!/bin/sh\n" + script);
    // owner_all makes the script executable; without that permission the probe could not start it
    // and every case would fail the same way.
    std::filesystem::permissions(interpreter, std::filesystem::perms::owner_all);
    return temp.file(name);
}

TEST(PythonHomeProbe, TheLinkedHomeStarts)
{
    // The linked prefix serves as both home and prefix, and success must come with an empty
    // report.
    const PythonHomeProof proof = ProvePythonHome(LinkedPythonPrefix(), LinkedPythonPrefix());
    EXPECT_TRUE(proof.started) << proof.report;
    EXPECT_EQ(proof.report, "");
}

TEST(PythonHomeProbe, FailuresSayWhy)
{
    TempFolder temp;
    const struct {
        const char* name;
        std::string prefix;
        std::string report;
    } cases[] = {
        {"interpreter fails", PrefixWithInterpreter(temp, "fails", "echo \"home is $PYTHONHOME\"\nexit 3\n"),
         "Python exit code 3.\nhome is /h\n"},
        {"interpreter never ends", PrefixWithInterpreter(temp, "hangs", "exec sleep 30\n"),
         "The Python start did not end within 1 seconds.\n"},
        {"no interpreter at all", temp.file("none"), "/h/bin/python3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script echoes $PYTHONHOME and "home is /h" is expected, so the first argument
        // reaches the interpreter as PYTHONHOME. A limit of 1000 yields "within 1 seconds", so the
        // limit is in milliseconds.
        const PythonHomeProof proof = ProvePythonHome("/h", c.prefix, 1000);
        EXPECT_FALSE(proof.started);
        // find, not equality: the report may hold more than the expected piece. The
        // missing-interpreter case only needs "/h/bin/python3" to appear.
        EXPECT_NE(proof.report.find(c.report), std::string::npos) << proof.report;
    }
}

} // namespace
