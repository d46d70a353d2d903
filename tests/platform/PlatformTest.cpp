// Which addresses the platform agrees to open, and what the recording platform records.
#include <gtest/gtest.h>

#include "platform/RecordingPlatform.h"

namespace lumivale {
namespace {

TEST(OpenAddress, OnlyWebAndMailAddressesOpen) {
    // The scheme is matched without regard to case, as "HTTP" shows.
    for (const char* yes : {"https://example.org/x?y=1", "HTTP://example.org", "mailto:a@b.org"})
        EXPECT_TRUE(IsOpenableAddress(yes)) << yes;
    // Besides other schemes, this covers addresses with no scheme, a scheme with nothing after it,
    // and a space in the host.
    for (const char* no :
         {"file:///etc/passwd", "javascript:alert(1)", "example.org", "smb://host/share", "http://",
          "mailto:", "", "/usr/bin/xterm", "https://exa mple.org"})
        EXPECT_FALSE(IsOpenableAddress(no)) << no;
}

TEST(RecordingPlatform, RecordsCallsWithoutReachingOut) {
    TRecordingPlatform p;
    // A refused address returns false but still appears in the record below.
    EXPECT_FALSE(p.OpenAddress("file:///etc/passwd"));
    EXPECT_TRUE(p.OpenAddress("https://example.org"));
    p.ShowErrorBox("Caption", "a\r\nb");
    // This sets the answer the password check gives.
    p.PasswordAccepted = false;
    EXPECT_FALSE(p.VerifyScreenSaverPassword());
    // Line breaks in the text are recorded as visible escapes.
    EXPECT_EQ(p.Calls(), std::vector<std::string>(
                             {"OpenAddress file:///etc/passwd", "OpenAddress https://example.org",
                              "ShowErrorBox Caption | a\\r\\nb", "VerifyScreenSaverPassword"}));
}

}  // namespace
}  // namespace lumivale
