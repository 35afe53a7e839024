// The output views of the main window: the output as written, its HTML form through
// the format converters, and that HTML in the browser view.

#include <QTabWidget>
#include <QLayout>
#include <QUrl>
#include <QWebEngineView>

#include "AdvMemo.h"
#include "FormControls.h"
#include "FormatConverters.h"
#include "Kvutils_commandparse.h"
#include "MainFormUnit.h"
#include "Main_scripting.h"
#include "OutputPreviewPage.h"
#include "OutputViews.h"

namespace {

// Bridges the window's Qt strings to the std::string interface of the format converters.
std::string Std(const QString& text)
{
    return text.toStdString();
}

} // namespace

// ---- Format converters ----

namespace {

// A fresh converter set is built on every call, and the lambda holds the runner by reference, so
// the returned object is only used within the calling expression.
TFormatConverters WindowConverters(TMainForm& form)
{
    TScriptRunner& runner = form.Scripting->Runner();
    return TFormatConverters(form.ToolManager, *form.Scripting,
                             [&runner](const std::string& program, const std::string& label,
                                       const std::string& arguments, const std::string& input, std::string& output,
                                       bool embeddable, const std::string& toolFolder) {
                                 return runner.RunScript(program, label, arguments, input, output, embeddable,
                                                         toolFolder);
                             });
}

} // namespace

// Returns the error text, which is empty on success, and sets converted from the result in both
// cases.
QString TMainForm::ConvertFormat(const QString& from, const QString& to, const QString& text, QString& converted)
{
    std::string result;
    const std::string error = WindowConverters(*this).ConvertFormat(Std(from), Std(to), Std(text), result);
    converted = QString::fromStdString(result);
    return QString::fromStdString(error);
}

// Works like ConvertFormat, but runs the one given tool with the stated source and target formats.
QString TMainForm::RunConverter(const TKvFileTool& tool, const QString& text, QString& converted, const QString& from,
                                const QString& to)
{
    std::string result;
    const std::string error = WindowConverters(*this).RunConverter(tool, Std(text), result, Std(from), Std(to));
    converted = QString::fromStdString(result);
    return QString::fromStdString(error);
}

// ---- Output views ----

void TMainForm::ShowOutput(const QString& output, const QString& format, bool& success)
{
    PageControlOutput->setTabText(PageControlOutput->indexOf(TabSheet_OutputPlaintext), SourceTabCaption(format));
    AdvMemoOutputPlaintext->setPlainText(output);
    // The HTML source is cleared first, so a skipped or failed conversion never leaves the
    // previous run's HTML in view.
    AdvMemo_OutputHtmlSource->setPlainText(QString());
    QString html;
    // An empty format or an empty output gives an empty page and leaves success untouched.
    if (!format.isEmpty() && !output.isEmpty())
        html = ConvertOutputToHtml(output, format, success);
    ShowOutputInBrowser(html);
    UpdateButtons();
}

// On failure the error goes to the scripting progress log and success is set to false, the only
// value this method ever gives it, so callers must start it as true.
QString TMainForm::ConvertOutputToHtml(const QString& output, const QString& format, bool& success)
{
    QString converted;
    const QString error = ConvertFormat(format, QStringLiteral("HTML"), output, converted);
    if (!error.isEmpty()) {
        Scripting->ProgressError(Std(error));
        success = false;
        return QString();
    }
    // The HTML source pane shows the page with its format comment, which is the same text the
    // browser gets.
    const QString html = HtmlWithFormatComment(format, converted);
    AdvMemo_OutputHtmlSource->setPlainText(html);
    return html;
}

void TMainForm::ShowOutputInBrowser(const QString& html)
{
    const QString path = BrowserFilePath(TempFolder);
    // The browser loads the page from a file in the temporary folder rather than from the string.
    if (WriteBrowserFile(html, path)) {
        m_browserAddress = BrowserFileUrl(path);
    } else {
        // The file may still hold an earlier run's page: that is never shown as this one.
        const QString message = QStringLiteral("ERROR: Could not write the preview file ") + path;
        LogMessage(message);
        SetStatus(message);
        m_browserAddress = QUrl(QStringLiteral("about:blank"));
    }
    // An existing view reloads at once, but a new one is made only when there is HTML, so clearing
    // the results starts no web engine.
    if (EmbeddedWB_Output != nullptr)
        EmbeddedWB_Output->load(m_browserAddress);
    else if (!html.isEmpty())
        OutputBrowser(); // which shows the address; clearing the results starts no engine
}

QWebEngineView* TMainForm::OutputBrowser()
{
    // The view is created lazily on first use and reused after that.
    if (EmbeddedWB_Output != nullptr)
        return EmbeddedWB_Output;
    EmbeddedWB_Output = Named(new QWebEngineView, "EmbeddedWB_Output");
    OutputPreviewPage = Named(new TOutputPreviewPage(EmbeddedWB_Output), "OutputPreviewPage");
    // The custom page is set before any load, so every navigation goes through it.
    EmbeddedWB_Output->setPage(OutputPreviewPage);
    // Context-menu items such as "open in new window" would step round the rule.
    EmbeddedWB_Output->setContextMenuPolicy(Qt::NoContextMenu);
    connect(OutputPreviewPage, &QWebEnginePage::linkHovered, this, &TMainForm::EmbeddedWB_OutputStatusTextChange);
    TabSheet_OutputWebBrowser->layout()->addWidget(EmbeddedWB_Output);
    // This loads the address that ShowOutputInBrowser stored while the view did not yet exist.
    if (!m_browserAddress.isEmpty())
        EmbeddedWB_Output->load(m_browserAddress);
    return EmbeddedWB_Output;
}
