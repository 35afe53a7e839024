// The main window's settings and companion files: saving and loading them, and the
// options dialog's store and revert, which are a save and a load.

#include "Main_clientsave.h"
#include "RecentFiles.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "DialogStacking.h"
#include "KvWholeNumbers.h"
#include "MainFormUnit.h"
#include "MessageBoxes.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "SafeFiles.h"
#include "SavedProperties.h"
#include "ScriptKinds.h"

namespace {

QString NotWrittenOverReason()
{
    return QStringLiteral("it could not be read, so it is not written over");
}

} // namespace

TFileWrite TMainForm::WriteCompanionFiles(const QString& base)
{
    const TFileWrite overrides = SavePaneText(AdvMemo_ScoreOverides, base + QLatin1String(ScoreOverridesFileSuffix));
    const TFileWrite inputs = SavePaneText(AdvMemoInput, base + QLatin1String(InputsFileSuffix));
    return BothWritten(overrides, inputs);
}

bool TMainForm::ReadCompanionFiles(const QString& base)
{
    return ShowCompanionReads(base, ReadCompanions(base));
}

bool TMainForm::ShowCompanionReads(const QString& base, const TCompanionReads& reads)
{
    // Each file on its own: one that cannot be read does not keep the other out.
    const bool overrides =
        LoadPaneText(AdvMemo_ScoreOverides, base + QLatin1String(ScoreOverridesFileSuffix), reads.overrides);
    const bool inputs = LoadPaneText(AdvMemoInput, base + QLatin1String(InputsFileSuffix), reads.inputs);
    return overrides && inputs;
}

TFileWrite TMainForm::SavePaneText(TAdvMemo* pane, const QString& path)
{
    if (pane == nullptr)
        return {false, FileFailure(path, QStringLiteral("no pane holds its text"))};
    if (m_unreadFiles.contains(path))
        return {false, FileFailure(path, NotWrittenOverReason())};
    TFileWrite written = WriteFileSafely(path, pane->LinesText().toUtf8());
    if (!written)
        written.reason = FileFailure(path, written.reason);
    return written;
}

bool TMainForm::LoadPaneText(TAdvMemo* pane, const QString& path, const TFileRead& read)
{
    if (pane == nullptr)
        return false;
    if (read.Unreadable()) {
        // The work in that file is not in the pane: a save must not replace it.
        m_unreadFiles.insert(path);
        return false;
    }
    m_unreadFiles.remove(path);
    // The same text again (Cancel's reload) is no edit: the pane keeps its undo steps.
    if (const QString text = PaneTextFromFileBytes(read.bytes); read.exists && text != pane->SourceText())
        pane->setPlainText(text);
    return true;
}

// ---- The settings file ----

void TMainForm::SetIniFileName()
{
    IniFileName = SettingsFileName(ConfigFolder + ProductName + QStringLiteral(".ini"),
                                   QCoreApplication::applicationFilePath());
}

QString TMainForm::SettingsCompanionBase() const
{
    return ConfigFolder + ProductName;
}

bool TMainForm::SaveSettings()
{
    // Before the settings were loaded the controls hold only their defaults; writing
    // them would replace what the user has.
    if (!m_settingsLoaded || IniFileName.isEmpty())
        return true;
    CollectSaver(MainFormSaver, this);
    CollectSaver(ProgressFormSaver, ProgressForm);
    CollectSaver(OptionsFormSaver, OptionsForm);
    const TFileWrite iniWritten = WriteSettingsFile();
    // The user's texts are worth keeping even when the settings file could not be.
    const TFileWrite written = BothWritten(iniWritten, WriteCompanionFiles(SettingsCompanionBase()));
    m_lastSaveWritten = written.written;
    if (!m_lastSaveWritten)
        ShowSettingsMessage(QStringLiteral("ERROR: settings could not be saved. ") + written.reason);
    return true;
}

bool TMainForm::LoadSettings()
{
    const bool atStart = !m_settingsLoaded;
    if (atStart)
        RemoveSettingsLeftovers();
    QStringList failures{ReadSettingsFile()};
    failures << ApplySavers();
    const TCompanionReads companions = ReadCompanions(SettingsCompanionBase());
    ShowCompanionReads(SettingsCompanionBase(), companions);
    failures << CompanionReadFailure(SettingsCompanionBase(), companions);
    if (atStart)
        SettleFirstUse(companions);
    FinishLoadingSettings(FailureList(failures));
    return true;
}

