// The main window's pages, buttons, title, status bar, menus and the input pane's
// pop-up menu.

#include "MainFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "AdvMemo.h"
#include "DesktopOpener.h"
#include "DialogStacking.h"
#include "NativeWindowPlace.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_win_mini.h"
#include "MainFormRules.h"
#include "MemoFindDialogs.h"
#include "MessageBoxes.h"
#include "OptionsFormUnit.h"
#include "PreviewNavigation.h"
#include "ProgressFormUnit.h"
#include "QzOptionsTreeUnit.h"

bool SelectAllOnCtrlA(TAdvMemo* pane, QKeyEvent* event)
{
    // Ctrl+A matches with or without the keypad flag, but any other modifier breaks the match.
    // Ctrl+Shift+A, for example, returns false, so the pane still gets the key.
    if (event->key() != Qt::Key_A || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    pane->selectAll();
    // Returning true tells eventFilter that the key is used up, so the pane's own key handling
    // never sees it.
    return true;
}

// This fixed address is opened through OpenDocument, so it must pass MayOpenOutside there, since
// it is not an absolute file path.
QString TMainForm::HomepageAddress()
{
    return QStringLiteral("https://morvanta.example.org/");
}

QString TMainForm::ForumAddress()
{
    return QStringLiteral("https://morvanta.example.org/forum/");
}

// Wires menus, buttons, panes and the timer to their handlers. Call it once: each connect adds a
// connection, so a second call would make every handler fire twice.
void TMainForm::ConnectHandlers()
{
    // From here on, a failed desktop open is reported through ReportFailedOpen.
    SetFailedOpenReport([this](const QString& message) { ReportFailedOpen(message); });
    ConnectFileMenu();
    connect(ExitItem, &QAction::triggered, this, &TMainForm::ExitItemClick);
    connect(OptionsandPreferencesItem, &QAction::triggered, this, &TMainForm::OptionsandPreferencesItemClick);
    connect(HelpContentsItem, &QAction::triggered, this, &TMainForm::HelpContentsItemClick);
    connect(VisitHomepageItem, &QAction::triggered, this, &TMainForm::VisitHomepageItemClick);
    connect(UpdateCheckItem, &QAction::triggered, this, &TMainForm::UpdateCheckItemClick);
    connect(VisitForumItem, &QAction::triggered, this, &TMainForm::VisitForumItemClick);

    connect(ButtonCopyToClipboard, &QPushButton::clicked, this, &TMainForm::ButtonCopyToClipboardClick);
    connect(PageControlOutput, &QTabWidget::currentChanged, this, &TMainForm::PageControlOutputChange);
    connect(AdvMemoInput, &QPlainTextEdit::textChanged, this, &TMainForm::AdvMemoInputChange);

    // These four panes send their events through eventFilter, which hands each key press to that
    // pane's KeyDown handler.
    for (TAdvMemo* pane : {AdvMemoInput, AdvMemo_ScoreOverides, AdvMemoOutputPlaintext, AdvMemo_OutputHtmlSource})
        pane->installEventFilter(this);

    // The item states are recomputed just before the menu pops up. The position is in viewport
    // coordinates, so it is mapped from the viewport to the screen.
    connect(AdvMemoInput, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        PopupMenu_TextInputPopup();
        PopupMenu_TextInput->popup(AdvMemoInput->viewport()->mapToGlobal(position));
    });
    connect(ItemInput_Undo, &QAction::triggered, this, &TMainForm::ItemInput_UndoClick);
    connect(ItemInput_Redo, &QAction::triggered, this, &TMainForm::ItemInput_RedoClick);
    connect(ItemInput_Copy, &QAction::triggered, this, &TMainForm::ItemInput_CopyClick);
    connect(ItemInput_Cut, &QAction::triggered, this, &TMainForm::ItemInput_CutClick);
    connect(ItemInput_Paste, &QAction::triggered, this, &TMainForm::ItemInput_PasteClick);
    connect(ItemInput_Delete, &QAction::triggered, this, &TMainForm::ItemInput_DeleteClick);
    connect(ItemInput_Find, &QAction::triggered, this, &TMainForm::ItemInput_FindClick);
    connect(ItemInput_Replace, &QAction::triggered, this, &TMainForm::ItemInput_ReplaceClick);
    connect(ItemInput_SelectAll, &QAction::triggered, this, &TMainForm::ItemInput_SelectAllClick);

    connect(TimerDelayedProgressClose, &QTimer::timeout, this, &TMainForm::TimerDelayedProgressCloseTimer);
}

