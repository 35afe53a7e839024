/*
 * Pure rules of the main window: which buttons show for the active page and output tab, the window
 * title, the status panel texts and the status text while the pointer is over a link.
 */
#include "MainFormRules.h"

#include <algorithm>

TMainButtonVisibility MainButtonVisibility(const QString& activePage, const QString& activeOutputTab,
                                           bool showTestButton)
{
    using namespace MainPages;
    TMainButtonVisibility shown;
    shown.ParseInput = activePage == TextInput || activePage == ManipulateInput || activePage == ParsedInputLines;
    shown.Run = activePage != Introduction;
    // The Test button appears only where Run does.
    shown.Test = shown.Run && showTestButton;
    shown.GenerateOutput = activePage == OutputPreview || activePage == OutputConfiguration
                           || activePage == ResultGrid || activePage == ScoreOverides;
    shown.CopyToClipboard = activePage == OutputPreview
                            && (activeOutputTab == OutputTabs::SourceHtml || activeOutputTab == OutputTabs::Source);
    return shown;
}

QString MainWindowTitle(const QString& projectFile)
{
    QString title = QStringLiteral("Morvanta");
    if (projectFile.isEmpty())
        return title;
    const QString fileName = projectFile.mid(projectFile.lastIndexOf(QLatin1Char('/')) + 1);
    // "/a/My.Proj.mvp" gives "My.Proj.mvp", cut at its first dot, so the title is "Morvanta - My".
    // Without a '/', lastIndexOf gives -1 and the whole text is the file name.
    return title + QStringLiteral(" - ") + fileName.section(QLatin1Char('.'), 0, 0);
}

TModifiedPanelUpdate ModifiedPanelUpdate(const QString& currentPanelText, bool modified)
{
    TModifiedPanelUpdate update;
    update.PanelText = modified ? QStringLiteral("Modified") : QString();
    // The status text is cleared only when the panel turns to "Modified", not when it empties or
    // stays the same.
    update.ClearStatusText = update.PanelText != currentPanelText && !update.PanelText.isEmpty();
    return update;
}

QString StatusPanelShownText(const QString& text)
{
    qsizetype end = std::min(text.size(), StatusPanelMaxCharacters);
    // Never half of a character that needs two UTF-16 units.
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    QString shown = text.left(end);
    for (QChar& c : shown) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    // An ellipsis marks a text cut at StatusPanelMaxCharacters, or one unit earlier when the cut
    // would split a pair.
    if (end < text.size())
        shown += QChar(0x2026);
    return shown;
}

QString StatusTextsInOrder(const QStringList& texts)
{
    QStringList given;
    for (const QString& text : texts) {
        // Empty and repeated texts are dropped; each text keeps its first place.
        if (!text.isEmpty() && !given.contains(text))
            given << text;
    }
    return given.join(QStringLiteral(" | "));
}

std::optional<QString> TLinkHoverStatus::Hovered(const QString& address, const QString& statusText)
{
    if (!address.isEmpty()) {
        // The status from before is saved only on entering a link, so moving from link to link
        // keeps the text from before the first one.
        if (!m_overLink)
            m_textBefore = statusText;
        m_overLink = true;
        m_shownAddress = address;
        return address;
    }
    if (!m_overLink)
        return std::nullopt;
    m_overLink = false;
    // A text set while the pointer was on the link is newer than the one from before.
    if (statusText != m_shownAddress)
        return std::nullopt;
    return m_textBefore;
}
