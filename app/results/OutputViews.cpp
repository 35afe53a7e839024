/*
 * Builds the small texts the output views show and writes the HTML to a fixed file name in the
 * temporary folder, which the browser view then opens through a local-file URL.
 */
#include "OutputViews.h"

#include "Kvutils_commandparse.h"

QString SourceTabCaption(const QString& format)
{
    return QStringLiteral("Source (") + format + QLatin1Char(')');
}

QString HtmlWithFormatComment(const QString& format, const QString& html)
{
    return QStringLiteral("<!--Original code was in format: ") + format + QStringLiteral("-->\n") + html;
}

QString BrowserFilePath(const QString& tempFolder)
{
    if (tempFolder.isEmpty())
        return QString();
    QString folder = tempFolder;
    // The slash is added only when missing, so a folder given with or without a trailing slash
    // yields exactly one slash before the file name.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("temp_browserhtml.html");
}

bool WriteBrowserFile(const QString& html, const QString& path)
{
    return WriteBrowserFile(html.toStdString(), path);
}

bool WriteBrowserFile(const std::string& html, const QString& path)
{
    return !path.isEmpty() && WriteTextFileLines(html, path.toStdString());
}

QUrl BrowserFileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}
