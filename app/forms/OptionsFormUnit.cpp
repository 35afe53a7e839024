/*
 * Builds the options dialog in code: a tree of page names beside a tab widget of pages with a
 * button row below, tied together by a connector object. The constructor builds every control,
 * wires the handlers, then sets the default size; before each show the minimum width is measured
 * again from the tree's texts and the pages' needs, and the first show divides the splitter. The
 * dialog applies no settings itself: Accept, Apply, Cancel and Help emit signals for its owner,
 * while the Python-path, cache and log handlers work through free helpers such as DetectPythonExe,
 * ClearCache and BrowseCache.
 */
#include "OptionsFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "FormControls.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_win_mini.h"
#include "PythonLocation.h"
#include "OperationsLogView.h"
#include "QzOptionsTreeUnit.h"
#include "SearchCache.h"
#include "Tkvtlog.h"

namespace {

// "3.11" for the linked Python library.
QString LinkedPythonVersionText()
{
    // mid skips as many characters as "python" has, six, so a folder name "python3.11" yields
    // "3.11".
    return QString::fromStdString(PythonLibFolderName()).mid(static_cast<qsizetype>(std::char_traits<char>::length("python")));
}

// Shown in a plain-text label with word wrap, so the line breaks stay breaks and nothing is read
// as markup.
const char* const kCacheHelpText =
    "Set to 0 to disable all caching and conduct a new web search every time (not recommended beause "
    "search engines may throttle your connection and blacklist you).\r\n\r\n"
    "Recommended values: 1440 (1 day), or 10080 (1 week)";

// %1: the linked Python library ("libpython3.11"). No Python comes with the program
// on Linux: the system's serves unless a Python is placed in Tools/Python3.
const char* const kPythonHelpHtml =
    "Morvanta uses the free <b>Python</b> programming language as the engine that powers its default scripts.<br/> "
    "<br/> "
    "By default, it will use a minimal Python 3 distribution installed in the MVQ Tools/Python3 subdirectory when "
    "there is one (which does not affect the rest of your system), and otherwise the Python 3 of your system, "
    "which comes with the distribution's python3 and %1 packages.<br/> "
    "<br/> "
    "However, if you have a standalone Python 3 installation on your computer that you would prefer to use, "
    "you may also configure the program to work with that distribution instead, by changing the settings above.<br/> "
    "<br/> "
    "Tip: If you are having trouble debugging errors in python scripts, you might try switching the Python Interpreter "
    "mode above.<br/>";

// Shown in an information box when detection returns an empty path; the path box then keeps what
// it held.
const char* const kNothingDetectedMessage =
    "Sorry, the path to an installed Python 3 distribution could not be determined.\r\n\r\n"
    " Perhaps Python 3 is not installed.";

// The tree's starting width in pixels and the floor of TreeWidth; a wider need measured from the
// node texts wins.
constexpr int kTreeWidth = 162;
// Margin on each side of the dialog's layout; the minimum width counts it twice.
constexpr int kFormMargin = 4;

// Named gives the widget its object name and returns it, so creation, naming and set-up fit in one
// expression.
QCheckBox* NewCheckBox(const char* name, const char* caption, bool checked, QWidget* parent)
{
    auto* box = Named(new QCheckBox(QString::fromUtf8(caption), parent), name);
    box->setChecked(checked);
    return box;
}

// Items go in before the index is set, so the index refers to them; e.g. the Python mode box
// starts at 1, its second item.
QComboBox* NewComboBox(const char* name, const QStringList& items, int itemIndex, QWidget* parent)
{
    auto* box = Named(new QComboBox(parent), name);
    box->addItems(items);
    box->setCurrentIndex(itemIndex);
    return box;
}

// Plain text, so a caption holding < or & shows as written.
QLabel* NewLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = Named(new QLabel(text, parent), name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    // Enter in the cache-age or path box must not press a button of the dialog.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Handlers are connected only after BuildControls has made every control they name, and the
// minimum starts at the default size until a show raises it.
TOptionsForm::TOptionsForm(QWidget* parent)
    : QDialog(parent, DialogWindowFlags())
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    BuildControls();
    ConnectHandlers();
    setMinimumSize(kDefaultSize);
    resize(kDefaultSize);
}

// The size is settled before the dialog shows: the place it opens at is worked out
// from it, and a dialog that grew as it showed would open off its place.
void TOptionsForm::setVisible(bool visible)
{
    // Only a hidden-to-visible change measures; hiding, or showing an already visible dialog,
    // leaves the minimum as it is.
    if (visible && !isVisible())
        KeepRoomForTreeAndPages();
    QDialog::setVisible(visible);
}

void TOptionsForm::showEvent(QShowEvent* event)
{
    // Measured again at show time, when the layouts have run, so a need larger than the pre-show
    // hints is still met.
    KeepRoomForTreeAndPages();
    QDialog::showEvent(event);
    // The splitter divides only a width it has been given, which the first show gives.
    if (!m_splitterPlaced) {
        m_splitterPlaced = true;
        // The tree gets TreeWidth pixels and the pages the rest; e.g. a 700-pixel splitter and a
        // 162-pixel tree leave 538 for the pages.
        SplitterOptionTree->setSizes({TreeWidth(), SplitterOptionTree->width() - TreeWidth()});
    }
}

// Whatever size the settings bring back (Cancel brings back the size from before the
// opening). The pages' needs depend on the font, so they are measured when asked.
void TOptionsForm::KeepRoomForTreeAndPages()
{
    // QTreeView keeps sizeHintForColumn protected while QAbstractItemView has it public; the cast
    // reaches the same virtual function.
    const int namesWidth = static_cast<const QAbstractItemView*>(OptionTreeTreeView)->sizeHintForColumn(0);
    // The frame lies on both sides of the names, hence twice its width.
    OptionTreeTreeView->setMinimumWidth(namesWidth + 2 * OptionTreeTreeView->frameWidth());
    // Before the first show the pages' container still holds what its layout worked
    // out before the pages were filled: the pages are asked themselves too.
    const int pagesWidth = std::max(SplitterOptionTree->widget(1)->minimumSizeHint().width(),
                                    OptionTreePageControl->minimumSizeHint().width());
    // E.g. tree 162, handle 5, pages 520 and margins 2 × 4 give 695; the minimum takes the larger
    // of that and the default width, and the height stays the default's.
    const int wanted = TreeWidth() + SplitterOptionTree->handleWidth() + pagesWidth + 2 * kFormMargin;
    setMinimumSize(std::max(wanted, kDefaultSize.width()), kDefaultSize.height());
}

int TOptionsForm::TreeWidth() const
{
    // Never narrower than kTreeWidth, wider when the names measured above need it.
    return std::max(kTreeWidth, OptionTreeTreeView->minimumWidth());
}

void TOptionsForm::BuildControls()
{
    OptionTreePageControl = Named(new QTabWidget(this), "OptionTreePageControl");
    OptionTreePageControl->setDocumentMode(true);
    BuildOptionTree();

    // The stretch added first pushes the four buttons to the right, in the order Accept, Cancel,
    // Apply, Help.
    ButtonAccept = NewButton("ButtonAccept", "Accept", this);
    ButtonCancel = NewButton("ButtonCancel", "Cancel", this);
    ButtonApply = NewButton("ButtonApply", "Apply", this);
    ButtonHelp = NewButton("ButtonHelp", "&Help", this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    for (QPushButton* button : {ButtonAccept, ButtonCancel, ButtonApply, ButtonHelp})
        buttonRow->addWidget(button);

    // The pages and the button row share one widget, so the splitter treats them as one pane and
    // the buttons move with it.
    auto* rightSide = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(rightSide);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(OptionTreePageControl, 1);
    rightLayout->addLayout(buttonRow);

    // The splitter measures what it is given; the pages join afterwards, so that
    // measuring them waits for the dialog's first show.
    SplitterOptionTree = Named(new QSplitter(Qt::Horizontal, this), "SplitterOptionTree");
    SplitterOptionTree->addWidget(OptionTreeTreeView);
    SplitterOptionTree->addWidget(rightSide);
    // Stretch 0 for the tree and 1 for the pages: when the dialog widens, only the pages grow.
    SplitterOptionTree->setStretchFactor(0, 0);
    SplitterOptionTree->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    layout->addWidget(SplitterOptionTree);

    // Each caption must stay equal to a node text of the tree; the Internal page has no node.
    OptionTreePageControl->addTab(BuildUserInterfacePage(), QStringLiteral("User Interface"));
    OptionTreePageControl->addTab(BuildWebCachePage(), QStringLiteral("Web Searching / Cache"));
    OptionTreePageControl->addTab(BuildScriptingPage(), QStringLiteral("Scripting / Python"));
    OptionTreePageControl->addTab(BuildOperationsLogPage(), QStringLiteral("Operations Log"));
    OptionTreePageControl->addTab(BuildInternalPage(), QStringLiteral("Internal"));
    OptionTreePageControl->setCurrentWidget(TabSheet_UserInterface);

    // Set up last, once the tree holds its nodes and the tab widget its pages.
    QzOptionsTree_Connector = Named(new TQzOptionsTree_Connector(this), "QzOptionsTree_Connector");
    QzOptionsTree_Connector->NodeMissingMode = tnmChildSwitch;
    QzOptionsTree_Connector->Set_ExtTreeView(OptionTreeTreeView);
    QzOptionsTree_Connector->Set_ExtPageControl(OptionTreePageControl);
}

void TOptionsForm::BuildOptionTree()
{
    OptionTreeTreeView = Named(new QTreeWidget(this), "OptionTreeTreeView");
    OptionTreeTreeView->setHeaderHidden(true);
    // The nodes are all top-level, a flat list, so no root decoration is drawn.
    OptionTreeTreeView->setRootIsDecorated(false);
    OptionTreeTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // 100 is only a starting floor; KeepRoomForTreeAndPages replaces it with the width the names
    // need.
    OptionTreeTreeView->setMinimumWidth(100);
    OptionTreeTreeView->resize(kTreeWidth, OptionTreeTreeView->height());
    // The node texts equal the page captions: that is how the connector pairs them.
    for (const char* caption : {"User Interface", "Web Searching / Cache", "Scripting / Python", "Operations Log"})
        new QTreeWidgetItem(OptionTreeTreeView, QStringList{QString::fromUtf8(caption)});
}

QWidget* TOptionsForm::BuildUserInterfacePage()
{
    // Kept in a member as well as returned, so the dialog can select this page when it starts.
    TabSheet_UserInterface = Named(new QWidget(this), "TabSheet_UserInterface");
    QWidget* page = TabSheet_UserInterface;

    GroupBoxMiscelaneous = Named(new QGroupBox(QStringLiteral(" Miscelaneous "), page), "GroupBoxMiscelaneous");
    LabelAfterOutput = NewLabel("LabelAfterOutput", QStringLiteral("After generating output switch to:"), GroupBoxMiscelaneous);
    ComboBox_AfterOutput = NewComboBox("ComboBox_AfterOutput",
        {QStringLiteral("Switch to output preview"), QStringLiteral("Switch to results grid"), QStringLiteral("Don't switch tabs")},
        0, GroupBoxMiscelaneous);
    LabelAfterScriptDoneProgress = NewLabel("LabelAfterScriptDoneProgress",
        QStringLiteral("After scripting finishes, Progress Dialog should:"), GroupBoxMiscelaneous);
    ComboBoxAfterScriptDoneProgress = NewComboBox("ComboBoxAfterScriptDoneProgress",
        {QStringLiteral("Automatically close after a short delay"), QStringLiteral("Wait for user to press OK to close it.")},
        1, GroupBoxMiscelaneous);
    CheckBoxShowTestButton = NewCheckBox("CheckBoxShowTestButton",
        "Show the Test button (to processes only the first 2 input results).", true, GroupBoxMiscelaneous);
    CheckBoxShowMainTabHelpPanels = NewCheckBox("CheckBoxShowMainTabHelpPanels",
        "Show the help information panels above main tabs.", true, GroupBoxMiscelaneous);
    CheckBoxCheckUpdatesStartup = NewCheckBox("CheckBoxCheckUpdatesStartup", "Check for updates at startup", true,
        GroupBoxMiscelaneous);
    // Each group box takes its layout by being passed as its parent; the controls stack in the
    // listed order.
    auto* misc = new QVBoxLayout(GroupBoxMiscelaneous);
    for (QWidget* widget : std::initializer_list<QWidget*>{LabelAfterOutput, ComboBox_AfterOutput,
             LabelAfterScriptDoneProgress, ComboBoxAfterScriptDoneProgress, CheckBoxShowTestButton,
             CheckBoxShowMainTabHelpPanels, CheckBoxCheckUpdatesStartup})
        misc->addWidget(widget);

    GroupBoxResultGridColumns = Named(new QGroupBox(QStringLiteral(" Result Grid Columns "), page), "GroupBoxResultGridColumns");
    CheckBox_ShowColumn_Index = NewCheckBox("CheckBox_ShowColumn_Index", "Index #", true, GroupBoxResultGridColumns);
    CheckBox_ShowColumn_Score = NewCheckBox("CheckBox_ShowColumn_Score", "Score", true, GroupBoxResultGridColumns);
    CheckBox_ShowColumn_Excerpt = NewCheckBox("CheckBox_ShowColumn_Excerpt", "Excerpt", true, GroupBoxResultGridColumns);
    CheckBox_ShowColumn_OtherFields = NewCheckBox("CheckBox_ShowColumn_OtherFields", "Other Fields", false, GroupBoxResultGridColumns);
    auto* resultColumns = new QVBoxLayout(GroupBoxResultGridColumns);
    for (QWidget* widget : std::initializer_list<QWidget*>{CheckBox_ShowColumn_Index, CheckBox_ShowColumn_Score,
             CheckBox_ShowColumn_Excerpt, CheckBox_ShowColumn_OtherFields})
        resultColumns->addWidget(widget);

    GroupBoxParsedInputColumns = Named(new QGroupBox(QStringLiteral(" Parsed Input Columns "), page), "GroupBoxParsedInputColumns");
    CheckBox_ShowColumnParsed_Index = NewCheckBox("CheckBox_ShowColumnParsed_Index", "Index #", false, GroupBoxParsedInputColumns);
    CheckBox_ShowColumnParsed_Other = NewCheckBox("CheckBox_ShowColumnParsed_Other", "Other Fields", false, GroupBoxParsedInputColumns);
    auto* parsedColumns = new QVBoxLayout(GroupBoxParsedInputColumns);
    parsedColumns->addWidget(CheckBox_ShowColumnParsed_Index);
    parsedColumns->addWidget(CheckBox_ShowColumnParsed_Other);

    GroupBoxOutputViews = Named(new QGroupBox(QStringLiteral(" Output Views "), page), "GroupBoxOutputViews");
    CheckBoxWordwrapOutputSource = NewCheckBox("CheckBoxWordwrapOutputSource", "Wordwrap Source", false, GroupBoxOutputViews);
    CheckBoxWordwrapOutputHtml = NewCheckBox("CheckBoxWordwrapOutputHtml", "Wordrwap HTML", true, GroupBoxOutputViews);
    auto* outputViews = new QVBoxLayout(GroupBoxOutputViews);
    outputViews->addWidget(CheckBoxWordwrapOutputSource);
    outputViews->addWidget(CheckBoxWordwrapOutputHtml);

    // The three column groups sit side by side below the first group.
    auto* columnRow = new QHBoxLayout;
    columnRow->addWidget(GroupBoxResultGridColumns);
    columnRow->addWidget(GroupBoxParsedInputColumns);
    columnRow->addWidget(GroupBoxOutputViews);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupBoxMiscelaneous);
    layout->addLayout(columnRow);
    // The stretch keeps the groups at the top when the page is taller than they need.
    layout->addStretch(1);
    return page;
}

QWidget* TOptionsForm::BuildWebCachePage()
{
    TabSheet_WebCache = Named(new QWidget(this), "TabSheet_WebCache");
    QWidget* page = TabSheet_WebCache;

    GroupBoxCacheSettings = Named(new QGroupBox(QStringLiteral(" Cache Settings"), page), "GroupBoxCacheSettings");
    LabelCacheAge = NewLabel("LabelCacheAge", QStringLiteral("Cache Age (minutes)"), GroupBoxCacheSettings);
    // Starts at 10080, one week in minutes; the tooltip tells that 0 turns the cache off.
    acNumberEdit_WebGrab_CacheAge = Named(new QLineEdit(QStringLiteral("10080"), GroupBoxCacheSettings),
        "acNumberEdit_WebGrab_CacheAge");
    // The validator accepts whole numbers from 0 to the largest int and, parented to the edit, is
    // deleted with it.
    acNumberEdit_WebGrab_CacheAge->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), acNumberEdit_WebGrab_CacheAge));
    acNumberEdit_WebGrab_CacheAge->setToolTip(QStringLiteral("Set to 0 to completely disable cache; One day is 1440 minutes"));
    ButtonClearSearchCache = NewButton("ButtonClearSearchCache", "Clear all cache files now", GroupBoxCacheSettings);
    ButtonBrowseCache = NewButton("ButtonBrowseCache", "Browse", GroupBoxCacheSettings);
    LabelCacheHelp = NewLabel("LabelCacheHelp", QString::fromUtf8(kCacheHelpText), GroupBoxCacheSettings);
    LabelCacheHelp->setWordWrap(true);
    auto* ageRow = new QHBoxLayout;
    ageRow->addWidget(acNumberEdit_WebGrab_CacheAge);
    ageRow->addWidget(ButtonClearSearchCache);
    ageRow->addWidget(ButtonBrowseCache);
    ageRow->addStretch(1);
    auto* cache = new QVBoxLayout(GroupBoxCacheSettings);
    cache->addWidget(LabelCacheAge);
    cache->addLayout(ageRow);
    cache->addWidget(LabelCacheHelp);

    GroupBoxWebMiscelaneous = Named(new QGroupBox(QStringLiteral(" Miscelaneous "), page), "GroupBoxWebMiscelaneous");
    CheckBoxDontCompareDuplicateLabels = NewCheckBox("CheckBoxDontCompareDuplicateLabels",
        "Consider results pointing to same url as duplicates even if titles don't match.", true, GroupBoxWebMiscelaneous);
    auto* misc = new QVBoxLayout(GroupBoxWebMiscelaneous);
    misc->addWidget(CheckBoxDontCompareDuplicateLabels);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupBoxCacheSettings);
    layout->addWidget(GroupBoxWebMiscelaneous);
    layout->addStretch(1);
    return page;
}

