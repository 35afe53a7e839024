#pragma once

// Registry reads and the parent of a path.

#include <memory>
#include <string>

// Linux has no registry: the default source finds nothing. Tests install a source
// with values of their own.
class KvRegistrySource
{
public:
    virtual ~KvRegistrySource() = default;
    // The string value under key path and value name of the machine-wide branch, or
    // an empty text when there is none.
    virtual std::string ReadMachineString(const std::string& keyPath, const std::string& valueName) const = 0;
};

// Replaces the registry source; nullptr restores the one that finds nothing.
void SetRegistrySource(std::shared_ptr<KvRegistrySource> source);

// The value's text, or an empty text when the key or value is missing.
std::string ReadMachineRegistryString(const std::string& keyPath, const std::string& valueName);

// The path without its last element; a trailing separator is ignored.
std::string ParentFolder(const std::string& path);
