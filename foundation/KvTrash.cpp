#include "KvTrash.h"

#include "Kvutils_win.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxNameAttempts = 10000;

// The trash below the user's data folder, which is created when it is missing.
std::string TrashFolder()
{
    const std::string dataHome = SpecialFolderPath(CSIDL_LOCAL_APPDATA);
    if (dataHome.empty() || !ForceDirectoryPath(dataHome))
        return {};
    return dataHome + "/Trash";
}

// The trash holds other people's deleted files only if they can read the folder,
// so every level is made for the owner alone.
bool EnsurePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat info {};
    return errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The original location as the trash-info format wants it: an absolute path with
// every byte outside the unreserved set percent-encoded.
std::string EncodedPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
                           || (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' || byte == '_'
                           || byte == '.' || byte == '~';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string DeletionDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

bool WriteAllToDescriptor(int descriptor, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Claims a free name in the trash by creating its info file exclusively, as the
// trash format asks, and returns it; empty when no name could be claimed.
std::string ClaimTrashName(const std::string& trash, const std::string& baseName, const std::string& infoText)
{
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::string name = attempt == 1 ? baseName : baseName + "." + std::to_string(attempt);
        const std::string infoPath = trash + "/info/" + name + ".trashinfo";
        const int descriptor = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        struct stat existing {};
        const bool nameTaken = ::lstat((trash + "/files/" + name).c_str(), &existing) == 0;
        const bool written = !nameTaken && WriteAllToDescriptor(descriptor, infoText);
        const bool closed = ::close(descriptor) == 0;
        if (written && closed)
            return name;
        ::unlink(infoPath.c_str());
        if (!nameTaken)
            return {};
    }
    return {};
}

// rename cannot cross file systems; the file then travels as a copy.
bool MoveAcross(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    std::error_code error;
    if (!std::filesystem::copy_file(from, to, error) || error) {
        std::filesystem::remove(to, error);
        return false;
    }
    if (::unlink(from.c_str()) != 0) {
        std::filesystem::remove(to, error);
        return false;
    }
    return true;
}

} // namespace

bool MoveFileToTrash(const std::string& path)
{
    const std::string trash = TrashFolder();
    if (path.empty() || trash.empty())
        return false;
    if (!EnsurePrivateFolder(trash) || !EnsurePrivateFolder(trash + "/files")
        || !EnsurePrivateFolder(trash + "/info"))
        return false;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || !absolute.has_filename())
        return false;
    const std::string infoText = "[Trash Info]\nPath=" + EncodedPath(absolute.string())
                                 + "\nDeletionDate=" + DeletionDateNow() + "\n";
    const std::string name = ClaimTrashName(trash, absolute.filename().string(), infoText);
    if (name.empty())
        return false;
    if (MoveAcross(path, trash + "/files/" + name))
        return true;
    ::unlink((trash + "/info/" + name + ".trashinfo").c_str());
    return false;
}