// Either dialog may be null, and each is wired only when present. UpdateButtons runs last because
// the Test button's visibility reads the options dialog.
void TMainForm::AttachDialogs(TOptionsForm* options, TProgressForm* progress)
{
    OptionsForm = options;
    ProgressForm = progress;
    KeepPlaceAcrossNativeWindows(this);
    if (OptionsForm != nullptr) {
        KeepDialogOverOwner(OptionsForm, this);
        KeepDialogPlace(OptionsForm);
        // Help, apply, store and revert all start in the options dialog and run here on the
        // window.
        connect(OptionsForm, &TOptionsForm::helpRequested, this, &TMainForm::OpenHelpFile);
        connect(OptionsForm, &TOptionsForm::applyOptionsRequested, this, &TMainForm::ApplyOptions);
        connect(OptionsForm, &TOptionsForm::storeOptionsRequested, this, &TMainForm::StoreOptions);
        connect(OptionsForm, &TOptionsForm::revertOptionsRequested, this, &TMainForm::RevertOptions);
    }
    if (ProgressForm != nullptr) {
        KeepDialogOverOwner(ProgressForm, this);
        CentreDialogOnOwner(ProgressForm);
        // Abort and close from the progress dialog land on the window, which owns the abort flag.
        connect(ProgressForm, &TProgressForm::abortRequested, this, &TMainForm::RequestAbort);
        connect(ProgressForm, &TProgressForm::closeRequested, this, &TMainForm::CloseProgress);
    }
    UpdateButtons();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Showing the web preview tab creates the browser on first use. The Show event is not consumed
    // and still reaches the base filter.
    if (watched == TabSheet_OutputWebBrowser && event->type() == QEvent::Show)
        OutputBrowser();
    // For a key press on one of the four panes, the handler's answer is returned directly: true
    // eats the key, and false lets the pane handle it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == AdvMemoInput)
            return AdvMemoInputKeyDown(key);
        if (watched == AdvMemo_ScoreOverides)
            return AdvMemo_ScoreOveridesKeyDown(key);
        if (watched == AdvMemoOutputPlaintext)
            return AdvMemoOutputPlaintextKeyDown(key);
        if (watched == AdvMemo_OutputHtmlSource)
            return AdvMemo_OutputHtmlSourceKeyDown(key);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::AdvMemoInputKeyDown(QKeyEvent* event)
{
    return SelectAllOnCtrlA(AdvMemoInput, event);
}

bool TMainForm::AdvMemo_ScoreOveridesKeyDown(QKeyEvent* event)
{
    return SelectAllOnCtrlA(AdvMemo_ScoreOverides, event);
}

bool TMainForm::AdvMemoOutputPlaintextKeyDown(QKeyEvent* event)
{
    return SelectAllOnCtrlA(AdvMemoOutputPlaintext, event);
}

bool TMainForm::AdvMemo_OutputHtmlSourceKeyDown(QKeyEvent* event)
{
    return SelectAllOnCtrlA(AdvMemo_OutputHtmlSource, event);
}

// ---- Project state ----

void TMainForm::SetProjectFile(const QString& path)
{
    CurrentProjectFile = path;
    UpdateTitle();
}

// Stores the flag, then refreshes the modified panel, which may also clear the status text.
void TMainForm::SetModified(bool modified)
{
    ModifiedFlag = modified;
    UpdateModifiedPanel();
}

void TMainForm::MarkModified()
{
    // A project that was never saved is never marked: its texts live on in the
    // settings' companion files instead.
    if (!CurrentProjectFile.isEmpty())
        SetModified(true);
}

// ---- Title, status and buttons ----

void TMainForm::UpdateTitle()
{
    setWindowTitle(MainWindowTitle(CurrentProjectFile));
}

void TMainForm::UpdateModifiedPanel()
{
    // The panel's present text goes in with the new flag, so the rule decides from the old and new
    // state together, including whether the status line is cleared.
    const TModifiedPanelUpdate update = ModifiedPanelUpdate(StatusPanelModified->text(), ModifiedFlag);
    StatusPanelModified->setText(update.PanelText);
    if (update.ClearStatusText)
        SetStatus(QString());
}

// m_statusText keeps the text as given, while the panel shows StatusPanelShownText's form of it.
// The link-hover logic compares against the stored text.
void TMainForm::SetStatus(const QString& text)
{
    m_statusText = text;
    StatusPanelText->setText(StatusPanelShownText(text));
}

QString TMainForm::ActivePageCaption() const
{
    const int index = MainPageControl->currentIndex();
    // currentIndex is -1 when there are no pages, which gives an empty caption.
    return index >= 0 ? MainPageControl->tabText(index) : QString();
}

QString TMainForm::ActiveOutputTabCaption() const
{
    // By the tab, not its text: the output views rename the source tab
    // ("Source (HTML)"), which stays the source tab for the buttons.
    const QWidget* active = PageControlOutput->currentWidget();
    if (active == TabSheet_OutputPlaintext)
        return OutputTabs::Source;
    if (active == TabSheet_OutputSourceHtml)
        return OutputTabs::SourceHtml;
    if (active == TabSheet_OutputWebBrowser)
        return OutputTabs::WebPreview;
    return QString();
}

void TMainForm::UpdateButtons()
{
    // The option's resource default counts until the options dialog exists.
    const bool showTest = OptionsForm == nullptr || OptionsForm->CheckBoxShowTestButton->isChecked();
    // The visibility rule sees the main page only by its tab caption, so changing a page's caption
    // changes which buttons it shows.
    const TMainButtonVisibility shown = MainButtonVisibility(ActivePageCaption(), ActiveOutputTabCaption(), showTest);
    ButtonParseInput->setVisible(shown.ParseInput);
    ButtonDoAll->setVisible(shown.Run);
    ButtonTestOutput->setVisible(shown.Test);
    ButtonGenerateOutput->setVisible(shown.GenerateOutput);
    ButtonCopyToClipboard->setVisible(shown.CopyToClipboard);
}

// A null page keeps the current page and only brings the options tree and the buttons back in
// step.
void TMainForm::ShowMainPage(QWidget* page, bool processMessages)
{
    if (page != nullptr)
        MainPageControl->setCurrentWidget(page);
    QzOptionsTree_Connector->UpdateTreeToMatchActivePage();
    // processEvents lets the page switch paint before a long stage goes on. It can also deliver
    // queued events, such as a button click, at this point.
    if (processMessages)
        QCoreApplication::processEvents();
    UpdateButtons();
}

// A null tab keeps the current one. The buttons refresh either way because Copy depends on the
// output tab.
void TMainForm::ShowOutputPage(QWidget* outputTab)
{
    if (outputTab != nullptr)
        PageControlOutput->setCurrentWidget(outputTab);
    UpdateButtons();
}

// ---- Opening help, documents and the options ----

void TMainForm::OpenHelpFile()
{
    // The program folder is asked afresh: the options dialog calls this as well.
    const QString helpFile = QString::fromStdString(::ProgramFolder()) + QStringLiteral("Morvanta.html");
    // The desktop's opener fails without a word the user would see.
    if (!QFileInfo(helpFile).isFile()) {
        SetStatus(QStringLiteral("The help file ") + helpFile + QStringLiteral(" was not found."));
        return;
    }
    OpenOnDesktop(helpFile);
}

// What the desktop's opener could not open, and why: in the status line and the log,
// and in a message over a dialog that may hide the status line.
void TMainForm::ReportFailedOpen(const QString& message)
{
    SetStatus(message);
    LogMessage(message);
    // The active modal widget is the dialog in front, if any. The main window itself does not
    // count, since its status line is then in view.
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog != nullptr && dialog != this)
        ShowPlainMessage(dialog, ProductName, message);
}

