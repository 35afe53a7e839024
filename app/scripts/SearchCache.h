#pragma once

// The search cache: a folder of "*.cachedfetch" files that the scripts write. The
// program only counts, measures, deletes and opens them; files of other kinds and
// everything in sub-folders are left alone.

#include <QString>

// The cache age to hand to the scripts: the box's text, or "0" when it is empty.
QString CacheAgeText(const QString& cacheAgeBoxText);

// " - Currently " + file count + " files" + the size as FormatByteSize writes it + " ".
QString CacheStatusText(const QString& cacheFolder);

// The caption of the cache group box: " Cache Settings" + CacheStatusText + " ".
QString CacheGroupCaption(const QString& cacheFolder);

// Deletes every "*.cachedfetch" file directly in the folder; a file that cannot be
// deleted stays, and the status shows what remains.
void ClearCache(const QString& cacheFolder);

// Opens the folder in the desktop's file manager.
void BrowseCache(const QString& cacheFolder);
