/*
 * Tests the status texts, the clearing and the age text of the search cache folder, using a fresh
 * TempFolder in each test. Only files ending in .cachedfetch directly in the folder count as
 * cache.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SearchCache.h"
#include "TempFolder.h"

namespace {

// The path is joined directly with names below, so it ends with a separator.
QString Folder(const TempFolder& folder)
{
    return QString::fromStdString(folder.path());
}

TEST(SearchCache, EmptyFolderStatus)
{
    TempFolder cache;
    EXPECT_EQ(CacheStatusText(Folder(cache)), QStringLiteral(" - Currently 0 files (0 bytes) "));
    EXPECT_EQ(CacheGroupCaption(Folder(cache)), QStringLiteral(" Cache Settings - Currently 0 files (0 bytes)  "));
    // A cache folder that is gone reads as an empty one.
    EXPECT_EQ(CacheStatusText(Folder(cache) + QStringLiteral("missing/")), QStringLiteral(" - Currently 0 files (0 bytes) "));
}

TEST(SearchCache, CountsAndMeasuresOnlyCacheFilesDirectlyInTheFolder)
{
    TempFolder cache;
    cache.write("a.cachedfetch", std::string(100, 'a'));
    cache.write("b.cachedfetch", std::string(23, 'b'));
    cache.write("notes.txt", std::string(5000, 'n'));
    std::filesystem::create_directory(cache.file("sub"));
    cache.write("sub/c.cachedfetch", std::string(7000, 'c'));
    // The two cache files give 100 + 23 = 123 bytes; notes.txt and the file in sub are not
    // counted.
    EXPECT_EQ(CacheStatusText(Folder(cache)), QStringLiteral(" - Currently 2 files (123 bytes) "));
}

TEST(SearchCache, ClearingLeavesOtherFilesAndSubFolders)
{
    TempFolder cache;
    cache.write("a.cachedfetch", "a");
    cache.write("b.cachedfetch", "b");
    // Clearing matches the ending without case, but '.cachedfetch.bak' does not end in it.
    cache.write("Upper.CACHEDFETCH", "u");
    cache.write("keep.txt", "k");
    cache.write("keep.cachedfetch.bak", "k");
    std::filesystem::create_directory(cache.file("sub"));
    cache.write("sub/deep.cachedfetch", "d");

    ClearCache(Folder(cache));

    EXPECT_FALSE(std::filesystem::exists(cache.file("a.cachedfetch")));
    EXPECT_FALSE(std::filesystem::exists(cache.file("b.cachedfetch")));
    EXPECT_FALSE(std::filesystem::exists(cache.file("Upper.CACHEDFETCH")));
    EXPECT_TRUE(std::filesystem::exists(cache.file("keep.txt")));
    EXPECT_TRUE(std::filesystem::exists(cache.file("keep.cachedfetch.bak")));
    EXPECT_TRUE(std::filesystem::exists(cache.file("sub/deep.cachedfetch")));
    EXPECT_EQ(CacheStatusText(Folder(cache)), QStringLiteral(" - Currently 0 files (0 bytes) "));
}

TEST(SearchCache, EmptyAgeBoxMeansNoCaching)
{
    // An empty box gives '0', while '10080' passes through unchanged.
    EXPECT_EQ(CacheAgeText(QString()), QStringLiteral("0"));
    EXPECT_EQ(CacheAgeText(QStringLiteral("10080")), QStringLiteral("10080"));
}

} // namespace
