#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QTextBrowser>

#include "ScriptTree.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;
class TacTreeComboBox;

// The information page: rich text that comes from tool files, so it loads no image,
// style sheet or other resource, and its links go to the dialog instead of opening.
class TScriptInfoView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TScriptInfoView(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

// The dialog in which a script entry is picked and configured. It is created once,
// when first opened; each opening is given a freshly filled tree (the main window's
// FillScriptTree) and the catalogue and id map that tree was built from.
class TScriptForm : public QDialog
{
    Q_OBJECT

public:
    enum TModalResult : int { ResultAccept = 1, ResultCancel = 2 };

    explicit TScriptForm(QWidget* parent = nullptr);

    QLabel* HTMLStaticText9 = nullptr;
    QLabel* LabelScriptToInvoke = nullptr;
    TacTreeComboBox* ScriptTreeComboBox = nullptr;
    TScriptInfoView* HTMLStaticText_ScriptInfo = nullptr;
    QLabel* LabelScriptOptions = nullptr;
    QLineEdit* acEditScriptOptions = nullptr;
    QPushButton* ButtonAccept = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;

    // Where the page looks tools up. Only the catalogue and the map are kept, never a
    // tool: a rescan replaces every tool.
    void AttachCatalogue(const TKvFileToolManager* catalogue, const Tstrvpmap* scriptIds);

    // Opens on the node (nullptr: nothing picked) with the options; the modal result.
    int Execute(QTreeWidgetItem* node, const QString& options);
    // What the dialog holds now: the picked tool's id, the picker's text, the options.
    TScriptEntryChoice Choice() const;

    void ShowScriptInfo();
    void ScriptComboBoxChange();
    bool ScriptTreeComboBoxCanSelectNode(QTreeWidgetItem* node);
    void HTMLStaticText_ScriptInfoAnchorClick(const QUrl& link);

    // Opens a link the page allows (the desktop's handler); tests replace it.
    std::function<void(const std::string&)> OpenLink;

private:
    void BuildControls();
    std::string SelectedScriptId() const;

    const TKvFileToolManager* m_catalogue = nullptr;
    const Tstrvpmap* m_scriptIds = nullptr;
    // Folder of the tool whose page is shown: links may open documents inside it.
    std::string m_shownToolFolder;
    // That tool's help file, which its "View:" link opens wherever it lies.
    std::string m_shownHelpFile;
};
