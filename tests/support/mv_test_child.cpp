// A child program for the process-runner tests. Its arguments are commands, run in order:
//   out TEXT       write TEXT to standard output in one write (escapes \n \r \t \0 \\ \xHH)
//   err TEXT       the same on standard error
//   repeat N C     write N copies of the character C, then nothing else
//   sleep MS       sleep MS milliseconds
//   exit CODE      end with CODE
//   ignore-term    ignore SIGTERM from now on (a grandchild started later inherits it)
//   grandchild MS  fork a grandchild that sleeps MS while holding standard output open,
//                  print "grandchild PID" and go on at once
//   fds            print "fds" and the open descriptors, e.g. "fds 0 1 2"
//   targets        print where descriptors 0, 1 and 2 lead, e.g. "targets /dev/null pipe:[7] pipe:[7]"
//   env NAME       print "env NAME=value", or "env NAME unset"
//   cwd            print "cwd " and the working folder
//   pgid           print "pgid same" when the child leads its own process group
//   args           print every remaining argument as "[arg]" on its own line, then end
//   lines N LEN    write N lines of LEN-1 characters and a line feed

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <limits.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            _exit(120);
        done += static_cast<size_t>(written);
    }
}

std::string Unescape(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x':
            if (p[1] && p[2]) {
                const char hex[3] = {p[1], p[2], 0};
                out += static_cast<char>(std::strtol(hex, nullptr, 16));
                p += 2;
            }
            break;
        default: out += *p; break;
        }
    }
    return out;
}

void SleepMilliseconds(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

std::string OpenDescriptors()
{
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return "unknown";
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            fds.push_back(fd);
    }
    closedir(dir);
    std::string text;
    for (int fd : fds)
        text += " " + std::to_string(fd);
    return text;
}

std::string DescriptorTarget(int fd)
{
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length < 0 ? "closed" : std::string(target, static_cast<size_t>(length));
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (command == "out") {
            WriteAll(1, Unescape(next()));
        } else if (command == "err") {
            WriteAll(2, Unescape(next()));
        } else if (command == "repeat") {
            const long count = std::atol(next());
            const char c = next()[0];
            WriteAll(1, std::string(static_cast<size_t>(count), c));
        } else if (command == "sleep") {
            SleepMilliseconds(std::atol(next()));
        } else if (command == "exit") {
            return std::atoi(next());
        } else if (command == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (command == "grandchild") {
            const long ms = std::atol(next());
            const pid_t pid = fork();
            if (pid == 0) {
                SleepMilliseconds(ms);
                _exit(0);
            }
            WriteAll(1, "grandchild " + std::to_string(pid) + "\n");
        } else if (command == "fds") {
            WriteAll(1, "fds" + OpenDescriptors() + "\n");
        } else if (command == "targets") {
            WriteAll(1, "targets " + DescriptorTarget(0) + " " + DescriptorTarget(1) + " " +
                            DescriptorTarget(2) + "\n");
        } else if (command == "env") {
            const char* name = next();
            const char* value = getenv(name);
            WriteAll(1, value ? "env " + std::string(name) + "=" + value + "\n"
                              : "env " + std::string(name) + " unset\n");
        } else if (command == "cwd") {
            char folder[PATH_MAX];
            WriteAll(1, std::string("cwd ") + (getcwd(folder, sizeof folder) ? folder : "?") + "\n");
        } else if (command == "pgid") {
            WriteAll(1, getpgid(0) == getpid() ? "pgid same\n" : "pgid other\n");
        } else if (command == "args") {
            for (++i; i < argc; ++i)
                WriteAll(1, "[" + std::string(argv[i]) + "]\n");
        } else if (command == "lines") {
            const long count = std::atol(next());
            const long length = std::atol(next());
            std::string line(static_cast<size_t>(length > 0 ? length - 1 : 0), 'x');
            line += '\n';
            std::string block;
            for (int n = 0; n < 100; ++n)
                block += line;
            long done = 0;
            for (; done + 100 <= count; done += 100)
                WriteAll(1, block);
            for (; done < count; ++done)
                WriteAll(1, line);
        } else {
            WriteAll(2, "unknown command " + command + "\n");
            return 99;
        }
    }
    return 0;
}
