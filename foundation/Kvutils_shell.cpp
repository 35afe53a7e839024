// What the desktop shell did for the program: opening documents and addresses with
// their default program, and deleting files with or without the trash.

#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "KvShellOpening.h"
#include "KvTrash.h"

#include <unistd.h>

void ShellOpen(const std::string& target)
{
    if (target.empty())
        return;
    // Nobody asks how it went: the opener writes to this program's output and is
    // reaped in the background.
    TShellOpening opening(target, false);
}

bool ShellDeleteFile(const std::string& path, bool toRecycleBin)
{
    if (!FileExistsPath(path.c_str()))
        return true;
    if (toRecycleBin)
        return MoveFileToTrash(path);
    return ::unlink(path.c_str()) == 0;
}
