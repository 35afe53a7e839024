/*
 * Test doubles for the update check. FakeDownloader answers each URL from its bodies map and
 * appends every URL to requested. RecordingHost hands out its own FakeDownloader and records
 * updater starts, messages and notices. A test fills bodies, runs the check, then compares
 * requested, messages, notices and started.
 */
#pragma once

// A downloader that serves bodies from a table and records every address asked
// for, and a host that records what the update check would show.

#include <map>
#include <string>
#include <vector>

#include "Kvutils_qzu.h"

class FakeDownloader : public TQzuDownloader
{
public:
    std::map<std::string, std::string> bodies;
    std::vector<std::string> requested;

    // A URL that is absent from bodies gives a failed download with status 404. A present one
    // succeeds, and finalUrl is the asked URL, so no HTTP redirect is ever reported. The body is
    // cut to limits.maxBytes. For example, a 12-byte body with maxBytes 10 returns 10 bytes and
    // exceededCap true.
    TQzuDownload Download(const std::string& url, const TQzuDownloadLimits& limits) override
    {
        requested.push_back(url);
        TQzuDownload download;
        const auto found = bodies.find(url);
        if (found == bodies.end()) {
            download.httpStatus = 404;
            download.error = "HTTP status 404";
            return download;
        }
        download.ok = true;
        download.httpStatus = 200;
        download.finalUrl = url;
        download.body = found->second.substr(0, static_cast<std::size_t>(limits.maxBytes));
        download.exceededCap = found->second.size() > static_cast<std::size_t>(limits.maxBytes);
        return download;
    }
};

struct ShownNotice {
    std::string webPage, updaterWebPage, title, message, whatsNew;
};

class RecordingHost : public TUpdateCheckHost
{
public:
    FakeDownloader downloader;
    std::vector<std::pair<std::string, std::string>> messages;  // title, text
    std::vector<ShownNotice> notices;
    struct Started {
        std::string program;
        std::vector<std::string> arguments;
        std::string workingFolder;
    };
    std::vector<Started> started;
    // StartUpdater returns this, so a test can make the start fail while the call is still
    // recorded in started.
    bool updaterStarts = true;

    TQzuDownloader& Downloader() override { return downloader; }
    bool StartUpdater(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder) override
    {
        started.push_back({program, arguments, workingFolder});
        return updaterStarts;
    }
    void ShowMessage(const std::string& title, const std::string& text) override { messages.emplace_back(title, text); }
    void ShowUpdateNotice(const std::string& webPage, const std::string& updaterWebPage, const std::string& title,
                          const std::string& message, const std::string& whatsNew) override
    {
        notices.push_back({webPage, updaterWebPage, title, message, whatsNew});
    }
    // Updater starts are not counted here, only messages and notices.
    bool ShowedNothing() const { return messages.empty() && notices.empty(); }
};