QWidget* TOptionsForm::BuildScriptingPage()
{
    TabSheet_Scripting = Named(new QWidget(this), "TabSheet_Scripting");
    QWidget* page = TabSheet_Scripting;

    GroupBoxPythonOptions = Named(new QGroupBox(QStringLiteral(" Python Options"), page), "GroupBoxPythonOptions");
    LabelWhichPythonMode = NewLabel("LabelWhichPythonMode", QStringLiteral("What python interpreter mode to use:"),
        GroupBoxPythonOptions);
    ComboBoxWhichPythonMode = NewComboBox("ComboBoxWhichPythonMode",
        {QStringLiteral("DEFAULT: Use python3 via shell (better error reporting?)"),
         QStringLiteral("FASTER: Python 3 via Embedded Interpreter and library"),
         QStringLiteral("EXPERIMENTAL: Try to launch .py files directly")},
        1, GroupBoxPythonOptions);
    // Left empty here; UpdatePythonPathLabel fills it from the chosen mode at the end of this
    // method.
    LabelPythonExePath = NewLabel("LabelPythonExePath", QString(), GroupBoxPythonOptions);
    acEditPythonExePath = TakingWholeTexts(Named(new QLineEdit(GroupBoxPythonOptions), "acEditPythonExePath"));
    SpeedButtonBrowseForPython = Named(new QToolButton(GroupBoxPythonOptions), "SpeedButtonBrowseForPython");
    SpeedButtonBrowseForPython->setText(QStringLiteral("..."));
    ButtonAutoDetectPythonPath = NewButton("ButtonAutoDetectPythonPath", "Click to auto detect Python path",
        GroupBoxPythonOptions);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(acEditPythonExePath, 1);
    pathRow->addWidget(SpeedButtonBrowseForPython);
    auto* python = new QVBoxLayout(GroupBoxPythonOptions);
    python->addWidget(LabelWhichPythonMode);
    python->addWidget(ComboBoxWhichPythonMode);
    python->addWidget(LabelPythonExePath);
    python->addLayout(pathRow);
    // Aligned left, the button keeps its own width instead of spanning the group.
    python->addWidget(ButtonAutoDetectPythonPath, 0, Qt::AlignLeft);

    // %1 becomes "lib" and the folder name, e.g. "libpython3.11" for "python3.11"; rich text
    // because the help holds bold and line-break tags.
    LabelPythonHelp = Named(new QLabel(QString::fromUtf8(kPythonHelpHtml)
                                           .arg(QStringLiteral("lib") + QString::fromStdString(PythonLibFolderName())),
                                       page),
                            "LabelPythonHelp");
    LabelPythonHelp->setTextFormat(Qt::RichText);
    LabelPythonHelp->setWordWrap(true);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupBoxPythonOptions);
    layout->addWidget(LabelPythonHelp);
    layout->addStretch(1);
    // Runs only now, when the mode box, the label and the path controls it sets all exist.
    UpdatePythonPathLabel();
    return page;
}

