/*
 * Implements TempFolder. The constructor makes a uniquely named folder with mkdtemp. The
 * destructor gives owner rights back throughout the tree so that folders a test locked down can
 * still be removed. write and read move raw bytes through paths built by file(). Cleanup passes an
 * error_code everywhere, so a failure there is ignored and the destructor does not throw.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X in place, so the pattern must be a writable string rather than a
    // literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "mvtest_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    // The trailing slash lets file() just append a name.
    m_path = pattern + "/";
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Rights are restored on the top folder first and then on each folder inside it. remove_all
    // cannot list or delete the entries of a folder that lacks read, write and execute.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinked folders are skipped, so nothing outside the temporary folder has its
        // permissions changed through a link.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const
{
    const std::string full = file(name);
    // A name may hold subfolders. For example, "a/b.txt" creates a/ first.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << bytes;
    return full;
}

std::string TempFolder::read(const std::string& name) const
{
    std::ifstream in(file(name), std::ios::binary);
    // A missing file leaves the stream failed, so both iterators compare equal and the result is
    // empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
