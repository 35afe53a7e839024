#include "KvChildReaper.h"

#include <cerrno>
#include <sys/wait.h>
#include <system_error>
#include <thread>

void ReapChildInBackground(pid_t child)
{
    if (child <= 0)
        return;
    try {
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays unreaped; nothing else is lost.
    }
}
