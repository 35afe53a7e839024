/*
 * Builds the companion paths from a base, reads both files and names each failed read. It also
 * derives the settings file's name from the program file.
 */
#include "CompanionFiles.h"

#include <QFileInfo>
#include <QStringList>

QString PaneTextFromFileBytes(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    // Every trailing byte below 32 goes, not just one line end: "a\r\n\r\n\t" becomes "a".
    while (end > 0 && static_cast<unsigned char>(bytes.at(end - 1)) < 32)
        --end;
    QString text = QString::fromUtf8(bytes.constData(), end);
    // Only CR LF pairs are changed; a lone CR stays.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

TCompanionReads ReadCompanions(const QString& base)
{
    return {ReadWholeFile(base + QLatin1String(ScoreOverridesFileSuffix)),
            ReadWholeFile(base + QLatin1String(InputsFileSuffix))};
}

QString CompanionReadFailure(const QString& base, const TCompanionReads& reads)
{
    QStringList failures;
    if (reads.overrides.Unreadable())
        failures << FileFailure(base + QLatin1String(ScoreOverridesFileSuffix), reads.overrides.reason);
    if (reads.inputs.Unreadable())
        failures << FileFailure(base + QLatin1String(InputsFileSuffix), reads.inputs.reason);
    return FailureList(failures);
}

QString SettingsFileName(const QString& givenName, const QString& programFile)
{
    // completeBaseName drops only the last extension: "/etc/x/a.ini" with "/opt/my.tool.bin" gives
    // "/etc/x/my.tool.ini". A given name with no folder gives "./" in front.
    const QFileInfo given(givenName);
    return given.path() + QLatin1Char('/') + QFileInfo(programFile).completeBaseName() + QLatin1Char('.') +
           given.suffix();
}

QString SettingsBaseName(const QString& programFile)
{
    return QFileInfo(programFile).completeBaseName() + QStringLiteral(".ini");
}
