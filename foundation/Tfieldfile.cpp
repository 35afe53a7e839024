// Field sets: named text fields with a default for the missing ones.

#include "Tfieldfile.h"

#include "Kvutils.h"
#include "Kvutils_mini.h"

std::string TFieldFile::GetField(const std::string& key, const std::string& defaultValue) const
{
    const auto found = Fields.find(key);
    return found != Fields.end() ? found->second : defaultValue;
}

void TFieldFile::SetField(const std::string& key, const std::string& value)
{
    Fields[key] = value;
}

std::string TFieldFile::FilenameFolder() const
{
    const std::string filename = GetField("filename", "");
    if (filename.empty())
        return {};
    std::string folder, name, extension;
    SplitPath(filename, folder, name, extension);
    return folder;
}

std::string ReplaceFieldsIn(const std::string& text, const Tstrstrmap& fields)
{
    // Keys apply one after another in key order: a value inserted for one key is seen
    // by every later key, never by an earlier one or by its own.
    std::string result = text;
    for (const auto& [key, value] : fields)
        ReplaceAll(result, key, value);
    return result;
}
