/*
 * One process-wide atomic flag, set and never cleared, records that a worker thread was left
 * behind.
 */
#include "ProgramEnd.h"

#include <atomic>

namespace {

std::atomic<bool> g_threadLeftBehind{false};

} // namespace

void ProgramEnd::NoteThreadLeftBehind()
{
    g_threadLeftBehind = true;
}

bool ProgramEnd::AnyThreadLeftBehind()
{
    return g_threadLeftBehind;
}
