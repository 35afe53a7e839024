#pragma once

#include <string>

// A fresh folder below the system's temporary folder, removed with everything in it
// when the object goes. path() ends in "/".
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // path() + name
    std::string file(const std::string& name) const { return m_path + name; }
    // Writes bytes as they are and returns the full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // Reads bytes as they are; empty when missing.
    std::string read(const std::string& name) const;

private:
    std::string m_path;
};
