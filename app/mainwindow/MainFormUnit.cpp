/*
 * Builds the main window and its fixed set of controls: menus, a status bar with a text panel and
 * a modified panel, a step list and a page stack side by side in a splitter, a button row below
 * the pages, and the connector that ties list and pages together. The constructor builds every
 * widget before the grids, handlers, script lists and pipeline are set up on them. Pages join the
 * stack without captions, which BuildPages sets in one pass once all twelve are in, and
 * BuildStepTree then reads those captions back to name the list's entries, so it must follow
 * BuildPages. The input pane's find and replace dialogs are made on first use and kept; the
 * destructor ends the runner and the interpreter before the members they write into are destroyed.
 */
#include "MainFormUnit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AdvMemo.h"
#include "DesktopOpener.h"
#include "DialogStacking.h"
#include "FormControls.h"
#include "MainFormRules.h"
#include "MainHelpTexts.h"
#include "PageHelpLabel.h"
#include "MemoFindDialogs.h"
#include "QzOptionsTreeUnit.h"
#include "Main_scripting.h"
#include "Main_pipeline.h"
#include "TTovAppRunner.h"

namespace {

// Starting width of the step list; the page side gets the rest, 760 - 162 = 598 at the initial
// size.
constexpr int TreeWidth = 162;
constexpr int SplitterWidth = 6;
constexpr int ModifiedPanelWidth = 50;
// Width of the grids' fixed first column, headed "?".
constexpr int CheckColumnWidth = 16;

const char* const ScriptGridFooter = "Right-click to add, edit, or delete entries.  Drag and drop to re-order.";

// Every page and output tab gets a vertical layout here; AddHelpPanel, AddScriptGrid and
// BuildPages cast page->layout() to QVBoxLayout and rely on it.
QVBoxLayout* PageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    return layout;
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Widgets first: each step after this works on the controls it creates.
    BuildWindow();
    SetUpReviewGrids();
    ConnectHandlers();
    ConnectReviewHandlers();
    SetUpScriptLists();
    SetUpPipeline();
    InitRunState();
    UpdateTitle();
    UpdateButtons();
}

TMainForm::~TMainForm()
{
    SetFailedOpenReport({});
    // The log's echo lives on the options dialog, which may already be gone; the log
    // itself writes its end banner when it is destroyed after this body.
    OperationsLog.DetachEcho();
    // The runner's handlers write into members of this window: it goes (ending a
    // child that still runs) before they do.
    delete TovAppRunner;
    // Nulled so nothing reached later in teardown holds a pointer to the deleted runner.
    TovAppRunner = nullptr;
    // The interpreter reports its shutdown to the operations log, which is destroyed
    // before a member declared ahead of it.
    Scripting.reset();
}

