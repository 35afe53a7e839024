#pragma once

// The output views' small rules: the source tab's caption, the HTML form's leading
// comment and the browser file that hands the HTML to the browser view.

#include <QString>
#include <QUrl>

// "Source (" + format + ")".
QString SourceTabCaption(const QString& format);

// "<!--Original code was in format: " + format + "-->" and LF, then the HTML.
QString HtmlWithFormatComment(const QString& format, const QString& html);

// The temporary folder + "/temp_browserhtml.html"; empty when there is no folder.
QString BrowserFilePath(const QString& tempFolder);

// Writes the HTML as UTF-8 with CR LF line ends; false when there is no path or the
// file cannot be written.
bool WriteBrowserFile(const QString& html, const QString& path);
bool WriteBrowserFile(const std::string& html, const QString& path);

// The browser's address of the file: a proper file URL, so "#", "%" and blanks in
// the folder name are part of the path.
QUrl BrowserFileUrl(const QString& path);
