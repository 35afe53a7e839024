#pragma once

// The main window's rules that need no window: which command buttons a page shows,
// the window title, the "Modified" status panel and the status text while the pointer
// is over a link of the preview.

#include <optional>

#include <QString>
#include <QStringList>

// Captions of the main pages the rules test.
namespace MainPages {
inline const QString Introduction = QStringLiteral("Introduction");
inline const QString TextInput = QStringLiteral("1. Text Input");
inline const QString ManipulateInput = QStringLiteral("2. Manipulate Input");
inline const QString ParsedInputLines = QStringLiteral("3. Parsed Input Lines");
inline const QString SearchConfiguration = QStringLiteral("4. Search Configuration");
inline const QString ScoreOverides = QStringLiteral("5. Score Overides");
inline const QString PostProcess = QStringLiteral("6. Post Process");
inline const QString ResultGrid = QStringLiteral("7. Result Grid");
inline const QString OutputConfiguration = QStringLiteral("8. Output Configuration");
inline const QString OutputPreview = QStringLiteral("9. Output Preview");
} // namespace MainPages

// Captions of the output tabs on "9. Output Preview".
namespace OutputTabs {
inline const QString Source = QStringLiteral("Output Source");
inline const QString SourceHtml = QStringLiteral("Output Source (HTML)");
inline const QString WebPreview = QStringLiteral("Output Web Preview");
} // namespace OutputTabs

struct TMainButtonVisibility {
    bool ParseInput = false;       // "Just Parse Input"
    bool Run = false;              // "Run"
    bool Test = false;             // "Test"
    bool GenerateOutput = false;   // "Regenerate Output"
    bool CopyToClipboard = false;  // "Copy to Clipboard"

    bool operator==(const TMainButtonVisibility&) const = default;
};

// The buttons shown for the active page (by caption), the active output tab (by
// caption) and the option "Show the Test button".
TMainButtonVisibility MainButtonVisibility(const QString& activePage, const QString& activeOutputTab,
                                           bool showTestButton);

// "Morvanta", plus " - " and the project file's name cut at its first dot when a
// project file is open.
QString MainWindowTitle(const QString& projectFile);

// What the "Modified" panel shows, and whether the status text is to be emptied
// because the panel just changed to a non-empty text.
struct TModifiedPanelUpdate {
    QString PanelText;
    bool ClearStatusText = false;
};
TModifiedPanelUpdate ModifiedPanelUpdate(const QString& currentPanelText, bool modified);

// What the status panel shows of a status text: one line of at most
// StatusPanelMaxCharacters. A hovered address or a script's message can be megabytes
// long or hold line breaks; laid out whole it would stall the window and grow the
// status bar.
constexpr qsizetype StatusPanelMaxCharacters = 1000;
QString StatusPanelShownText(const QString& text);

// One status text of several that all stay worth reading (the start-up's news and
// what was said before it, such as why the preview is off): in their order, each
// given once, empty ones left out.
QString StatusTextsInOrder(const QStringList& texts);

// The status text while the pointer moves over the preview's links: a link shows its
// address, and leaving it brings back the text from before. The preview also reports
// "no link" when it had none, after every page it loads, which must not blank the
// status a run has just set.
class TLinkHoverStatus
{
public:
    // The text the status panel is to show now that the preview reports the address
    // under the pointer (empty: no link), given the panel's text; nothing when the
    // panel keeps its text.
    std::optional<QString> Hovered(const QString& address, const QString& statusText);

private:
    bool m_overLink = false;
    QString m_shownAddress;
    QString m_textBefore;
};