void TMainForm::BuildWindow()
{
    // The window may be shrunk to 680 x 480 but opens larger.
    setMinimumSize(680, 480);
    // A little roomier than the classic 672 x 472 client area: the desktop's UI
    // font is larger than the one the layout was drawn for.
    resize(760, 560);

    BuildMenus();

    StatusBarPro = Named(new QStatusBar(this), "StatusBarPro");
    StatusPanelText = Named(new QLabel(StatusBarPro), "StatusPanelText");
    StatusPanelModified = Named(new QLabel(StatusBarPro), "StatusPanelModified");
    // Status texts carry addresses and titles from the web: never read as rich text.
    StatusPanelText->setTextFormat(Qt::PlainText);
    StatusPanelModified->setTextFormat(Qt::PlainText);
    // The text panel takes the bar's room without asking for more: a long text is cut
    // where the bar ends instead of widening the window.
    StatusPanelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The modified panel keeps a fixed 50 pixels at the right; the text panel, with stretch 1,
    // takes the remainder.
    StatusPanelModified->setFixedWidth(ModifiedPanelWidth);
    StatusPanelModified->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Permanent widgets stay on the bar's right and are not covered by temporary status messages.
    StatusBarPro->addPermanentWidget(StatusPanelText, 1);
    StatusBarPro->addPermanentWidget(StatusPanelModified);
    setStatusBar(StatusBarPro);

    // A flat list of steps: no root decoration, no expanding, no editing; it can shrink to 80
    // pixels but not below.
    MainTreeTreeView = Named(new QTreeWidget, "MainTreeTreeView");
    MainTreeTreeView->setHeaderHidden(true);
    MainTreeTreeView->setRootIsDecorated(false);
    MainTreeTreeView->setItemsExpandable(false);
    MainTreeTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MainTreeTreeView->setMinimumWidth(80);

    MainPageControl = Named(new QTabWidget, "MainPageControl");
    MainPageControl->setDocumentMode(true);
    // BuildPages must run before BuildStepTree below, which names its entries from the tab
    // captions.
    BuildPages();

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(MainPageControl, 1);
    rightLayout->addWidget(BuildButtonRow());

    SplitterMain = Named(new QSplitter(Qt::Horizontal), "SplitterMain");
    SplitterMain->setHandleWidth(SplitterWidth);
    SplitterMain->addWidget(MainTreeTreeView);
    SplitterMain->addWidget(right);
    SplitterMain->setStretchFactor(0, 0);
    SplitterMain->setStretchFactor(1, 1);
    // Uses the width set by resize above: 162 for the list and 598 for the pages; the stretch
    // factors give later resizes to the page side only.
    SplitterMain->setSizes({TreeWidth, width() - TreeWidth});
    // The step list cannot be dragged shut.
    SplitterMain->setCollapsible(0, false);
    setCentralWidget(SplitterMain);

    BuildStepTree();
    // The resource's active page, until the settings say otherwise.
    MainPageControl->setCurrentWidget(TabSheetOutputView);

    // The connector gets the blank parent page as its page for missing nodes, forwards its change
    // events to QzOptionsTree_ConnectorChange, and is given the list and the page stack it works
    // on.
    QzOptionsTree_Connector = Named(new TQzOptionsTree_Connector(this), "QzOptionsTree_Connector");
    QzOptionsTree_Connector->Set_SpecialMissingNodeTabSheet(TabSheetDefaultMissingNodePage);
    QzOptionsTree_Connector->Set_OnChangeEvent(
        [this](QObject* sender, QTreeWidgetItem* node) { QzOptionsTree_ConnectorChange(sender, node); });
    QzOptionsTree_Connector->Set_ExtTreeView(MainTreeTreeView);
    QzOptionsTree_Connector->Set_ExtPageControl(MainPageControl);

    // One-second interval, not started here.
    TimerDelayedProgressClose = Named(new QTimer(this), "TimerDelayedProgressClose");
    TimerDelayedProgressClose->setInterval(1000);

    // Configured for redirected standard I/O and a hidden window; parented to the window, yet the
    // destructor deletes it first.
    TovAppRunner = Named(new TTovAppRunner(this), "TovAppRunner");
    TovAppRunner->SetRedirectStdio(true);
    TovAppRunner->SetWindowShowState(ShowWindow_Hidden);
    TovAppRunner->SetSleepTime(50);
    TovAppRunner->SetKillThreadOnExit(true);
}

void TMainForm::BuildMenus()
{
    // BuildFileMenu fills the menu before Exit is added, so Exit stays its last item.
    FileMenu = Named(menuBar()->addMenu(QStringLiteral("&File")), "FileMenu");
    BuildFileMenu();
    ExitItem = Named(FileMenu->addAction(QStringLiteral("E&xit")), "ExitItem");

    ViewMenu = Named(menuBar()->addMenu(QStringLiteral("&View")), "ViewMenu");
    OptionsandPreferencesItem =
        Named(ViewMenu->addAction(QStringLiteral("&Options and Preferences")), "OptionsandPreferencesItem");

    HelpMenu = Named(menuBar()->addMenu(QStringLiteral("&Help")), "HelpMenu");
    HelpContentsItem = Named(HelpMenu->addAction(QStringLiteral("&Help contents")), "HelpContentsItem");
    HelpMenu->addSeparator();
    ItemReloadPython =
        Named(HelpMenu->addAction(QStringLiteral("&Reload embedded Python environment")), "ItemReloadPython");
    // Only the embedded interpreter mode can be reloaded; the options decide.
    ItemReloadPython->setEnabled(false);
    HelpMenu->addSeparator();
    UpdateCheckItem = Named(HelpMenu->addAction(QStringLiteral("&Check for updates")), "UpdateCheckItem");
    VisitHomepageItem = Named(HelpMenu->addAction(QStringLiteral("Visit program &Homepage")), "VisitHomepageItem");
    VisitForumItem = Named(HelpMenu->addAction(QStringLiteral("Visit program &Forum")), "VisitForumItem");
}

