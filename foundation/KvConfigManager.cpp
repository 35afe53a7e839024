/*
 * Builds entry labels from paths and names the folders a walk never enters; each ConfigEntry keeps
 * its label next to the full path.
 */
#include "KvConfigManager.h"

std::string FileNamePart(const std::string& path, const std::string& root)
{
    std::string::size_type start = 0;
    std::string::size_type end = std::string::npos;
    if (!root.empty()) {
        // Only the length of root is used, not its text: with root /data/tools, the path
        // /data/tools/sub/a.b.tool gives sub/a, because the leading slash is dropped below.
        start = path.size() < root.size() ? 0 : root.size();
        end = path.find('.', start);
    } else {
        const auto separator = path.find_last_of("\\/");
        start = separator == std::string::npos ? 0 : separator + 1;
        end = path.find('.', start);
    }
    if (end == std::string::npos)
        end = path.size();
    if (start < path.size() && path[start] == '/')
        ++start;
    return end > start ? path.substr(start, end - start) : std::string();
}

ConfigEntry::ConfigEntry(const std::string& path, const std::string& root)
    : Label(FileNamePart(path, root)), Path(path)
{
}

bool IsSkippedFolderName(const std::string& name)
{
    static const char* const kSkipped[] = {"Junk", "JUNK", "junk", "Old", "OLD", "old", "Disabled"};
    for (const char* skipped : kSkipped) {
        if (name == skipped)
            return true;
    }
    // The current-folder and parent-folder names are skipped as well.
    return name == "." || name == "..";
}
