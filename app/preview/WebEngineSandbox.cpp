/*
 * Decides whether the web engine would refuse to start. WebEngineStartHere gathers the process's
 * user, environment and arguments. WebEngineArguments picks the engine's switches from the flags
 * variable, or else from the arguments after "--webEngineArgs". WebEngineRefusal returns an
 * explanation only when the program runs as root and neither the variable nor a switch turns the
 * sandbox off; empty text means the engine may start.
 */
#include "WebEngineSandbox.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

// Blanks split words; a double quote starts or ends a part in which blanks belong to
// the word, and is itself dropped.
QStringList FlagWords(const QString& flags)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : flags) {
        // For --x "a b" the words are "--x" and "a b".
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// A switch is written with "--" or "-", and may carry a value after "="; a bare "--"
// ends the switches.
bool HasNoSandboxSwitch(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        QStringView name(argument);
        if (name.startsWith(QLatin1String("--")))
            name = name.sliced(2);
        else if (name.startsWith(QLatin1Char('-')))
            name = name.sliced(1);
        else
            continue;
        // So "--no-sandbox=1" and "-no-sandbox" both count, while "no-sandbox" without a dash does
        // not.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0)
            name = name.first(equals);
        if (name == QLatin1String("no-sandbox"))
            return true;
    }
    return false;
}

} // namespace

QStringList WebEngineArguments(const TWebEngineStart& start)
{
    // When the flags variable is set, even to empty text, it alone decides and the command line is
    // not looked at.
    if (start.chromiumFlags)
        return FlagWords(*start.chromiumFlags);
    const qsizetype marker = start.arguments.indexOf(QStringLiteral("--webEngineArgs"));
    // Every argument after the marker counts; without the marker none does.
    return marker < 0 ? QStringList() : start.arguments.mid(marker + 1);
}

QString WebEngineRefusal(const TWebEngineStart& start)
{
    if (!start.runsAsRoot || start.sandboxVariableSet || HasNoSandboxSwitch(WebEngineArguments(start)))
        return QString();
    return QStringLiteral("its web engine does not run as root while its sandbox is on. Start Morvanta as an "
                          "ordinary user to see the preview; the other views work as they are.");
}

TWebEngineStart WebEngineStartHere()
{
    TWebEngineStart start;
    start.runsAsRoot = ::getuid() == 0;
    start.sandboxVariableSet = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    if (qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        start.chromiumFlags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    start.arguments = QCoreApplication::arguments();
    return start;
}