void TMainForm::OpenDocument(const QString& address)
{
    // An absolute file path opens directly. Anything else, such as a web address, opens only if
    // MayOpenOutside allows it, and otherwise nothing happens.
    if (QFileInfo(address).isAbsolute()) {
        OpenOnDesktop(address);
        return;
    }
    if (MayOpenOutside(QUrl(address)))
        OpenOnDesktop(address);
}

void TMainForm::ShowOptions()
{
    // Saving first is what lets Cancel go back to the state of this moment.
    SaveSettings();
    if (OptionsForm != nullptr)
        OptionsForm->RefreshAndShowModal();
}

void TMainForm::ShowOptionsPage(QWidget* optionsPage)
{
    // The options tree is moved to the requested page before the dialog opens. With no dialog or
    // no page, this is plain ShowOptions.
    if (OptionsForm != nullptr && optionsPage != nullptr)
        OptionsForm->QzOptionsTree_Connector->OptionTree_PageControlChangeForce(optionsPage);
    ShowOptions();
}

// ---- Handlers ----

void TMainForm::ButtonCopyToClipboardClick()
{
    // Copies from whichever source pane is in front. On the web preview tab nothing is copied and
    // the clipboard is left as it was.
    QWidget* active = PageControlOutput->currentWidget();
    TAdvMemo* source = nullptr;
    if (active == TabSheet_OutputSourceHtml)
        source = AdvMemo_OutputHtmlSource;
    else if (active == TabSheet_OutputPlaintext)
        source = AdvMemoOutputPlaintext;
    if (source != nullptr)
        QApplication::clipboard()->setText(source->LinesText());
}

