#pragma once

#include <QDialog>
#include <QSize>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TKVtlog;
class TOperationsLogView;
class TQzOptionsTree_Connector;

// The options dialog. Other windows read most options straight from its controls
// when they need them; the dialog shows them, asks the main window to apply, store
// or revert them, helps to find python3 and shows and clears the search cache.
class TOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsForm(QWidget* parent = nullptr);

    // Navigation: the tree on the left picks the page on the right (tabs hidden).
    QTreeWidget* OptionTreeTreeView = nullptr;
    QSplitter* SplitterOptionTree = nullptr;
    QTabWidget* OptionTreePageControl = nullptr;
    TQzOptionsTree_Connector* QzOptionsTree_Connector = nullptr;

    QWidget* TabSheet_Internal = nullptr;
    QWidget* TabSheet_UserInterface = nullptr;
    QWidget* TabSheet_WebCache = nullptr;
    QWidget* TabSheet_Scripting = nullptr;
    QWidget* TabSheet_OperationsLog = nullptr;

    // "Internal"
    QCheckBox* CheckBox_FirstUse = nullptr;

    // "User Interface"
    QGroupBox* GroupBoxMiscelaneous = nullptr;
    QLabel* LabelAfterOutput = nullptr;
    QComboBox* ComboBox_AfterOutput = nullptr;
    QLabel* LabelAfterScriptDoneProgress = nullptr;
    QComboBox* ComboBoxAfterScriptDoneProgress = nullptr;
    QCheckBox* CheckBoxShowTestButton = nullptr;
    QCheckBox* CheckBoxShowMainTabHelpPanels = nullptr;
    QCheckBox* CheckBoxCheckUpdatesStartup = nullptr;
    QGroupBox* GroupBoxResultGridColumns = nullptr;
    QCheckBox* CheckBox_ShowColumn_Index = nullptr;
    QCheckBox* CheckBox_ShowColumn_Score = nullptr;
    QCheckBox* CheckBox_ShowColumn_Excerpt = nullptr;
    QCheckBox* CheckBox_ShowColumn_OtherFields = nullptr;
    QGroupBox* GroupBoxParsedInputColumns = nullptr;
    QCheckBox* CheckBox_ShowColumnParsed_Index = nullptr;
    QCheckBox* CheckBox_ShowColumnParsed_Other = nullptr;
    QGroupBox* GroupBoxOutputViews = nullptr;
    QCheckBox* CheckBoxWordwrapOutputSource = nullptr;
    QCheckBox* CheckBoxWordwrapOutputHtml = nullptr;

    // "Web Searching / Cache"
    QGroupBox* GroupBoxCacheSettings = nullptr;
    QLabel* LabelCacheAge = nullptr;
    QLineEdit* acNumberEdit_WebGrab_CacheAge = nullptr;
    QPushButton* ButtonClearSearchCache = nullptr;
    QPushButton* ButtonBrowseCache = nullptr;
    QLabel* LabelCacheHelp = nullptr;
    QGroupBox* GroupBoxWebMiscelaneous = nullptr;
    QCheckBox* CheckBoxDontCompareDuplicateLabels = nullptr;

    // "Scripting / Python"
    QGroupBox* GroupBoxPythonOptions = nullptr;
    QLabel* LabelWhichPythonMode = nullptr;
    QComboBox* ComboBoxWhichPythonMode = nullptr;
    QLabel* LabelPythonExePath = nullptr;
    QLineEdit* acEditPythonExePath = nullptr;
    QToolButton* SpeedButtonBrowseForPython = nullptr;
    QPushButton* ButtonAutoDetectPythonPath = nullptr;
    QLabel* LabelPythonHelp = nullptr;

    // "Operations Log": the operations log echoes every line into RichEditLog.
    TOperationsLogView* RichEditLog = nullptr;
    QMenu* PopupMenuOperationsLog = nullptr;
    QAction* ItemOperationsLogClear = nullptr;

    QPushButton* ButtonAccept = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonApply = nullptr;
    QPushButton* ButtonHelp = nullptr;

    // Wiring done once at start-up by the main window: the cache folder when the
    // folders are set up; the operations log (whose EchoRichEdit is RichEditLog)
    // when it is created, so that "&Clear Contents Now" can empty it.
    void SetCacheFolder(const QString& cacheFolder);
    QString CacheFolder() const { return m_cacheFolder; }
    void SetOperationsLog(TKVtlog* log) { m_operationsLog = log; }

    // Operations.
    void RefreshAndShowModal();
    void AcceptOptions();
    void CancelOptions();
    void ClearOperationsLog();
    void UpdatePythonPathLabel();
    void ShowCacheStatus();
    // The cache-age box's text, or "0" when it is empty.
    QString CacheAgeText() const;
    // The path box takes a python3 the user picked, relative to the program folder
    // when it lies inside it.
    void ApplyChosenPythonPath(const QString& chosenFile);
    // The path box takes a detected python3 the same way; an empty path leaves the
    // box alone and tells the user nothing was found.
    void ApplyDetectedPythonPath(const QString& detectedPath);

    // Handlers.
    void ButtonAcceptClick();
    void ButtonApplyClick();
    void ButtonCancelClick();
    void ButtonHelpClick();
    void ComboBoxWhichPythonModeChange();
    void SpeedButtonBrowseForPythonClick();
    void ButtonAutoDetectPythonPathClick();
    void TabSheet_OperationsLogShow();
    void ItemOperationsLogClearClick();
    void ButtonClearSearchCacheClick();
    void ButtonBrowseCacheClick();

    // The tree never gets narrower than its page names, and the dialog never narrower
    // than a tree of its full width beside the pages. Done before each showing; the
    // settings' place of a dialog never shown is worked out after it too.
    void KeepRoomForTreeAndPages();

signals:
    // ApplyOptions on the main window (Accept and Apply).
    void applyOptionsRequested();
    // StoreOptions on the main window (Accept, after the dialog has closed).
    void storeOptionsRequested();
    // RevertOptions on the main window (Cancel, before the dialog closes), which
    // reloads the settings saved when the dialog opened.
    void revertOptionsRequested();
    // OpenHelpFile on the main window.
    void helpRequested();

public slots:
    // Esc and the window manager's close are Cancel.
    void reject() override;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildUserInterfacePage();
    QWidget* BuildWebCachePage();
    QWidget* BuildScriptingPage();
    QWidget* BuildOperationsLogPage();
    QWidget* BuildInternalPage();
    void BuildOptionTree();
    void ConnectHandlers();

    QString m_cacheFolder;
    TKVtlog* m_operationsLog = nullptr;
    // The tree's full width: its resource width, or what its page names need.
    int TreeWidth() const;
    static constexpr QSize kDefaultSize{640, 480};
    bool m_splitterPlaced = false;
};
