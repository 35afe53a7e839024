/*
 * Tests the preview's navigation rules: PreviewNavigationDecision, which chooses whether an
 * address loads in the preview or opens outside, and MayOpenOutside, which says whether an address
 * may be handed outside at all.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "PreviewNavigation.h"

TEST(PreviewNavigation, DecisionTable)
{
    struct Case {
        const char* address;
        TPreviewNavigation expected;
    };
    const auto allow = TPreviewNavigation::Allow;
    const auto outside = TPreviewNavigation::OpenOutside;
    // Only the temp preview page, the exact "about:blank" and addresses with ":\" starting within
    // the first nine characters stay in the preview; "12345678:\" has its colon at the ninth.
    const Case cases[] = {
        {"file:///tmp/Temp/temp_browserhtml.html", allow},
        {"about:blank", allow},
        {"about:blank#top", outside},
        {"C:\\x.html", allow},
        {":\\at-position-one", allow},
        {"12345678:\\ninth", allow},      // ":\" starts at position 9
        {"123456789:\\tenth", outside},   // ... and at position 10
        {"http://example.com/c:\\x", outside},
        {"http://example.com/", outside},
        {"https://example.com/page", outside},
        {"javascript:alert(1)", outside},
        {"FILE:///etc/passwd", outside},  // the rule compares exactly
        {"", outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PreviewNavigationDecision(QString::fromUtf8(c.address)), c.expected);
    }
}

TEST(PreviewNavigation, OnlyWebAndMailAddressesOpenOutside)
{
    // The http and https schemes match in any case, mailto also counts, and every other scheme or
    // an empty address is refused.
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/", true},      {"HTTPS://example.com/", true},
        {"mailto:someone@example.com", true}, {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},      {"data:text/html,<b>x</b>", false},
        {"ftp://example.com/", false},      {"smb://host/share", false},
        {"", false},
    };
    for (const auto& [address, opens] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(MayOpenOutside(QUrl(QString::fromUtf8(address))), opens);
    }
}
