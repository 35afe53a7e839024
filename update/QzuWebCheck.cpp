// The remote version file, its redirects, the version comparison and the what's-new
// entries.

#include "Kvutils_qzuwebcheck.h"

#include <algorithm>

#include "Kvutils_mini.h"
#include "Kvutils_winvsbcb.h"
#include "QzuTaggedLines.h"

namespace {

// Added to failure messages once an override moved away from the first address, so the user sees
// both addresses.
std::string RedirectNote(const std::string& current, const std::string& first)
{
    return current != first ? " (originally " + first + " before redirect)" : std::string();
}

// One body, refused before any request when the address is no web address.
// overCapFails: a body over the cap is a failure, else it is cut.
bool DownloadOneBody(TQzuDownloader& downloader, const std::string& address, int maxBytes, bool overCapFails,
                     std::string& body)
{
    // Cleared first, so a refused or failed download leaves no old body in the caller's contents.
    body.clear();
    if (!IsWebAddress(address))
        return false;
    TQzuDownloadLimits limits;
    limits.maxBytes = maxBytes;
    TQzuDownload download = downloader.Download(address, limits);
    if (!download.ok || (download.exceededCap && overCapFails))
        return false;
    body = std::move(download.body);
    // Cut here as well, so a downloader that returns more than the cap it was given still yields
    // at most maxBytes.
    if (body.size() > static_cast<std::string::size_type>(maxBytes))
        body.resize(static_cast<std::string::size_type>(maxBytes));
    return true;
}

// The download road of version files and texts alike: the redirects that each file
// names are followed, and only to web addresses that do not step down from https.
int DownloadFollowingOverrides(TQzuDownloader& downloader, const std::string& name, const std::string& address,
                               std::string& currentAddress, std::string& message, std::string& contents,
                               int maxBytes, bool overCapFails)
{
    // currentAddress always names the last address tried, so each failure message points at the
    // file that failed.
    currentAddress = address;
    int redirects = 0;
    for (;;) {
        const bool downloaded = DownloadOneBody(downloader, currentAddress, maxBytes, overCapFails, contents);
        std::string override;
        if (downloaded)
            ReadOverrideVersionFileRemote(contents, override);
        // A file is final when it names no override or names itself; a failed download ends the
        // road with -1 instead.
        if (!downloaded || override.empty() || override == currentAddress) {
            if (downloaded)
                return 1;
            contents.clear();
            message = "Could not download internet version file for " + name + " at " + currentAddress +
                      RedirectNote(currentAddress, address);
            return -1;
        }
        // Judged against the address being left, before currentAddress moves, so a step from https
        // down to http is caught.
        const bool allowed = IsAllowedRedirect(currentAddress, override);
        currentAddress = override;
        // The count is checked before the allowed test: with the cap of 10, ten overrides are
        // followed and the eleventh fails as too many even if it would also be refused; the
        // message then names that eleventh target.
        if (++redirects > QzuMaxVersionFileRedirects) {
            contents.clear();
            message = "Too many redirect Overrides for " + name + " found in " + currentAddress +
                      RedirectNote(currentAddress, address);
            return -1;
        }
        // A refused redirect reports the refused target as the address, not the file that named
        // it.
        if (!allowed) {
            contents.clear();
            message = "Could not download internet version file for " + name + " at " + currentAddress +
                      RedirectNote(currentAddress, address);
            return -1;
        }
    }
}

// A piece visitor that stops at the first piece holding the key's pair; value is
// empty until then.
std::function<bool(const char*)> FirstPairFinder(const std::string& key, std::string& value, bool& found)
{
    // Cleared once when the finder is built; TaggedValueInPiece assigns only on a match, so value
    // stays empty when no piece holds the pair. The lambda keeps references, so key, value and
    // found must outlive the walk.
    value.clear();
    return [&key, &value, &found](const char* piece) {
        found = TaggedValueInPiece(piece, key, value);
        return !found;
    };
}

// The plain "@version" form wins; "@v" is searched only when no plain marker exists anywhere in
// the text.
std::string::size_type FindVersionMarker(const std::string& text, const std::string& version)
{
    const std::string::size_type plain = text.find("@" + version);
    return plain != std::string::npos ? plain : text.find("@v" + version);
}

// A piece of a version is a number of decimal digits, of any length; a version that
// has run out gives an empty piece, which reads as 0.
bool IsVersionNumber(std::string_view piece)
{
    // An empty piece passes, so a version that has run out compares as 0.
    return std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares two pieces of digits as numbers, however long: without their leading
// zeros, the longer is the larger, and of two as long the first differing digit
// decides. Returns <0, 0 or >0.
int CompareVersionNumbers(std::string_view left, std::string_view right)
{
    // An all-zero piece has no non-zero digit, so the min removes all of it and "000" equals "0"
    // and an empty piece. For example "007" against "10": "7" is one digit, "10" two, so 10 is
    // larger.
    left.remove_prefix(std::min(left.find_first_not_of('0'), left.size()));
    right.remove_prefix(std::min(right.find_first_not_of('0'), right.size()));
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

} // namespace

int DownloadVersionFile(TQzuDownloader& downloader, std::string name, std::string address,
                        std::string& currentAddress, std::string& message, std::string& contents)
{
    // Version files over the cap are refused outright rather than cut.
    return DownloadFollowingOverrides(downloader, name, address, currentAddress, message, contents,
                                      QzuMaxVersionFileBytes, true);
}

int DownloadTextFile(TQzuDownloader& downloader, std::string name, std::string address,
                     std::string& currentAddress, std::string& message, std::string& contents, int maxBytes)
{
    // Text bodies over the cap are cut, not refused.
    if (DownloadFollowingOverrides(downloader, name, address, currentAddress, message, contents, maxBytes, false) != 1)
        return -1;
    const std::string::size_type zero = contents.find('\0');
    if (zero != std::string::npos)
        contents.resize(zero);
    return 1;
}

bool ReadTaggedValueInText(const std::string& text, std::string& value, std::string key)
{
    bool found = false;
    // found and value come from the first piece holding the pair; the walk stops there.
    ForEachTagPieceInText(text, FirstPairFinder(key, value, found));
    return found;
}

bool ReadTaggedValue(std::string filePath, std::string& value, std::string key)
{
    bool found = false;
    ForEachTagPiece(filePath, FirstPairFinder(key, value, found));
    return found;
}

bool ReadProgramVersion(const std::string& text, std::string& value)
{
    return ReadTaggedValueInText(text, value, "Program_Version");
}

bool ReadWhatsNewFile(const std::string& text, std::string& value)
{
    return ReadTaggedValueInText(text, value, "WhatsNewFile");
}

bool ReadOverrideVersionFileRemote(const std::string& text, std::string& value)
{
    return ReadTaggedValueInText(text, value, "Override_VersionFileRemote");
}

bool ReadOverrideWebPage(const std::string& text, std::string& value)
{
    return ReadTaggedValueInText(text, value, "Override_WebPage");
}

int CompareVersions(std::string name, std::string installed, std::string newest, std::string& message)
{
    // The remote version is checked first, so with both empty the remote message is the one
    // reported.
    if (newest.empty()) {
        message = "Remote version information for " + name + " not found.";
        return -1;
    }
    if (installed.empty()) {
        message = "Local version information for " + name + " not found.";
        return -1;
    }
    std::string_view restNewest = newest;
    std::string_view restInstalled = installed;
    for (;;) {
        std::string_view pieceNewest;
        std::string_view pieceInstalled;
        TakeFirstField(restNewest, pieceNewest, '.');
        TakeFirstField(restInstalled, pieceInstalled, '.');
        if (pieceNewest.empty() && pieceInstalled.empty())
            return 0;
        // Reached only while all earlier pieces were equal: "1.3" against "1.2b" returns 1 from
        // the second piece, before the "b" would be read.
        if (!IsVersionNumber(pieceNewest) || !IsVersionNumber(pieceInstalled)) {
            message = "Version information for " + name + " in wrong format.";
            return -1;
        }
        const int order = CompareVersionNumbers(pieceNewest, pieceInstalled);
        if (order < 0) {
            message = "You have a newer version of " + name + " (v" + installed + ") than what's on the web (v" +
                      newest + ").";
            return 2;
        }
        if (order > 0) {
            message = "A new version of " + name + " is available (v" + newest + ").";
            return 1;
        }
    }
}

int CheckRemoteVersion(TQzuDownloader& downloader, std::string name, std::string address, std::string installed,
                       std::string& webPage, std::string& message, std::string& newest, std::string& whatsNew,
                       std::string& newerEntries)
{
    std::string currentAddress;
    std::string contents;
    // DownloadVersionFile has already filled message on failure; it is passed up unchanged.
    if (DownloadVersionFile(downloader, name, address, currentAddress, message, contents) != 1)
        return -1;
    // The return values are not needed: an empty newest is the test below, and a missing
    // WhatsNewFile stays empty, which later means whatsnew.txt.
    ReadProgramVersion(contents, newest);
    std::string whatsNewValue;
    ReadWhatsNewFile(contents, whatsNewValue);
    if (newest.empty()) {
        message = "Remote version information for " + name + " not found in " + currentAddress +
                  RedirectNote(currentAddress, address);
        return -1;
    }
    std::string overrideWebPage;
    ReadOverrideWebPage(contents, overrideWebPage);
    // The override replaces the local web page before the comparison, so it stays replaced even
    // when CompareVersions then fails.
    if (!overrideWebPage.empty())
        webPage = overrideWebPage;
    const int result = CompareVersions(name, installed, newest, message);
    // The what's-new fetch runs only for a newer web version; its own message is discarded, so the
    // comparison's result and message stand.
    if (result == 1) {
        std::string whatsNewMessage;
        FetchWhatsNew(downloader, name, currentAddress, whatsNewValue, whatsNewMessage, whatsNew, newerEntries,
                      installed, newest);
    }
    return result;
}

int FetchWhatsNew(TQzuDownloader& downloader, std::string name, std::string versionFileAddress,
                  std::string whatsNewValue, std::string& message, std::string& whatsNew, std::string& newerEntries,
                  std::string installed, std::string newest)
{
    std::string text;
    if (DownloadWhatsNewText(downloader, name, versionFileAddress, whatsNewValue, message, text) != 1)
        return -1;
    // whatsNew gets the whole text; newerEntries only the part ExtractNewerEntries cuts out.
    whatsNew = text;
    return ExtractNewerEntries(text, installed, newest, newerEntries);
}

int DownloadWhatsNewText(TQzuDownloader& downloader, std::string name, std::string versionFileAddress,
                         std::string value, std::string& message, std::string& text)
{
    // Relative names resolve against the folder of the address the final version file came from,
    // after its overrides.
    const std::string folder = ParentFolder(versionFileAddress);
    std::string address;
    if (value.empty())
        address = folder + "/whatsnew.txt";
    else if (value == "none")
        return -1;
    else if (value.find("://") != std::string::npos)
        address = value;
    else
        address = folder + "/" + value;
    std::string currentAddress;
    return DownloadTextFile(downloader, name, address, currentAddress, message, text, QzuMaxWhatsNewBytes);
}

int ExtractNewerEntries(const std::string& text, std::string installed, std::string newest, std::string& extracted)
{
    // Each marker is found anywhere in the text, not only at a line start.
    const std::string::size_type installedAt = FindVersionMarker(text, installed);
    const std::string::size_type newestAt = FindVersionMarker(text, newest);
    // With either marker missing the order cannot be told, so the whole text is taken.
    if (installedAt == std::string::npos || newestAt == std::string::npos) {
        extracted = text;
    } else if (newestAt > installedAt) {
        // Oldest first: the entries after the installed one's.
        const std::string::size_type afterLineFeed = text.find("\n@", installedAt + 1);
        const std::string::size_type afterReturn = text.find("\r@", installedAt + 1);
        // npos is the largest value, so the min picks whichever break exists; with neither, the
        // whole text is taken.
        const std::string::size_type next = std::min(afterLineFeed, afterReturn);
        extracted = next == std::string::npos ? text : text.substr(next + 1);
    } else {
        // Newest first: everything above the installed entry is newer.
        extracted = text.substr(0, installedAt);
    }
    // An empty cut, such as an installed entry at the very start of a newest-first text, gives -1.
    return extracted.empty() ? -1 : 1;
}