QWidget* TOptionsForm::BuildOperationsLogPage()
{
    TabSheet_OperationsLog = Named(new QWidget(this), "TabSheet_OperationsLog");
    RichEditLog = Named(new TOperationsLogView(TabSheet_OperationsLog), "RichEditLog");
    // Parented to the log view, the menu is deleted with it.
    PopupMenuOperationsLog = Named(new QMenu(RichEditLog), "PopupMenuOperationsLog");
    ItemOperationsLogClear =
        Named(PopupMenuOperationsLog->addAction(QStringLiteral("&Clear Contents Now")), "ItemOperationsLogClear");
    RichEditLog->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request gives the click in the viewport's coordinates, so the menu is placed through
    // viewport() rather than the view itself.
    connect(RichEditLog, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMenuOperationsLog->popup(RichEditLog->viewport()->mapToGlobal(at)); });
    // The filter catches this page's Show event to bring the newest log lines into view; see
    // eventFilter.
    TabSheet_OperationsLog->installEventFilter(this);

    auto* layout = new QVBoxLayout(TabSheet_OperationsLog);
    layout->addWidget(RichEditLog);
    return TabSheet_OperationsLog;
}

QWidget* TOptionsForm::BuildInternalPage()
{
    TabSheet_Internal = Named(new QWidget(this), "TabSheet_Internal");
    CheckBox_FirstUse = NewCheckBox("CheckBox_FirstUse", "", true, TabSheet_Internal);
    auto* layout = new QVBoxLayout(TabSheet_Internal);
    layout->addWidget(CheckBox_FirstUse);
    layout->addStretch(1);
    return TabSheet_Internal;
}