// The tab bar lays out every tab again as each page is added, measuring each caption.
// The pages therefore join without captions, which BuildPages gives them all at once
// (the tabs are hidden and never drawn: no caption of theirs is measured before the
// connector shows one).
QWidget* TMainForm::AddMainPage(const char* name, const QString& caption)
{
    // Each page is appended, so its caption's index in m_pageCaptions equals its tab index, which
    // the caption loop in BuildPages relies on; no tab may be added to MainPageControl any other
    // way before that loop.
    auto* page = Named(new QWidget, name);
    PageLayout(page);
    MainPageControl->addTab(page, QString());
    m_pageCaptions.append(caption);
    return page;
}

QWidget* TMainForm::AddStepPage(const char* name, const QString& caption, const char* helpName, QLabel*& helpPanel)
{
    QWidget* page = AddMainPage(name, caption);
    // The help panel's text is looked up by the same caption the page carries.
    helpPanel = AddHelpPanel(page, caption, helpName);
    return page;
}

QLabel* TMainForm::AddHelpPanel(QWidget* page, const QString& caption, const char* name)
{
    // Styled like a tooltip and not selectable; its text comes from MainHelpText for the page's
    // caption.
    auto* panel = Named(new TPageHelpLabel(MainHelpText(caption)), name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMargin(6);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::ToolTipBase);
    panel->setForegroundRole(QPalette::ToolTipText);
    panel->setTextInteractionFlags(Qt::NoTextInteraction);
    static_cast<QVBoxLayout*>(page->layout())->addWidget(panel);
    return panel;
}

QTreeWidget* TMainForm::AddScriptGrid(QWidget* page, const char* name)
{
    auto* grid = Named(new QTreeWidget, name);
    // Five columns: a fixed 16-pixel check column, a Description column that takes the spare
    // width, and columns 2 to 4, which exist but are hidden.
    grid->setColumnCount(5);
    grid->setHeaderLabels({QStringLiteral("?"), QStringLiteral("Description"), QString(), QString(), QString()});
    grid->setRootIsDecorated(false);
    // With the last section not stretched, the Stretch mode of column 1 decides where spare width
    // goes.
    grid->header()->setStretchLastSection(false);
    grid->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->setColumnWidth(0, CheckColumnWidth);
    for (int hidden = 2; hidden <= 4; ++hidden)
        grid->setColumnHidden(hidden, true);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(grid, 1);
    auto* footer = new QLabel(QString::fromLatin1(ScriptGridFooter));
    // The footer is named after its page, e.g. TabSheet_Preprocess_Footer.
    footer->setObjectName(page->objectName() + QStringLiteral("_Footer"));
    layout->addWidget(footer);
    return grid;
}

