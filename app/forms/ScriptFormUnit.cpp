/*
 * Builds and runs the modal dialog in which a script entry is picked: a help panel, a picker over
 * a script tree that accepts only leaf nodes, an information page and an options line, ended by
 * Accept or Cancel. AttachCatalogue supplies the catalogue and id map that the page and Choice
 * look tools up in; without them a picked node shows the not-found page and yields an empty id.
 * Execute refreshes the picker, selects the given node, builds the page and fills the options
 * before exec, and Choice reads the result back afterwards. Each change of the picked node
 * rebuilds the page and records the shown tool's folder and help file, which a clicked link is
 * resolved against before OpenLink receives it.
 */
#include "ScriptFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DesktopOpener.h"
#include "FormControls.h"
#include "Kvutils_commandparse.h"
#include "ScriptIds.h"
#include "ScriptInfoPage.h"
#include "TreeComboBox.h"

namespace {

const char* const kHelpText =
    "From this dialog you can configure a script to run and set any options that should be passed to it.<br/>\n"
    "<br/>\n"
    "Be careful to specify your options correctly!";

// A caption in plain text, so nothing in it is read as markup, with the control it labels as its
// buddy.
QLabel* LabelAbove(const char* name, const QString& text, QWidget* buddy)
{
    auto* label = Named(new QLabel(text), name);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TScriptInfoView::TScriptInfoView(QWidget* parent)
    : QTextBrowser(parent)
{
    // With both off, a clicked link only emits anchorClicked, which the dialog resolves itself;
    // the browser neither follows it nor passes it to the desktop.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant TScriptInfoView::loadResource(int /*type*/, const QUrl& /*name*/)
{
    // Every resource the page names, whatever its type, comes back empty, so a tool's page loads
    // no image or style sheet.
    return QVariant();
}

TScriptForm::TScriptForm(QWidget* parent)
    : QDialog(parent, DialogWindowFlags())
{
    setObjectName(QStringLiteral("ScriptForm"));
    setWindowTitle(QStringLiteral("Script Entry"));
    OpenLink = [](const std::string& target) { OpenOnDesktop(target); };
    BuildControls();
    setFixedSize(634, 455);
}

void TScriptForm::BuildControls()
{
    HTMLStaticText9 = Named(new QLabel(QString::fromLatin1(kHelpText)), "HTMLStaticText9");
    HTMLStaticText9->setTextFormat(Qt::RichText);
    HTMLStaticText9->setWordWrap(true);
    HTMLStaticText9->setFrameShape(QFrame::StyledPanel);
    HTMLStaticText9->setMargin(6);
    HTMLStaticText9->setAutoFillBackground(true);
    HTMLStaticText9->setBackgroundRole(QPalette::ToolTipBase);
    HTMLStaticText9->setForegroundRole(QPalette::ToolTipText);
    HTMLStaticText9->setTextInteractionFlags(Qt::NoTextInteraction);

    ScriptTreeComboBox = Named(new TacTreeComboBox, "ScriptTreeComboBox");
    ScriptTreeComboBox->SetEmptyText(QStringLiteral("Select a script from this combo box.."));
    ScriptTreeComboBox->SetDropDownCount(20);
    // The picker asks this before selecting a node; only leaves pass, so a group node cannot
    // become the chosen script.
    ScriptTreeComboBox->OnCanSelectNode = [this](QTreeWidgetItem* node) {
        return ScriptTreeComboBoxCanSelectNode(node);
    };
    connect(ScriptTreeComboBox, &TacTreeComboBox::changed, this, &TScriptForm::ScriptComboBoxChange);
    LabelScriptToInvoke = LabelAbove("LabelScriptToInvoke", QStringLiteral("Script to Invoke:"), ScriptTreeComboBox);

    HTMLStaticText_ScriptInfo = Named(new TScriptInfoView, "HTMLStaticText_ScriptInfo");
    HTMLStaticText_ScriptInfo->setHtml(QStringLiteral("Information about the selected script will be displayed here."));
    connect(HTMLStaticText_ScriptInfo, &QTextBrowser::anchorClicked, this,
            &TScriptForm::HTMLStaticText_ScriptInfoAnchorClick);

    acEditScriptOptions = TakingWholeTexts(Named(new QLineEdit, "acEditScriptOptions"));
    LabelScriptOptions =
        LabelAbove("LabelScriptOptions", QStringLiteral("Options passed to script:"), acEditScriptOptions);

    ButtonAccept = Named(new QPushButton(QStringLiteral("&Accept")), "ButtonAccept");
    ButtonAccept->setDefault(true);
    ButtonCancel = Named(new QPushButton(QStringLiteral("&Cancel")), "ButtonCancel");
    ButtonHelp = Named(new QPushButton(QStringLiteral("&Help")), "ButtonHelp");
    ButtonHelp->hide();
    // Each button ends exec with its own result; Execute maps anything else to Cancel.
    connect(ButtonAccept, &QPushButton::clicked, this, [this] { done(ResultAccept); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonHelp);
    buttons->addStretch(1);
    buttons->addWidget(ButtonAccept);
    buttons->addWidget(ButtonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HTMLStaticText9);
    layout->addWidget(LabelScriptToInvoke);
    layout->addWidget(ScriptTreeComboBox);
    layout->addWidget(HTMLStaticText_ScriptInfo, 1);
    layout->addWidget(LabelScriptOptions);
    layout->addWidget(acEditScriptOptions);
    layout->addLayout(buttons);
}

void TScriptForm::AttachCatalogue(const TKvFileToolManager* catalogue, const Tstrvpmap* scriptIds)
{
    m_catalogue = catalogue;
    m_scriptIds = scriptIds;
}

int TScriptForm::Execute(QTreeWidgetItem* node, const QString& options)
{
    // Refreshes the picker from its tree first, since the node given comes from a freshly filled
    // tree.
    ScriptTreeComboBox->TreeChanged();
    ScriptTreeComboBox->SetSelectedNode(node);
    ShowScriptInfo();
    acEditScriptOptions->setText(options);
    // Esc and the window manager's close answer Cancel as well.
    const int result = exec();
    // Esc ends exec with QDialog::Rejected, 0, which this maps to ResultCancel, 2, so callers see
    // only the two values.
    return result == ResultAccept ? ResultAccept : ResultCancel;
}

std::string TScriptForm::SelectedScriptId() const
{
    QTreeWidgetItem* node = ScriptTreeComboBox->SelectedNode();
    if (node == nullptr || m_scriptIds == nullptr)
        return "";
    return ScriptIdOfTool(*m_scriptIds, NodeData(node));
}

TScriptEntryChoice TScriptForm::Choice() const
{
    // The id may be empty while the picker's text is not, for instance when no id map is attached.
    return {SelectedScriptId(), ScriptTreeComboBox->Text().toStdString(), acEditScriptOptions->text().toStdString()};
}

void TScriptForm::ShowScriptInfo()
{
    // Cleared first, so that on the placeholder or not-found page a link resolves against no
    // folder or help file of an earlier tool.
    m_shownToolFolder.clear();
    m_shownHelpFile.clear();
    QString page;
    if (ScriptTreeComboBox->SelectedNode() == nullptr) {
        page = NoScriptSelectedPage();
    } else {
        // No catalogue attached counts as a tool not found.
        const TKvFileTool* tool = m_catalogue ? FindScriptTool(*m_catalogue, SelectedScriptId()) : nullptr;
        if (tool == nullptr) {
            page = ScriptToolNotFoundPage();
        } else {
            m_shownToolFolder = tool->FilenameFolder();
            m_shownHelpFile = ScriptHelpFilePath(*tool);
            page = ScriptInfoPage(*tool);
        }
    }
    HTMLStaticText_ScriptInfo->setHtml(page);
}

void TScriptForm::ScriptComboBoxChange()
{
    ShowScriptInfo();
}

bool TScriptForm::ScriptTreeComboBoxCanSelectNode(QTreeWidgetItem* node)
{
    return node != nullptr && node->childCount() == 0;
}

void TScriptForm::HTMLStaticText_ScriptInfoAnchorClick(const QUrl& link)
{
    // The link is resolved against the shown tool's folder and help file; an empty target opens
    // nothing.
    const std::string target = ScriptInfoLinkTarget(link, m_shownToolFolder, m_shownHelpFile);
    if (!target.empty() && OpenLink)
        OpenLink(target);
}
