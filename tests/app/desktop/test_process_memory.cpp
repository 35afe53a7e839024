#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProcessMemory.h"

namespace {

// The VmFlags line of the mapping that holds address, from /proc/self/smaps.
std::string MappingFlagsAt(std::uintptr_t address)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= address && address < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line + ' ';
    }
    return {};
}

TEST(ProcessMemory, TheHeapsNextBlocksComeFromHugePages)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    KeepFreedMemoryForReuse();
    // Larger than any block the test program freed before, so it comes from the
    // heap's top: past the page that holds its size it lies in the stretch that asks
    // for huge pages, not on the small pages below the stretch's first boundary.
    constexpr std::size_t blockBytes = 3 << 20;
    char* block = static_cast<char*>(std::malloc(blockBytes));
    ASSERT_NE(block, nullptr);
    const std::string firstFlags = MappingFlagsAt(reinterpret_cast<std::uintptr_t>(block) + 4096);
    const std::string lastFlags = MappingFlagsAt(reinterpret_cast<std::uintptr_t>(block) + blockBytes - 1);
    std::free(block);
    EXPECT_NE(firstFlags.find(" hg "), std::string::npos) << firstFlags;
    EXPECT_NE(lastFlags.find(" hg "), std::string::npos) << lastFlags;
}

} // namespace