void TMainForm::QzOptionsTree_ConnectorChange(QObject*, QTreeWidgetItem*)
{
    MainPageControlChange();
}

void TMainForm::MainPageControlChange()
{
    UpdateButtons();
    // A page change drops the selected script row, where -1 means no row is selected.
    SelectedScriptRow = -1;
}

void TMainForm::PageControlOutputChange()
{
    UpdateButtons();
}

void TMainForm::AdvMemoInputChange()
{
    MarkModified();
}

// Each item's enabled state comes from the input pane's selection, its undo and redo history, and
// the clipboard. Find, Replace and Select All stay enabled.
void TMainForm::PopupMenu_TextInputPopup()
{
    const bool hasSelection = AdvMemoInput->textCursor().hasSelection();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    ItemInput_Undo->setEnabled(AdvMemoInput->document()->isUndoAvailable());
    ItemInput_Redo->setEnabled(AdvMemoInput->document()->isRedoAvailable());
    ItemInput_Copy->setEnabled(hasSelection);
    ItemInput_Cut->setEnabled(hasSelection);
    // Paste needs text on the clipboard, so other data types leave it disabled.
    ItemInput_Paste->setEnabled(clipboard != nullptr && clipboard->hasText());
    ItemInput_Delete->setEnabled(hasSelection);
    ItemInput_Find->setEnabled(true);
    ItemInput_Replace->setEnabled(true);
    ItemInput_SelectAll->setEnabled(true);
}

void TMainForm::ItemInput_UndoClick()
{
    AdvMemoInput->undo();
}

void TMainForm::ItemInput_RedoClick()
{
    AdvMemoInput->redo();
}

void TMainForm::ItemInput_CopyClick()
{
    AdvMemoInput->copy();
}

void TMainForm::ItemInput_CutClick()
{
    AdvMemoInput->cut();
}

void TMainForm::ItemInput_PasteClick()
{
    AdvMemoInput->paste();
}

void TMainForm::ItemInput_DeleteClick()
{
    // Deletes the selection without touching the clipboard, unlike Cut. With no selection, nothing
    // is removed.
    AdvMemoInput->textCursor().removeSelectedText();
}

void TMainForm::ItemInput_FindClick()
{
    InputFindDialog()->Execute();
}

void TMainForm::ItemInput_ReplaceClick()
{
    InputFindReplaceDialog()->Execute();
}

void TMainForm::ItemInput_SelectAllClick()
{
    AdvMemoInput->selectAll();
}

void TMainForm::OptionsandPreferencesItemClick()
{
    ShowOptions();
}

void TMainForm::HelpContentsItemClick()
{
    OpenHelpFile();
}

void TMainForm::VisitHomepageItemClick()
{
    OpenDocument(HomepageAddress());
}

void TMainForm::VisitForumItemClick()
{
    OpenDocument(ForumAddress());
}

void TMainForm::EmbeddedWB_OutputStatusTextChange(const QString& text)
{
    // Hovered returns a value only when the status line should change, judged from the hovered
    // text and the stored status text. Otherwise the status line stays as it is.
    if (const std::optional<QString> shown = m_linkHoverStatus.Hovered(text, m_statusText))
        SetStatus(*shown);
}