void TOptionsForm::ConnectHandlers()
{
    // Runs once from the constructor; a second call would connect every handler twice.
    connect(ButtonAccept, &QPushButton::clicked, this, &TOptionsForm::ButtonAcceptClick);
    connect(ButtonApply, &QPushButton::clicked, this, &TOptionsForm::ButtonApplyClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TOptionsForm::ButtonCancelClick);
    connect(ButtonHelp, &QPushButton::clicked, this, &TOptionsForm::ButtonHelpClick);
    // currentIndexChanged fires for code as well as for the user, so a mode set from the settings
    // also updates the path label.
    connect(ComboBoxWhichPythonMode, &QComboBox::currentIndexChanged, this, &TOptionsForm::ComboBoxWhichPythonModeChange);
    connect(SpeedButtonBrowseForPython, &QToolButton::clicked, this, &TOptionsForm::SpeedButtonBrowseForPythonClick);
    connect(ButtonAutoDetectPythonPath, &QPushButton::clicked, this, &TOptionsForm::ButtonAutoDetectPythonPathClick);
    connect(ItemOperationsLogClear, &QAction::triggered, this, &TOptionsForm::ItemOperationsLogClearClick);
    connect(ButtonClearSearchCache, &QPushButton::clicked, this, &TOptionsForm::ButtonClearSearchCacheClick);
    connect(ButtonBrowseCache, &QPushButton::clicked, this, &TOptionsForm::ButtonBrowseCacheClick);
}

