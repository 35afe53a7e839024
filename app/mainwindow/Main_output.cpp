// The output views of the main window: the output as written, its HTML form through
// the format converters, and that HTML in the browser view.

#include <QTabWidget>
#include <QLayout>
#include <QByteArrayView>
#include <QUrl>
#include <QLabel>

#include "AdvMemo.h"
#include "DesktopOpener.h"
#include "FormControls.h"
#include "FormatConverters.h"
#include "Kvutils_commandparse.h"
#include "MainFormUnit.h"
#include "Main_scripting.h"
#include "OutputBrowser.h"
#include "OutputBrowserModule.h"
#include "PreviewNavigation.h"
#include "OutputViews.h"

namespace {

std::string Std(const QString& text)
{
    return text.toStdString();
}

} // namespace

// ---- Format converters ----

namespace {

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

QString TMainForm::ConvertFormat(const QString& from, const QString& to, const QString& text, QString& converted)
{
    std::string result;
    const std::string error = WindowConverters(*this).ConvertFormat(Std(from), Std(to), Std(text), result);
    converted = QString::fromStdString(result);
    return QString::fromStdString(error);
}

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
    ShowOutputUtf8(Std(output), Std(format), success);
}

namespace {

// The text itself when it is valid UTF-8; otherwise repaired holds it with each bad
// sequence replaced, as a trip through the views' own text would, and is returned.
const std::string& ValidUtf8(const std::string& text, std::string& repaired)
{
    if (QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8())
        return text;
    repaired = Std(QString::fromStdString(text));
    return repaired;
}

} // namespace

void TMainForm::ShowOutputUtf8(const std::string& scriptOutput, const std::string& format, bool& success)
{
    // A script may write bytes that are no UTF-8; the views, the converter and the
    // preview file all see the same repaired text.
    std::string repaired;
    const std::string& output = ValidUtf8(scriptOutput, repaired);
    PageControlOutput->setTabText(PageControlOutput->indexOf(TabSheet_OutputPlaintext),
                                  SourceTabCaption(QString::fromStdString(format)));
    AdvMemoOutputPlaintext->ShowText(QString::fromStdString(output));
    AdvMemo_OutputHtmlSource->ShowText(QString());
    std::string html;
    if (!format.empty() && !output.empty())
        html = ConvertOutputToHtmlUtf8(output, format, success);
    ShowOutputInBrowserUtf8(html);
    UpdateButtons();
}

QString TMainForm::ConvertOutputToHtml(const QString& output, const QString& format, bool& success)
{
    return QString::fromStdString(ConvertOutputToHtmlUtf8(Std(output), Std(format), success));
}

std::string TMainForm::ConvertOutputToHtmlUtf8(const std::string& output, const std::string& format, bool& success)
{
    std::string converted;
    const std::string error = WindowConverters(*this).ConvertFormat(format, "HTML", output, converted);
    if (!error.empty()) {
        Scripting->ProgressError(error);
        success = false;
        return {};
    }
    // A converter's bytes that are no UTF-8 reach the source view and the preview file
    // repaired alike, as the script's own output does.
    std::string repaired;
    std::string html = Std(HtmlWithFormatComment(QString::fromStdString(format), QString()));
    html += ValidUtf8(converted, repaired);
    AdvMemo_OutputHtmlSource->ShowText(QString::fromStdString(html));
    return html;
}

void TMainForm::ShowOutputInBrowser(const QString& html)
{
    ShowOutputInBrowserUtf8(Std(html));
}

void TMainForm::ShowOutputInBrowserUtf8(const std::string& html)
{
    const QString path = BrowserFilePath(TempFolder);
    if (WriteBrowserFile(html, path)) {
        m_browserAddress = BrowserFileUrl(path);
    } else {
        // The file may still hold an earlier run's page: that is never shown as this one.
        const QString message = QStringLiteral("ERROR: Could not write the preview file ") + path;
        LogMessage(message);
        SetStatus(message);
        m_browserAddress = QUrl(QStringLiteral("about:blank"));
    }
    if (m_outputBrowser != nullptr)
        m_outputBrowser->Load(m_browserAddress);
    else if (!html.empty())
        OutputBrowser(); // which shows the address; clearing the results starts no engine
}

namespace {

void OpenWithDesktop(const QUrl& address)
{
    OpenOnDesktop(address.toString(QUrl::FullyEncoded));
}

} // namespace

QWidget* TMainForm::OutputBrowser()
{
    if (m_outputBrowser != nullptr || m_outputBrowserUnavailable)
        return EmbeddedWB_Output;
    QString error;
    TOutputBrowserFactory* factory = LoadOutputBrowserModule(error);
    if (factory == nullptr) {
        ShowPreviewUnavailable(error);
        return nullptr;
    }
    TOutputBrowserHooks hooks;
    hooks.decideNavigation = [this](const QUrl& address, bool isMainFrame, bool byUser) {
        const bool userFollowsIt = isMainFrame && byUser;
        return FollowPreviewNavigation(address, userFollowsIt, BrowserFileUrl(BrowserFilePath(TempFolder)),
                                       OpenPreviewAddressOutside ? OpenPreviewAddressOutside : OpenWithDesktop);
    };
    hooks.linkHovered = [this](const QString& text) { EmbeddedWB_OutputStatusTextChange(text); };
    m_outputBrowser = factory->CreateOutputBrowser(std::move(hooks));
    EmbeddedWB_Output = Named(m_outputBrowser->View(), "EmbeddedWB_Output");
    OutputPreviewPage = Named(m_outputBrowser->Page(), "OutputPreviewPage");
    TabSheet_OutputWebBrowser->layout()->addWidget(EmbeddedWB_Output);
    if (!m_browserAddress.isEmpty())
        m_outputBrowser->Load(m_browserAddress);
    return EmbeddedWB_Output;
}

// Without its module the preview says why on its page, in the log and in the status
// bar, once; the other output views work as before.
void TMainForm::ShowPreviewUnavailable(const QString& reason)
{
    m_outputBrowserUnavailable = true;
    const QString message = QStringLiteral("ERROR: The web preview is not available: ") + reason;
    auto* label = Named(new QLabel(message), "LabelPreviewUnavailable");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    TabSheet_OutputWebBrowser->layout()->addWidget(label);
    LogMessage(message);
    SetStatus(message);
}
