/*
 * Builds the HTML help page shown for a picked script tool and decides which clicked links on it
 * may be opened. HelpFileField fills in the tool's help-file name and returns, through its
 * out-parameter, the variable map that ScriptInfoPage then applies to the info text. HelpFileUrl
 * gives one form of the help path that both the page link and ScriptHelpFilePath use.
 * ScriptInfoLinkTarget accepts a local path only when it resolves inside the tool's folder or to
 * the help file itself.
 */
#include "ScriptInfoPage.h"

#include <QDir>
#include <QFileInfo>

#include "PreviewNavigation.h"
#include "ScriptContract.h"
#include "Tfieldfile.h"
#include "Ttoolfilemanager.h"

namespace {

const char* const kThisDir = "%THISDIR%";
const char* const kHelpFile = "%HELPFILE%";

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The name after the last "/": a help path written on Windows has its "\" turned first.
QString FileNamePart(const std::string& helpFile)
{
    const QString path = FromStd(ForwardSlashes(helpFile));
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ViewLink(const std::string& toolFolder, const std::string& helpFile)
{
    // Fully encoded so blanks, "#" and "%" in the folder survive as part of the link, and
    // HTML-escaped again because it sits inside an attribute.
    const QString address = HelpFileUrl(toolFolder, helpFile).toString(QUrl::FullyEncoded);
    return QStringLiteral("View: <a href=\"") + address.toHtmlEscaped() + QStringLiteral("\">") +
           FileNamePart(helpFile).toHtmlEscaped() + QStringLiteral("</a>.");
}

bool IsInsideFolder(const QString& path, const std::string& folder)
{
    // Both sides resolved, so ".." and links cannot lead out of the folder.
    if (path.isEmpty() || folder.empty())
        return false;
    // canonicalFilePath is empty for a path that does not exist, so a missing file or folder never
    // counts as inside.
    const QString canonicalFolder = QFileInfo(FromStd(folder)).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty())
        return false;
    // The added "/" keeps a sibling such as "/a/bc" from passing for "/a/b", and the folder itself
    // does not count as inside it.
    return canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

// The "helpfile" field with its variables filled in, as the tool file writes it.
std::string HelpFileField(const TKvFileTool& tool, Tstrstrmap& variables)
{
    const std::string folder = tool.FilenameFolder();
    // The map is replaced, not extended, so it holds only these variables after the call.
    variables = {{kThisDir, folder}};
    const std::string help = ReplaceFieldsIn(tool.GetField("helpfile", ""), variables);
    // Recorded after the first pass, so the caller can use %HELPFILE% in the info text.
    variables[kHelpFile] = folder + "/" + help;
    return ReplaceFieldsIn(help, variables);
}

bool IsSameFile(const QString& path, const std::string& file)
{
    if (path.isEmpty() || file.empty())
        return false;
    const QString canonicalFile = QFileInfo(FromStd(file)).canonicalFilePath();
    // Both sides are resolved, so different spellings of one existing file compare equal.
    return !canonicalFile.isEmpty() && QFileInfo(path).canonicalFilePath() == canonicalFile;
}

} // namespace

QString NoScriptSelectedPage()
{
    return QStringLiteral("Select a script from the above combo box, and this dialog will show help information on "
                          "the script and how to configure it.");
}

QString ScriptToolNotFoundPage()
{
    return QStringLiteral("Selected tool not found.<br/><br/>Select a script above for help on how to use it.");
}

std::string ScriptHelpFilePath(const TKvFileTool& tool)
{
    Tstrstrmap variables;
    const std::string help = HelpFileField(tool, variables);
    // Passing through the file URL gives the path in the same form a clicked link yields.
    return help.empty() ? std::string() : HelpFileUrl(tool.FilenameFolder(), help).toLocalFile().toStdString();
}

QString ScriptInfoPage(const TKvFileTool& tool)
{
    const std::string folder = tool.FilenameFolder();
    Tstrstrmap variables;
    const std::string help = HelpFileField(tool, variables);

    std::string page = tool.GetField("info", "This tool has no info description in its tool file.");
    // The test runs on the raw info text before replacement: an info that already places
    // %HELPFILE% gets no second link.
    if (!help.empty() && page.find(kHelpFile) == std::string::npos)
        page += "<br/><br/>\n" + ViewLink(folder, help).toStdString() + "<br/>\n";
    // The appended link goes through the replacement too.
    return FromStd(ReplaceFieldsIn(page, variables));
}

QUrl HelpFileUrl(const std::string& toolFolder, const std::string& helpFile)
{
    return QUrl::fromLocalFile(FromStd(toolFolder + "/" + ForwardSlashes(helpFile)));
}

std::string ScriptInfoLinkTarget(const QUrl& link, const std::string& toolFolder, const std::string& helpFile)
{
    if (MayOpenOutside(link))
        return link.toString(QUrl::FullyEncoded).toStdString();
    QString path;
    if (link.isLocalFile())
        path = link.toLocalFile();
    else if (link.scheme().isEmpty() && QDir::isAbsolutePath(link.path()))
        path = link.path();  // "%HELPFILE%" in an info text gives a plain path
    // An empty path fails both checks, so a link of any other scheme yields an empty string.
    return IsInsideFolder(path, toolFolder) || IsSameFile(path, helpFile) ? path.toStdString() : std::string();
}
