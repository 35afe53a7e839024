/*
 * Pure rules for the main window: which command buttons show on a page, the window title, the
 * modified panel's text, and what the status bar shows while the pointer moves over preview links.
 */
#include "MainFormRules.h"

TMainButtonVisibility MainButtonVisibility(const QString& activePage, const QString& activeOutputTab,
                                           bool showTestButton)
{
    using namespace MainPages;
    TMainButtonVisibility shown;
    // Parse Input shows only on the first three input pages; Run shows everywhere except the
    // introduction, and Test only where Run does.
    shown.ParseInput = activePage == TextInput || activePage == ManipulateInput || activePage == ParsedInputLines;
    shown.Run = activePage != Introduction;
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
    // Example: "/data/Client.v2.proj" gives "Morvanta - Client", the name before its first dot; a
    // path without "/" is taken whole, since lastIndexOf gives -1.
    const QString fileName = projectFile.mid(projectFile.lastIndexOf(QLatin1Char('/')) + 1);
    return title + QStringLiteral(" - ") + fileName.section(QLatin1Char('.'), 0, 0);
}

TModifiedPanelUpdate ModifiedPanelUpdate(const QString& currentPanelText, bool modified)
{
    TModifiedPanelUpdate update;
    update.PanelText = modified ? QStringLiteral("Modified") : QString();
    // The status text is cleared only when the panel changes to "Modified", not when it is
    // emptied.
    update.ClearStatusText = update.PanelText != currentPanelText && !update.PanelText.isEmpty();
    return update;
}

// Gives the status text to show now, or nullopt to leave the status as it is.
std::optional<QString> TLinkHoverStatus::Hovered(const QString& address, const QString& statusText)
{
    if (!address.isEmpty()) {
        // The text from before is remembered only on entering a link, so moving from link to link
        // keeps the first one.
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
    // Leaving a link brings back the text from before it.
    return m_textBefore;
}
