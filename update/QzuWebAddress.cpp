/*
 * Classifies addresses for the download road: an http or https scheme in any letter case followed
 * by a host character makes a web address, and a redirect may keep or raise security but never
 * move from https to http.
 */
#include "QzuDownloader.h"

#include "Kvutils_mini.h"

namespace {

bool HasSchemeWithHost(const std::string& lowered, const std::string& scheme)
{
    return lowered.rfind(scheme, 0) == 0 && lowered.size() > scheme.size() && lowered[scheme.size()] != '/';
}

} // namespace

bool IsWebAddress(const std::string& address)
{
    const std::string lowered = LowerCaseAscii(address);
    return HasSchemeWithHost(lowered, "http://") || HasSchemeWithHost(lowered, "https://");
}

bool IsSecureWebAddress(const std::string& address)
{
    return HasSchemeWithHost(LowerCaseAscii(address), "https://");
}

bool IsAllowedRedirect(const std::string& from, const std::string& to)
{
    if (!IsWebAddress(to))
        return false;
    return !IsSecureWebAddress(from) || IsSecureWebAddress(to);
}