void TMainForm::BuildPages()
{
    using namespace MainPages;

    // The Internal and Blank Parent pages sit in the stack but get no entry in the step list; the
    // blank page is handed to the connector as its missing-node page.
    TabSheetInternal = AddMainPage("TabSheetInternal", QStringLiteral("Internal"));
    TabSheetInternal->layout()->addWidget(new QLabel(QStringLiteral("INTERNAL")));

    TabSheetDefaultMissingNodePage = AddMainPage("TabSheetDefaultMissingNodePage", QStringLiteral("Blank Parent Page"));
    auto* blankText = new QLabel(QStringLiteral("Choose one of the sub-pages on the left for specific options.."));
    // Top-left alignment keeps the short text at the page's top instead of centred in its height.
    blankText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    TabSheetDefaultMissingNodePage->layout()->addWidget(blankText);

    TabSheetIntro = AddMainPage("TabSheetIntro", Introduction);
    LabelIntroduction = Named(new TPageHelpLabel(MainHelpText(Introduction)), "LabelIntroduction");
    LabelIntroduction->setMargin(12);
    LabelIntroduction->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    TabSheetIntro->layout()->addWidget(LabelIntroduction);

    TabSheetInput = AddStepPage("TabSheetInput", TextInput, "PanelHelp_Input", PanelHelp_Input);
    AdvMemoInput = Named(new TAdvMemo, "AdvMemoInput");
    AdvMemoInput->SetWordWrap(false);
    // Tab moves the focus on rather than inserting a tab character; drops onto the pane are
    // accepted.
    AdvMemoInput->setTabChangesFocus(true);
    AdvMemoInput->setAcceptDrops(true);
    TabSheetInput->layout()->addWidget(AdvMemoInput);
    // Built after AdvMemoInput exists: the menu's shortcut actions are added to the pane.
    BuildInputPopupMenu();

    TabSheet_Preprocess = AddStepPage("TabSheet_Preprocess", ManipulateInput, "PanelHelp_Preprocess", PanelHelp_Preprocess);
    NextGrid_Scripting_Preparse = AddScriptGrid(TabSheet_Preprocess, "NextGrid_Scripting_Preparse");

    TabSheetParsedInput = AddStepPage("TabSheetParsedInput", ParsedInputLines, "PanelHelp_Parsed", PanelHelp_Parsed);
    NextGrid_ParsedInput = Named(new QTreeWidget, "NextGrid_ParsedInput");
    TabSheetParsedInput->layout()->addWidget(NextGrid_ParsedInput);

    TabSheetSearchConfig = AddStepPage("TabSheetSearchConfig", SearchConfiguration, "PanelHelp_Search", PanelHelp_Search);
    NextGrid_Scripting_Search = AddScriptGrid(TabSheetSearchConfig, "NextGrid_Scripting_Search");

    TabSheetScoreOverides = AddStepPage("TabSheetScoreOverides", ScoreOverides, "PanelHelp_ScoreOveride", PanelHelp_ScoreOveride);
    AdvMemo_ScoreOverides = Named(new TAdvMemo, "AdvMemo_ScoreOverides");
    TabSheetScoreOverides->layout()->addWidget(AdvMemo_ScoreOverides);

    TabSheetPostProcess = AddStepPage("TabSheetPostProcess", PostProcess, "PanelHelp_PostProcess", PanelHelp_PostProcess);
    NextGrid_Scripting_Postprocess = AddScriptGrid(TabSheetPostProcess, "NextGrid_Scripting_Postprocess");

    TabSheetResultGrid = AddStepPage("TabSheetResultGrid", ResultGrid, "PanelHelp_ResultGrid", PanelHelp_ResultGrid);
    LabelScoreThreshold = Named(
        new QLabel(QStringLiteral("Scores below this threshold value will not be included in final output:")),
        "LabelScoreThreshold");
    // The validator accepts only digits and sign characters, in any order and including the empty
    // text, so "-5", "+12" and "5-" all pass.
    acEditScoreThreshold = TakingWholeTexts(Named(new QLineEdit(QStringLiteral("0")), "acEditScoreThreshold"));
    acEditScoreThreshold->setAlignment(Qt::AlignRight);
    acEditScoreThreshold->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+0-9]*")), acEditScoreThreshold));
    acEditScoreThreshold->setMaximumWidth(80);
    LabelScoreThreshold->setBuddy(acEditScoreThreshold);
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(LabelScoreThreshold);
    threshold->addWidget(acEditScoreThreshold);
    // The stretch keeps label and field together at the left.
    threshold->addStretch();
    static_cast<QVBoxLayout*>(TabSheetResultGrid->layout())->addLayout(threshold);
    NextGrid_Results = Named(new QTreeWidget, "NextGrid_Results");
    TabSheetResultGrid->layout()->addWidget(NextGrid_Results);

    TabSheetOutputFormat = AddStepPage("TabSheetOutputFormat", OutputConfiguration, "PanelHelp_OutputConfig", PanelHelp_OutputConfig);
    NextGrid_Scripting_Output = AddScriptGrid(TabSheetOutputFormat, "NextGrid_Scripting_Output");

    TabSheetOutputView = AddStepPage("TabSheetOutputView", OutputPreview, "PanelHelp_OutputPreview", PanelHelp_OutputPreview);
    // The output tabs are built before PageControlOutput, which BuildOutputPages creates, can join
    // this page.
    BuildOutputPages();
    TabSheetOutputView->layout()->addWidget(PageControlOutput);

    // Captions are set here in one pass over all twelve pages, tab index matching list index; the
    // list is then emptied.
    for (int index = 0; index < m_pageCaptions.size(); ++index)
        MainPageControl->setTabText(index, m_pageCaptions.at(index));
    m_pageCaptions.clear();
}

