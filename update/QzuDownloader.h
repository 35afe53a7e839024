#pragma once

// How the update check reaches the web: one blocking download at a time through an
// interface, so the check itself stays plain C++ and tests can serve their own
// files. The program's implementation uses the Qt network classes.

#include <cstdint>
#include <string>

struct TQzuDownloadLimits {
    // Longest wait for one request, redirects included.
    int requestTimeoutMs = 15000;
    // Bytes kept of a body; receiving stops once more arrive.
    int64_t maxBytes = 64 * 1024;
    // HTTP redirects followed for one request.
    int maxHttpRedirects = 5;
};

struct TQzuDownload {
    // True only when a body arrived with a success status; body holds at most the
    // cap's bytes then.
    bool ok = false;
    int httpStatus = 0;
    std::string body;
    // The body had more bytes than the cap allowed; body holds the first ones.
    bool exceededCap = false;
    // The address the body came from after HTTP redirects.
    std::string finalUrl;
    // Why it failed; empty on success.
    std::string error;
};

class TQzuDownloader
{
public:
    virtual ~TQzuDownloader() = default;
    // Fetches the current content of an http or https address; any other address
    // fails without a request.
    virtual TQzuDownload Download(const std::string& url, const TQzuDownloadLimits& limits) = 0;
};

// True for an address that begins with "http://" or "https://" (any letter case)
// and names a host.
bool IsWebAddress(const std::string& address);
// True for an https address.
bool IsSecureWebAddress(const std::string& address);
// Whether a redirect from one address to another may be followed: only to a web
// address, and never from https down to http.
bool IsAllowedRedirect(const std::string& from, const std::string& to);