void TOptionsForm::SetCacheFolder(const QString& cacheFolder)
{
    // Only stored; the cache group's title shows it at the next RefreshAndShowModal or cache
    // clearing.
    m_cacheFolder = cacheFolder;
}

void TOptionsForm::RefreshAndShowModal()
{
    // The title and the path label are refreshed before each run; exec blocks until Accept, Cancel
    // or a close ends the dialog.
    ShowCacheStatus();
    UpdatePythonPathLabel();
    exec();
}

void TOptionsForm::AcceptOptions()
{
    // The options are applied before the dialog closes and stored after, so what is stored is what
    // was applied.
    emit applyOptionsRequested();
    QDialog::accept();
    emit storeOptionsRequested();
}

void TOptionsForm::CancelOptions()
{
    // Reverting comes first, then the dialog closes as rejected.
    emit revertOptionsRequested();
    QDialog::reject();
}

void TOptionsForm::ClearOperationsLog()
{
    // Nothing happens while no operations log is attached.
    if (m_operationsLog)
        m_operationsLog->ClearContents();
}

void TOptionsForm::UpdatePythonPathLabel()
{
    // E.g. with the linked folder "python3.11", the embedded mode's label names version 3.11 and
    // lib/python3.11; a mode other than the two named gets the unused-path text.
    const int mode = ComboBoxWhichPythonMode->currentIndex();
    QString label;
    if (mode == PythonModeChildProcess)
        label = QStringLiteral("Path to python3; or to directory containing it.");
    else if (mode == PythonModeEmbedded)
        label = QStringLiteral("Path to -->version %1<-- python3 or to directory containing lib/%2.")
                    .arg(LinkedPythonVersionText(), QString::fromStdString(PythonLibFolderName()));
    else
        label = QStringLiteral("Path to python3 not used for this option.");
    LabelPythonExePath->setText(label);
    // Only the mode that starts ".py" files themselves has no use for a Python path.
    const bool pathUsed = mode == PythonModeChildProcess || mode == PythonModeEmbedded;
    acEditPythonExePath->setEnabled(pathUsed);
    ButtonAutoDetectPythonPath->setEnabled(pathUsed);
}

