#include "KvOwnChildren.h"

#include <set>

namespace {

struct OwnChildren {
    std::mutex lock;
    std::multiset<pid_t> pids;
};

// Never destroyed: a child left to a background wait is forgotten whenever it ends,
// which may be while the static objects are destroyed at the program's end.
OwnChildren& List()
{
    static OwnChildren* const list = new OwnChildren;
    return *list;
}

} // namespace

TOwnChildStart::TOwnChildStart()
    : m_hold(List().lock)
{
}

void TOwnChildStart::Add(pid_t child)
{
    if (child > 0)
        List().pids.insert(child);
}

void ForgetOwnChild(pid_t child)
{
    OwnChildren& list = List();
    const std::lock_guard<std::mutex> hold(list.lock);
    const auto found = list.pids.find(child);
    if (found != list.pids.end())
        list.pids.erase(found);
}

THeldOwnChildren::THeldOwnChildren()
    : m_hold(List().lock)
{
}

bool THeldOwnChildren::Contains(pid_t child) const
{
    return List().pids.count(child) > 0;
}