void TMainForm::BuildOutputPages()
{
    PageControlOutput = Named(new QTabWidget, "PageControlOutput");

    TabSheet_OutputPlaintext = Named(new QWidget, "TabSheet_OutputPlaintext");
    AdvMemoOutputPlaintext = Named(new TAdvMemo, "AdvMemoOutputPlaintext");
    // Plain output is read-only and unwrapped; the HTML source below wraps.
    AdvMemoOutputPlaintext->setReadOnly(true);
    AdvMemoOutputPlaintext->SetWordWrap(false);
    // PageLayout gives each output tab the same 4-pixel margins as a main page.
    PageLayout(TabSheet_OutputPlaintext)->addWidget(AdvMemoOutputPlaintext);
    PageControlOutput->addTab(TabSheet_OutputPlaintext, OutputTabs::Source);

    TabSheet_OutputSourceHtml = Named(new QWidget, "TabSheet_OutputSourceHtml");
    AdvMemo_OutputHtmlSource = Named(new TAdvMemo, "AdvMemo_OutputHtmlSource");
    AdvMemo_OutputHtmlSource->setReadOnly(true);
    AdvMemo_OutputHtmlSource->SetWordWrap(true);
    PageLayout(TabSheet_OutputSourceHtml)->addWidget(AdvMemo_OutputHtmlSource);
    PageControlOutput->addTab(TabSheet_OutputSourceHtml, OutputTabs::SourceHtml);

    TabSheet_OutputWebBrowser = Named(new QWidget, "TabSheet_OutputWebBrowser");
    PageLayout(TabSheet_OutputWebBrowser);
    // The browser view joins the page when the page is first shown (OutputBrowser).
    TabSheet_OutputWebBrowser->installEventFilter(this);
    PageControlOutput->addTab(TabSheet_OutputWebBrowser, OutputTabs::WebPreview);

    // The web preview is the output tab shown first.
    PageControlOutput->setCurrentWidget(TabSheet_OutputWebBrowser);
}

QWidget* TMainForm::BuildButtonRow()
{
    auto* row = Named(new QWidget, "PanelButtons");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    ButtonParseInput = Named(new QPushButton(QStringLiteral("Just Parse Input")), "ButtonParseInput");
    ButtonGenerateOutput = Named(new QPushButton(QStringLiteral("Regenerate Output")), "ButtonGenerateOutput");
    ButtonCopyToClipboard = Named(new QPushButton(QStringLiteral("Copy to Clipboard")), "ButtonCopyToClipboard");
    ButtonTestOutput = Named(new QPushButton(QStringLiteral("Test")), "ButtonTestOutput");
    ButtonDoAll = Named(new QPushButton(QStringLiteral("Run")), "ButtonDoAll");
    // These three take their place in the row but start hidden.
    for (QPushButton* hiddenAtFirst : {ButtonParseInput, ButtonGenerateOutput, ButtonCopyToClipboard}) {
        layout->addWidget(hiddenAtFirst);
        hiddenAtFirst->hide();
    }
    // The stretch pushes Test and Run to the right end.
    layout->addStretch(1);
    // "Test" always stands left of "Run".
    layout->addWidget(ButtonTestOutput);
    layout->addWidget(ButtonDoAll);
    return row;
}