void TMainForm::RemoveSettingsLeftovers()
{
    // Side files of saves that a crash or a kill cut off; the files themselves are
    // whole, old or new.
    const QString base = SettingsCompanionBase();
    for (const QString& path : {IniFileName, base + QLatin1String(ScoreOverridesFileSuffix),
                                base + QLatin1String(InputsFileSuffix)})
        RemoveLeftoverSideFile(path);
    // A backup's name is new at every save, so its side file would never be reused.
    if (!BackupFolder.isEmpty())
        RemoveLeftoverSideFiles(BackupFolder);
}

bool TMainForm::SettingsAskForFirstUse() const
{
    const std::optional<std::string> written =
        SettingsStore.Written(OptionsFormSaver.section, FirstUseOptionKey);
    return written && DecodeIniValue(*written).AsTruth() == true;
}

void TMainForm::SettleFirstUse(const TCompanionReads& companions)
{
    // First use is a start without a settings file, or with one that asks for it. A
    // file that is cut short, damaged or unreadable does not hold the option: its
    // checked default must neither start a new project over the work read from the
    // companion files nor be saved as if the file had asked for one.
    if (OptionsForm != nullptr && m_settingsFileFound && !SettingsAskForFirstUse())
        OptionsForm->CheckBox_FirstUse->setChecked(false);
    m_startInputFromFile = companions.inputs.readable;
    m_startOverridesFromFile = companions.overrides.readable;
}

void TMainForm::FinishLoadingSettings(const QString& failure)
{
    m_settingsLoaded = true;
    if (!failure.isEmpty()) {
        const QString message = QStringLiteral("ERROR: settings could not be loaded. ") + failure;
        // The box is gone once answered; the log keeps what was lost, and why.
        if (!SessionEndingFlag)
            LogMessage(message);
        ShowSettingsMessage(message);
    }
    ApplyOptions();
    // Only now: applying the options shows and hides columns, which moves the widths
    // of the columns that fill the rest.
    if (ResultLabelWidth > 0)
        SetGridColumnWidth(NextGrid_Results, ResultLabelColumn, ResultLabelWidth);
    if (ParsedLabelWidth > 0)
        SetGridColumnWidth(NextGrid_ParsedInput, ParsedLabelColumn, ParsedLabelWidth);
}

void TMainForm::StoreOptions()
{
    SaveSettings();
}

void TMainForm::RevertOptions()
{
    // The dialog's opening saved the settings. When that save failed the files do not
    // hold the opening state, but the store does, and the panes could not change
    // while the dialog was open.
    if (!m_lastSaveWritten) {
        FinishLoadingSettings(FailureList(ApplySavers()));
        return;
    }
    LoadSettings();
}

void TMainForm::HandleFirstUse()
{
    if (OptionsForm != nullptr)
        OptionsForm->CheckBox_FirstUse->setChecked(false);
    // When only the settings file was lost, the user's texts still came from their
    // companion files: the template brings its lists, not its sample items in their
    // place.
    // The exact text: toPlainText would turn each no-break space into a blank, and an
    // override rule would then no longer match what it did.
    const QString input = AdvMemoInput->SourceText();
    const QString overrides = AdvMemo_ScoreOverides->SourceText();
    // What the user typed while the start-up went on is the user's work too.
    const bool typedDuringStartUp = m_inputBeforeFirstUse && *m_inputBeforeFirstUse != input;
    m_inputBeforeFirstUse.reset();
    const bool templateLoaded = NewProject();
    if ((m_startInputFromFile || typedDuringStartUp) && AdvMemoInput->SourceText() != input)
        AdvMemoInput->setPlainText(input);
    if (m_startOverridesFromFile && AdvMemo_ScoreOverides->SourceText() != overrides)
        SetScoreOverrideText(overrides);
    // Without the template the start-up ends on the page the settings gave.
    if (QWidget* page = std::exchange(m_pageBeforeFirstUse, nullptr); page != nullptr && !templateLoaded)
        ShowMainPage(page, false);
}

QString TMainForm::ReadSettingsFile()
{
    SettingsStore.Clear();
    const TFileRead read = ReadWholeFile(IniFileName);
    m_settingsFileFound = read.exists;
    if (read.Unreadable()) {
        m_unreadFiles.insert(IniFileName);
        return FileFailure(IniFileName, read.reason);
    }
    m_unreadFiles.remove(IniFileName);
    SettingsStore.ReadText(std::string_view(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size())));
    return QString();
}