void TOptionsForm::ShowCacheStatus()
{
    // The group's title carries what CacheGroupCaption makes of the cache folder.
    GroupBoxCacheSettings->setTitle(CacheGroupCaption(m_cacheFolder));
}

QString TOptionsForm::CacheAgeText() const
{
    // The leading :: reaches the free CacheAgeText, not this member of the same name.
    return ::CacheAgeText(acNumberEdit_WebGrab_CacheAge->text());
}

void TOptionsForm::ApplyChosenPythonPath(const QString& chosenFile)
{
    // The chosen file is turned relative to the program folder before it fills the box; the browse
    // handler turns it back with MakeAbsolutePath.
    const std::string relative = MakeRelativePath(chosenFile.toStdString(), ProgramFolder());
    acEditPythonExePath->setText(QString::fromStdString(relative));
}

void TOptionsForm::ApplyDetectedPythonPath(const QString& detectedPath)
{
    // An empty result means nothing was found: the user is told and the box keeps its text.
    if (detectedPath.isEmpty()) {
        QMessageBox::information(this, QApplication::applicationName(), QString::fromUtf8(kNothingDetectedMessage));
        return;
    }
    ApplyChosenPythonPath(detectedPath);
}

void TOptionsForm::ButtonAcceptClick()
{
    AcceptOptions();
}

