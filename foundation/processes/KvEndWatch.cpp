#include "KvEndWatch.h"

#include <cstdio>
#include <cstring>

namespace {

// The state letter of /proc/<pid>/task/<tid>/stat ("pid (name) state ..."); the name
// may hold blanks and parentheses, so the letter is read after its last ')'.
char ThreadState(pid_t pid, pid_t tid)
{
    char path[80];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", static_cast<int>(pid), static_cast<int>(tid));
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return 0;
    char line[512];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* afterName = read ? std::strrchr(line, ')') : nullptr;
    return afterName != nullptr && afterName[1] == ' ' ? afterName[2] : 0;
}

} // namespace

bool ReadThreadSchedule(pid_t pid, pid_t tid, TThreadSchedule& schedule)
{
    char path[80];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/schedstat", static_cast<int>(pid), static_cast<int>(tid));
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return false;
    const bool read = std::fscanf(file, "%llu %llu", &schedule.runNanoseconds, &schedule.waitNanoseconds) == 2;
    std::fclose(file);
    schedule.runnable = ThreadState(pid, tid) == 'R';
    return read;
}

TEndWatch::TEndWatch(Duration stillLimit, Duration cap)
    : m_stillLimit(stillLimit), m_cap(cap)
{
}

void TEndWatch::Begin(Duration now)
{
    if (m_watching)
        return;
    m_watching = true;
    m_began = now;
    m_lastProgress = now;
}

TEndWatch::TVerdict TEndWatch::Look(Duration now, bool readable, const TThreadSchedule& schedule)
{
    if (!m_watching)
        return TVerdict::Working;
    if (readable) {
        // The first reading after the begin is the base: what came before is not
        // progress of the end.
        const bool progressed = schedule.runnable ||
                                (m_seen && (schedule.runNanoseconds != m_last.runNanoseconds ||
                                            schedule.waitNanoseconds != m_last.waitNanoseconds));
        if (progressed)
            m_lastProgress = now;
        m_last = schedule;
        m_seen = true;
    }
    if (now - m_began >= m_cap)
        return TVerdict::OverCap;
    if (now - m_lastProgress >= m_stillLimit)
        return TVerdict::Wedged;
    return TVerdict::Working;
}
