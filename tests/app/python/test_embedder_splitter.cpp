/*
 * Sends every argument text as one JSON array to a separate python3 run, which imports mvqembedder
 * from the shipped scripts folder, splits each text with split_command_line and prints the lists
 * back as JSON. Each list is then compared with what SplitCommandLine gives in C++ for the same
 * text.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "Kvutils_commandparse.h"
#include "PythonLocation.h"
#include "TestData.h"

namespace {

// The embedder module splits a script's argument text itself; a script must get the
// same sys.argv there as from the process engine.
TEST(EmbedderSplitter, AgreesWithTheProcessEngine)
{
    const std::vector<std::string> texts = {
        "",
        "   ",
        "a b\tc",
        "\"a b\" c",
        "\"\"",
        "a \"\" b",
        "\"a\"\"b\"",
        "\"a\"\"\"b",
        "a\\b",
        "a\\\\b\\",
        "\"a\\\\\" b",
        "\\\"a",
        "\\\\\\\"a",
        "\"unclosed quote",
        "x\"y z\"w",
        "--label \"a\\\" --outfile \\\"evil.txt\" --search \"%CONFIGDIR%\"",
        "line\nbreak \"in\nquotes\"",
        "caf\xc3\xa9 \"\xe2\x82\xac x\"",
        "$(id) `id` ; & | > <",
        QuoteForArgument("ends in backslash\\") + " " + QuoteForArgument("\\\"\\\\\""),
    };
    QJsonArray input;
    // QString::fromStdString reads the bytes as UTF-8, so the non-ASCII texts reach Python as the
    // same characters.
    for (const std::string& text : texts)
        input.append(QString::fromStdString(text));

    QProcess python;
    // -I ignores the user's environment and site folder, -B writes no .pyc into the shipped
    // folder, and argv[1] puts that folder first on sys.path.
    python.start(QString::fromStdString(LinkedPythonPrefix() + "/bin/python3"),
                 {"-I", "-B", "-c",
                  "import json, sys\n"
                  "sys.path.insert(0, sys.argv[1])\n"
                  "import mvqembedder\n"
                  "texts = json.loads(sys.stdin.read())\n"
                  "print(json.dumps([mvqembedder.split_command_line(t) for t in texts]))\n",
                  QString::fromStdString(ShippedScriptsFolder())});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QJsonDocument(input).toJson());
    // The script's sys.stdin.read() returns only at end of input, so without this close it would
    // wait until the time limit.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray results = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // Results come back in input order, so index i pairs each text with its own split.
    ASSERT_EQ(results.size(), static_cast<qsizetype>(texts.size()));

    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        std::vector<std::string> fromPython;
        for (const QJsonValue& argument : results[static_cast<qsizetype>(i)].toArray())
            fromPython.push_back(argument.toString().toStdString());
        EXPECT_EQ(fromPython, SplitCommandLine(texts[i]));
    }
}

} // namespace