TFileWrite TMainForm::WriteSettingsFile()
{
    if (m_unreadFiles.contains(IniFileName))
        return {false, FileFailure(IniFileName, NotWrittenOverReason())};
    TFileWrite written = WriteFileSafely(IniFileName, QByteArray::fromStdString(SettingsStore.Text()));
    if (!written)
        written.reason = FileFailure(IniFileName, written.reason);
    return written;
}

QStringList TMainForm::ApplySavers()
{
    // Every saver and every entry on its own: one bad value costs only itself.
    return ApplySaver(MainFormSaver, this) + ApplySaver(ProgressFormSaver, ProgressForm) +
           ApplySaver(OptionsFormSaver, OptionsForm);
}

void TMainForm::CollectSaver(const TPropSaver& saver, QWidget* form)
{
    if (form == nullptr)
        return;
    for (const TSavedProperty& entry : saver.entries) {
        if (const std::optional<TIniValue> value = SavedValue(saver, form, entry))
            SettingsStore.SetWritten(saver.section, entry.key, EncodeIniValue(*value));
    }
    SettingsStore.SetWritten(saver.section, FormPlacementKey,
                             EncodeIniText(FormPlacementText(PlacementToSave(saver, form))));
}

TFormPlacement TMainForm::PlacementToSave(const TPropSaver& saver, const QWidget* form) const
{
    const bool minimised = form == this ? isMinimized() : form->isMinimized();
    // A window without a place of its own (never shown, nor placed by the settings)
    // opens at the place OpeningPlace gives, the options dialog centred on this
    // window: that place is written, never Qt's 0,0, which would move it into the
    // screen's corner at the next load (the options' Cancel too). A dialog that keeps
    // only its size has no place to keep.
    if (saver.placement != TPlacementKind::SizeOnly && !HasPlace(form)) {
        // Its size as it will open.
        if (form == OptionsForm)
            OptionsForm->KeepRoomForTreeAndPages();
        const QRect place = OpeningPlace(form);
        return MakeFormPlacement(TShowState::Normal, place.left(), place.top(), place.width(), place.height());
    }
    return FormPlacementOf(form, minimised);
}

QStringList TMainForm::ApplySaver(const TPropSaver& saver, QWidget* form)
{
    QStringList failures;
    if (form == nullptr)
        return failures;
    for (const TSavedProperty& entry : saver.entries) {
        const std::optional<std::string> written = SettingsStore.Written(saver.section, entry.key);
        if (written && !ApplySavedValue(saver, form, entry, DecodeIniValue(*written)))
            failures << UnusableValueFailure(saver.section, entry.key);
    }
    if (const std::optional<std::string> written = SettingsStore.Written(saver.section, FormPlacementKey)) {
        const std::optional<TFormPlacement> placement = ParseFormPlacement(DecodeIniValue(*written).AsText());
        if (placement)
            ApplyFormPlacement(form, *placement, saver.placement);
        else
            failures << UnusableValueFailure(saver.section, FormPlacementKey);
    }
    return failures;
}

QString TMainForm::UnusableValueFailure(const char* section, const char* key) const
{
    // The value itself is outside text of any length: the key says where it stands.
    return FileFailure(IniFileName, QStringLiteral("the value of %1 in [%2] cannot be used")
                                        .arg(QLatin1String(key), QLatin1String(section)));
}

std::optional<TIniValue> TMainForm::SavedValue(const TPropSaver& saver, const QWidget* form,
                                               const TSavedProperty& entry) const
{
    switch (entry.kind) {
    case TSavedKind::Lines: {
        std::string lines;
        for (const QString& file : RecentProjectFiles())
            lines += file.toStdString() + "\r\n";
        return IniText(lines);
    }
    case TSavedKind::ColumnWidth: {
        const std::optional<TSavedColumn> column = SavedGridColumn(entry.key);
        if (!column)
            return std::nullopt;
        return IniNumber(GridColumnWidth(SavedGridWidget(column->grid), column->column));
    }
    case TSavedKind::User: {
        TIniValue value;
        if (!rsPropSaverGetUserProperty(QString::fromLatin1(saver.section), QString::fromLatin1(entry.key), value))
            return std::nullopt;
        return value;
    }
    default:
        return ReadSavedProperty(form, entry);
    }
}