void TOptionsForm::ButtonApplyClick()
{
    emit applyOptionsRequested();
}

void TOptionsForm::ButtonCancelClick()
{
    CancelOptions();
}

void TOptionsForm::ButtonHelpClick()
{
    emit helpRequested();
}

void TOptionsForm::ComboBoxWhichPythonModeChange()
{
    UpdatePythonPathLabel();
}

void TOptionsForm::SpeedButtonBrowseForPythonClick()
{
    // The box may hold a path relative to the program folder; the file dialog needs
    // a real folder to start in.
    const QFileInfo current(acEditPythonExePath->text());
    // E.g. a box holding "Tools/Python3/python3" starts the dialog in that folder resolved against
    // the program folder.
    const QString startFolder = QString::fromStdString(MakeAbsolutePath(current.path().toStdString(), ProgramFolder()));
    QFileDialog dialog(this, QStringLiteral("Browse for python3 executable.."), startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The interpreter here is python3 without an ".exe"; the filter offers its names.
    dialog.setNameFilters({QStringLiteral("Python (python python3 python3.*)"), QStringLiteral("All files (*)")});
    // The current file name, e.g. "python3", is preselected in that folder.
    dialog.selectFile(current.fileName());
    // Cancel, or an accepted dialog with no file, leaves the box as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ApplyChosenPythonPath(dialog.selectedFiles().constFirst());
}

void TOptionsForm::ButtonAutoDetectPythonPathClick()
{
    // DetectPythonExe gets the program's Tools folder, the linked library's prefix and PATH, an
    // unset PATH passed as an empty string.
    const char* searchPath = std::getenv("PATH");
    const std::string found = DetectPythonExe(ProgramFolder("Tools"), LinkedPythonPrefix(), searchPath ? searchPath : "");
    ApplyDetectedPythonPath(QString::fromStdString(found));
}

void TOptionsForm::TabSheet_OperationsLogShow()
{
    // Reached through eventFilter each time the log page shows.
    RichEditLog->ShowNewestLines();
}

void TOptionsForm::ItemOperationsLogClearClick()
{
    ClearOperationsLog();
}

void TOptionsForm::ButtonClearSearchCacheClick()
{
    // The title is refreshed after clearing, since CacheGroupCaption works from the folder's
    // contents.
    ClearCache(m_cacheFolder);
    ShowCacheStatus();
}

void TOptionsForm::ButtonBrowseCacheClick()
{
    BrowseCache(m_cacheFolder);
}

void TOptionsForm::reject()
{
    // Escape and the window's close call reject; routing them through Cancel reverts the options
    // as the button does.
    ButtonCancelClick();
}

bool TOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the log page's Show is acted on; every event still goes on to the base filter.
    if (watched == TabSheet_OperationsLog && event->type() == QEvent::Show)
        TabSheet_OperationsLogShow();
    return QDialog::eventFilter(watched, event);
}
