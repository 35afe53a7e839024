// Registry reads. There is no registry here: unless a test installs values, every
// read finds nothing.

#include "Kvutils_winvsbcb.h"

#include <mutex>

namespace {

// The default source answers every read with empty text.
class EmptyRegistrySource : public KvRegistrySource
{
public:
    std::string ReadMachineString(const std::string&, const std::string&) const override { return {}; }
};

std::mutex& SourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KvRegistrySource>& CurrentSource()
{
    static std::shared_ptr<KvRegistrySource> source = std::make_shared<EmptyRegistrySource>();
    return source;
}

} // namespace

void SetRegistrySource(std::shared_ptr<KvRegistrySource> source)
{
    std::lock_guard<std::mutex> lock(SourceMutex());
    // A null source restores the empty default, so CurrentSource never holds null.
    CurrentSource() = source ? std::move(source) : std::make_shared<EmptyRegistrySource>();
}

std::string ReadMachineRegistryString(const std::string& keyPath, const std::string& valueName)
{
    std::shared_ptr<KvRegistrySource> source;
    {
        std::lock_guard<std::mutex> lock(SourceMutex());
        // The shared pointer is copied under the lock, and the read runs outside it. A concurrent
        // SetRegistrySource then cannot destroy the source mid-read, and a slow read never blocks
        // the mutex.
        source = CurrentSource();
    }
    return source->ReadMachineString(keyPath, valueName);
}
