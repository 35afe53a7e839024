// The update-info file that stands beside the program: its web page, its version
// and the address of the remote version file.

#include "Kvutils_qzu.h"

#include "KvFolderListing.h"
#include "QzuTaggedLines.h"

std::string FindUpdateInfoFile(std::string folder)
{
    // The separator is always added, as the pattern of the folder walk would be.
    const std::string listed = folder + "/";
    std::vector<KvFolderEntry> entries;
    if (!ListFolderEntries(listed, "*.qzupdate", entries))
        return {};
    for (const KvFolderEntry& entry : entries) {
        if (!entry.isFolder)
            return listed + entry.name;
    }
    return {};
}

bool ParseUpdateInfoFile(std::string filePath, std::string& webPage, std::string& version,
                         std::string& versionFileAddress)
{
    webPage.clear();
    version.clear();
    versionFileAddress.clear();
    bool foundWebPage = false;
    ForEachTagPiece(filePath, [&](const char* piece) {
        if (TaggedValueInPiece(piece, "WebPage", webPage))
            foundWebPage = true;
        TaggedValueInPiece(piece, "VersionFileRemote", versionFileAddress);
        TaggedValueInPiece(piece, "Version", version);
        return true;
    });
    return foundWebPage;
}

bool ReadLocalUpdateInfo(std::string folder, std::string& webPage, std::string& version,
                         std::string& versionFileAddress)
{
    const std::string file = FindUpdateInfoFile(folder);
    if (file.empty())
        return false;
    return ParseUpdateInfoFile(file, webPage, version, versionFileAddress);
}
