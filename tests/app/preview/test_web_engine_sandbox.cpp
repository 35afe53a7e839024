#include <gtest/gtest.h>

#include <optional>

#include <QString>
#include <QStringList>

#include "WebEngineSandbox.h"

// The engine ends the whole process when it starts as root with its sandbox on; the
// program must see exactly when that is, from what the engine itself reads.
TEST(WebEngineSandbox, RefusesOnlyWhereTheEngineWouldEndTheProgram)
{
    const std::optional<QString> unset;
    struct Case {
        const char* name;
        bool root;
        bool variable;
        std::optional<QString> flags;
        QStringList arguments;
        bool refused;
    };
    const QString program = QStringLiteral("morvanta");
    const Case cases[] = {
        {"an ordinary user", false, false, unset, {program}, false},
        {"root", true, false, unset, {program}, true},
        {"root, the variable set", true, true, unset, {program}, false},
        {"root, the variable set empty", true, true, QString(), {program}, false},
        {"root, the switch among the flags", true, false, QStringLiteral("--disable-gpu --no-sandbox"), {program}, false},
        {"root, the switch with one dash", true, false, QStringLiteral("-no-sandbox"), {program}, false},
        {"root, the switch quoted", true, false, QStringLiteral("\"--no-sandbox\""), {program}, false},
        {"root, the switch inside a quoted word", true, false, QStringLiteral("\"--x= --no-sandbox\""), {program}, true},
        {"root, the switch after the end of switches", true, false, QStringLiteral("-- --no-sandbox"), {program}, true},
        {"root, another switch only", true, false, QStringLiteral("--disable-gpu"), {program}, true},
        {"root, a longer name", true, false, QStringLiteral("--no-sandboxes"), {program}, true},
        {"root, the switch after --webEngineArgs", true, false, unset,
         {program, QStringLiteral("--webEngineArgs"), QStringLiteral("--no-sandbox")}, false},
        // Without the marker the program's own arguments are not the engine's.
        {"root, the switch as a program argument", true, false, unset, {program, QStringLiteral("--no-sandbox")}, true},
        // The flags, once set, replace the program's arguments.
        {"root, flags set and the switch after the marker", true, false, QStringLiteral("--disable-gpu"),
         {program, QStringLiteral("--webEngineArgs"), QStringLiteral("--no-sandbox")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = WebEngineRefusal({c.root, c.variable, c.flags, c.arguments});
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
    }
}

TEST(WebEngineSandbox, TheFlagsSplitAsTheEngineSplitsThem)
{
    TWebEngineStart start;
    start.chromiumFlags = QStringLiteral("  --a  \"--b c\" d\"e f\"g \"\" ");
    EXPECT_EQ(WebEngineArguments(start), QStringList({"--a", "--b c", "de fg", ""}));
}

// The refusal says why and what the user can do, and never suggests switching the
// sandbox off.
TEST(WebEngineSandbox, TheRefusalSaysWhyAndKeepsTheSandbox)
{
    const QString refusal = WebEngineRefusal({true, false, std::nullopt, {QStringLiteral("morvanta")}});
    EXPECT_TRUE(refusal.contains(QStringLiteral("as root"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("ordinary user"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("DISABLE_SANDBOX"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("no-sandbox"))) << refusal.toStdString();
}
