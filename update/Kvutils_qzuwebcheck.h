#pragma once

// The web half of the built-in update check: the remote version file (with the
// redirects it may name itself), the comparison of the installed and the newest
// version, and the what's-new entries newer than the installed version.
// Free functions on standard strings; inputs by value, outputs by reference.
// Downloads block the calling thread; the program calls them from a worker.

#include <string>

#include "QzuDownloader.h"

// Redirects that version files may name in a row before the download gives up.
constexpr int QzuMaxVersionFileRedirects = 10;
// Cap of the what's-new text: a longer text is cut to its first bytes.
constexpr int QzuMaxWhatsNewBytes = 999999;
// Cap of a version file: it holds a few tagged lines, so a larger body is no
// version file and the download fails.
constexpr int QzuMaxVersionFileBytes = 64 * 1024;

// 0: equal; 1: the web has a newer version; 2: the installed version is newer;
// -1: failure, with the reason in message. The web page may be replaced by the
// remote file's Override_WebPage; newer entries are filled only with result 1.
int CheckRemoteVersion(TQzuDownloader& downloader, std::string name, std::string address, std::string installed,
                       std::string& webPage, std::string& message, std::string& newest, std::string& whatsNew,
                       std::string& newerEntries);

// Downloads a version file, following the addresses its Override_VersionFileRemote
// lines name (at most QzuMaxVersionFileRedirects). currentAddress is where the final
// file came from; contents its text. 1 done, -1 failed with message.
int DownloadVersionFile(TQzuDownloader& downloader, std::string name, std::string address,
                        std::string& currentAddress, std::string& message, std::string& contents);

// The same road for any text: a body longer than maxBytes is cut to its first
// maxBytes bytes, and the text ends at its first zero byte. 1 done, -1 failed.
int DownloadTextFile(TQzuDownloader& downloader, std::string name, std::string address,
                     std::string& currentAddress, std::string& message, std::string& contents, int maxBytes);

// The value of the first line holding "<key>value</key>" (read in 1,023-byte
// pieces); false and an empty value when no line has it.
bool ReadTaggedValue(std::string filePath, std::string& value, std::string key);
// The same over a text already in memory (a downloaded body).
bool ReadTaggedValueInText(const std::string& text, std::string& value, std::string key);

bool ReadProgramVersion(const std::string& text, std::string& value);
bool ReadWhatsNewFile(const std::string& text, std::string& value);
bool ReadOverrideVersionFileRemote(const std::string& text, std::string& value);
bool ReadOverrideWebPage(const std::string& text, std::string& value);

// Compares dotted versions piece by piece; missing pieces count as 0.
int CompareVersions(std::string name, std::string installed, std::string newest, std::string& message);

// Downloads the what's-new text and cuts out the entries newer than the installed
// version. 1 when newer entries were found, -1 otherwise.
int FetchWhatsNew(TQzuDownloader& downloader, std::string name, std::string versionFileAddress,
                  std::string whatsNewValue, std::string& message, std::string& whatsNew, std::string& newerEntries,
                  std::string installed, std::string newest);

// value: the version file's WhatsNewFile ("none", an absolute address, or a path
// relative to the version file's folder; empty means "whatsnew.txt").
int DownloadWhatsNewText(TQzuDownloader& downloader, std::string name, std::string versionFileAddress,
                         std::string value, std::string& message, std::string& text);

// The entries of a what's-new text (each opens with "@version" or "@vversion" at a
// line start) that are newer than the installed version, whichever order the text
// lists them in. 1 when the extracted text is not empty, else -1.
int ExtractNewerEntries(const std::string& text, std::string installed, std::string newest, std::string& extracted);