bool TMainForm::ApplySavedValue(const TPropSaver& saver, QWidget* form, const TSavedProperty& entry,
                                const TIniValue& value)
{
    switch (entry.kind) {
    case TSavedKind::Lines: {
        QStringList files;
        for (const QString& line : QString::fromStdString(value.AsText()).split(QLatin1Char('\n'))) {
            const QString file = line.trimmed();
            if (!file.isEmpty())
                files << file;
        }
        SetRecentProjectFiles(files);
        return true;
    }
    case TSavedKind::ColumnWidth: {
        const std::optional<TSavedColumn> column = SavedGridColumn(entry.key);
        const std::optional<int64_t> width = value.AsInteger();
        if (!column || !width || *width < 0)
            return false;
        SetGridColumnWidth(SavedGridWidget(column->grid), column->column, SaturatedTo<int>(*width));
        return true;
    }
    case TSavedKind::User:
        return rsPropSaverSetUserProperty(QString::fromLatin1(saver.section), QString::fromLatin1(entry.key), value);
    default:
        return ApplySavedProperty(form, entry, value);
    }
}

// ---- User properties: values the main window supplies and receives itself ----

bool TMainForm::rsPropSaverGetUserProperty(const QString&, const QString& name, TIniValue& value) const
{
    if (name == QLatin1String("KludgeFixResultLabelWidth")) {
        value = IniNumber(GridColumnWidth(NextGrid_Results, ResultLabelColumn));
        return true;
    }
    if (name == QLatin1String("KludgeFixParsedLabelWidth")) {
        value = IniNumber(GridColumnWidth(NextGrid_ParsedInput, ParsedLabelColumn));
        return true;
    }
    if (const int kind = ScriptKindOfPropertyName(name.toStdString()); kind >= 0) {
        value = IniText(ScriptGridToText(kind).toStdString());
        return true;
    }
    return false;
}

bool TMainForm::rsPropSaverSetUserProperty(const QString&, const QString& name, const TIniValue& value)
{
    const bool resultWidth = name == QLatin1String("KludgeFixResultLabelWidth");
    if (resultWidth || name == QLatin1String("KludgeFixParsedLabelWidth")) {
        const std::optional<int64_t> width = value.AsInteger();
        if (!width)
            return false;
        (resultWidth ? ResultLabelWidth : ParsedLabelWidth) = SaturatedTo<int>(*width);
        return true;
    }
    if (const int kind = ScriptKindOfPropertyName(name.toStdString()); kind >= 0) {
        ScriptGridFromText(kind, QString::fromStdString(value.AsText()));
        return true;
    }
    return true;
}

// ---- Recent project files ----

QStringList TMainForm::RecentProjectFiles() const
{
    return m_recentProjectFiles;
}

void TMainForm::SetRecentProjectFiles(const QStringList& files)
{
    m_recentProjectFiles = files.mid(0, RecentFilesMax);
    RebuildRecentFilesMenu();
}

// ---- Grid columns: a hidden column reports no width, so the width it had when it
// was shown is kept for it ----

QTreeWidget* TMainForm::SavedGridWidget(TSavedGrid grid) const
{
    return grid == TSavedGrid::Results ? NextGrid_Results : NextGrid_ParsedInput;
}

int TMainForm::GridColumnWidth(const QTreeWidget* grid, int column) const
{
    if (grid == nullptr)
        return 0;
    if (grid->isColumnHidden(column))
        return m_hiddenColumnWidths.value({grid, column}, 0);
    return grid->columnWidth(column);
}

void TMainForm::SetGridColumnWidth(QTreeWidget* grid, int column, int width)
{
    if (grid == nullptr)
        return;
    // The grid refuses a width beyond its largest column and keeps the old one: a
    // stored width that large means as wide as a column can be.
    width = std::min(width, grid->header()->maximumSectionSize());
    if (grid->isColumnHidden(column))
        m_hiddenColumnWidths.insert({grid, column}, width);
    grid->setColumnWidth(column, width);
}

void TMainForm::SetGridColumnShown(QTreeWidget* grid, int column, bool shown)
{
    if (grid == nullptr || column >= grid->columnCount() || grid->isColumnHidden(column) == !shown)
        return;
    if (!shown)
        m_hiddenColumnWidths.insert({grid, column}, grid->columnWidth(column));
    grid->setColumnHidden(column, !shown);
    if (shown)
        m_hiddenColumnWidths.remove({grid, column});
}

void TMainForm::ShowSettingsMessage(const QString& text)
{
    // At the session's end nobody answers a box, which would hold up the end: the
    // failure goes to the operations log.
    if (SessionEndingFlag) {
        LogMessage(text);
        return;
    }
    if (SettingsMessageSink) {
        SettingsMessageSink(text);
        return;
    }
    // The text names files and folders, which are never read as markup.
    ShowPlainMessage(this, ProductName, text);
}