void TMainForm::BuildStepTree()
{
    // The ten step pages in list order; Internal and Blank Parent are left out. Each caption is
    // read from its tab, so BuildPages must have set them.
    for (QWidget* page : {TabSheetIntro, TabSheetInput, TabSheet_Preprocess, TabSheetParsedInput, TabSheetSearchConfig,
                          TabSheetScoreOverides, TabSheetPostProcess, TabSheetResultGrid, TabSheetOutputFormat,
                          TabSheetOutputView}) {
        const QString caption = MainPageControl->tabText(MainPageControl->indexOf(page));
        // Each item is created with the list as parent, which appends it after the previous one.
        new QTreeWidgetItem(MainTreeTreeView, QStringList{caption});
    }
}

void TMainForm::BuildInputPopupMenu()
{
    PopupMenu_TextInput = Named(new QMenu(this), "PopupMenu_TextInput");
    // Adds an action to the popup and, when it has a shortcut, to the input pane as well, where
    // its key can take effect; Delete and Replace get none and act from the menu only.
    auto item = [this](const char* name, const QString& caption, const QKeySequence& shortcut) {
        QAction* action = Named(PopupMenu_TextInput->addAction(caption), name);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // Active while the input pane has the focus; the pane's own handling of
            // the standard keys takes precedence.
            action->setShortcutContext(Qt::WidgetShortcut);
            AdvMemoInput->addAction(action);
        }
        return action;
    };
    ItemInput_Undo = item("ItemInput_Undo", QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")));
    ItemInput_Redo = item("ItemInput_Redo", QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Y")));
    PopupMenu_TextInput->addSeparator();
    ItemInput_Copy = item("ItemInput_Copy", QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")));
    ItemInput_Cut = item("ItemInput_Cut", QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")));
    ItemInput_Paste = item("ItemInput_Paste", QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")));
    ItemInput_Delete = item("ItemInput_Delete", QStringLiteral("Delete"), QKeySequence());
    PopupMenu_TextInput->addSeparator();
    ItemInput_Find = item("ItemInput_Find", QStringLiteral("Find"), QKeySequence(QStringLiteral("Ctrl+F")));
    ItemInput_Replace = item("ItemInput_Replace", QStringLiteral("Replace"), QKeySequence());
    PopupMenu_TextInput->addSeparator();
    ItemInput_SelectAll =
        item("ItemInput_SelectAll", QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A")));

    // The pane emits customContextMenuRequested instead of showing its standard menu.
    AdvMemoInput->setContextMenuPolicy(Qt::CustomContextMenu);
}

TAdvMemoFindDialog* TMainForm::InputFindDialog()
{
    // Made on first request with the window as parent and kept for every later call;
    // KeepDialogPlace is applied once, at creation.
    if (AdvMemoFindDialog_Input == nullptr) {
        AdvMemoFindDialog_Input = Named(new TAdvMemoFindDialog(AdvMemoInput, this), "AdvMemoFindDialog_Input");
        KeepDialogPlace(AdvMemoFindDialog_Input);
    }
    return AdvMemoFindDialog_Input;
}

TAdvMemoFindReplaceDialog* TMainForm::InputFindReplaceDialog()
{
    // Made and kept the same way as the find dialog, on the same input pane.
    if (AdvMemoFindReplaceDialog_Input == nullptr) {
        AdvMemoFindReplaceDialog_Input =
            Named(new TAdvMemoFindReplaceDialog(AdvMemoInput, this), "AdvMemoFindReplaceDialog_Input");
        KeepDialogPlace(AdvMemoFindReplaceDialog_Input);
    }
    return AdvMemoFindReplaceDialog_Input;
}
