// The update check that the program makes by itself when the external updater is
// not installed, and the texts of its notice.

#include "Kvutils_qzu.h"

#include "Kvutils_qzuwebcheck.h"

namespace {

// Sits between the status line and the advice in the notice's message, so the two read as separate
// paragraphs.
const char* const ParagraphBreak = "\r\n\r\n";

struct TCheckFlags {
    bool webCheck = true;
    bool offerUpdaterPage = true;
    bool silentErrors = false;
    bool quietWhenUpToDate = false;
};

// A flag is found as a substring anywhere in the flag string, so its position and the words around
// it do not matter.
bool HasFlag(const std::string& flags, const char* flag)
{
    return flags.find(flag) != std::string::npos;
}

TCheckFlags ReadCheckFlags(const std::string& flags)
{
    TCheckFlags read;
    read.webCheck = !HasFlag(flags, "-nohelperweb");
    read.offerUpdaterPage = !HasFlag(flags, "-dontofferqzupdaterpage");
    read.silentErrors = HasFlag(flags, "-silenterror");
    // Either flag keeps the up-to-date result quiet; a newer version or an error is still reported
    // unless other flags hide it.
    read.quietWhenUpToDate = HasFlag(flags, "-shownew") || HasFlag(flags, "-nothingexit");
    return read;
}

// An empty title or "." means no title: the up-to-date result then shows nothing, and web results
// get DefaultTitle instead.
bool IsNoTitle(const std::string& title)
{
    return title.empty() || title == ".";
}

std::string DefaultTitle(const std::string& name)
{
    return name.empty() ? std::string("Update Check") : "Update Check for: " + name;
}

std::string UpToDateMessage(const std::string& name, const std::string& version)
{
    return (name.empty() ? std::string("The program") : name) + " is up to date (v" + version +
           ").\r\n\r\n Update check complete.";
}

std::string DefaultWhatsNew(const std::string& name)
{
    return "Please visit the " + name +
           " program web page for more information and to learn about the latest features.";
}

} // namespace

// A carriage return goes before every line feed, so "a\nb" becomes "a\r\nb"; text already in CRLF
// gains a second return, "\r\r\n".
std::string ConvertLfToCrLf(std::string text)
{
    std::string converted;
    converted.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

void RunBuiltInUpdateCheck(std::string name, TUpdateCheckHost& host, std::string scanFolder, std::string title,
                           std::string flags)
{
    std::string webPage;
    std::string installed;
    std::string versionFileAddress;
    ReadLocalUpdateInfo(scanFolder, webPage, installed, versionFileAddress);
    const TCheckFlags checkFlags = ReadCheckFlags(flags);

    int result = 0;
    std::string status;
    std::string newerEntries;
    // Without a version file address, or with web checking off, no request is made and result
    // stays 0, so the notice never says an update is available.
    if (checkFlags.webCheck && !versionFileAddress.empty()) {
        std::string newest;
        std::string whatsNew;
        result = CheckRemoteVersion(host.Downloader(), name, versionFileAddress, installed, webPage, status, newest,
                                    whatsNew, newerEntries);
        if (result == 0) {
            if (checkFlags.quietWhenUpToDate || IsNoTitle(title))
                return;
            host.ShowMessage(title, UpToDateMessage(name, installed));
            return;
        }
        // silentErrors hides failures and the installed-is-newer result 2; a newer web version
        // (result 1) is shown regardless of it.
        if ((result == -1 || result == 2) && checkFlags.silentErrors)
            return;
        if (IsNoTitle(title))
            title = DefaultTitle(name);
    } else {
        // A program that knows no version file cannot be checked at all; a caller
        // that wants errors kept quiet (the start-up) gets no notice every time.
        if (checkFlags.webCheck && checkFlags.silentErrors)
            return;
        // In this branch only an empty title ends quietly; "." is kept and shown as the title
        // itself.
        if (title.empty())
            return;
    }

    std::string message = status.empty() ? std::string() : status + ParagraphBreak;
    std::string updaterWebPage;
    // With no web page known, the updater's page is offered even when the flags ask not to, so the
    // notice carries at least one link.
    if (checkFlags.offerUpdaterPage || webPage.empty()) {
        message += "You may want to install the full QzUpdater application to support more powerful update "
                   "checking (see link below).";
        updaterWebPage = QzUpdaterWebPage;
    } else if (result == 1) {
        message += "You can now visit the web page and download the latest update.";
    } else {
        message += "You can visit the web page and check for updates manually.";
    }
    // The newer entries in CRLF form; without any, a generic pointer to the program's web page.
    const std::string whatsNewText = newerEntries.empty() ? DefaultWhatsNew(name) : ConvertLfToCrLf(newerEntries);
    host.ShowUpdateNotice(webPage, updaterWebPage, title, message, whatsNewText);
}
