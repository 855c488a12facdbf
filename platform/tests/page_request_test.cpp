#include "platform/page_request.h"

#include <gtest/gtest.h>

using platform::IsWebPageRequest;

namespace {

struct Case {
    std::optional<std::string> origin, referer;
    bool fromPage;
};

TEST(WebPageRequest, OriginOrAForeignRefererMarksAPagesRequest) {
    const std::optional<std::string> none;
    const Case cases[] = {
        // The engine and the streaming service send neither header.
        {none, none, false},
        // Pages the server serves itself name it as their Referer.
        {none, "http://127.0.0.1:9001/index.html", false},
        {none, "HTTP://127.0.0.1:9001", false},
        {none, "http://127.0.0.1:9001?x=1#y", false},
        // Any Origin, also the server's own or "null" (a sandboxed or local page).
        {"http://127.0.0.1:9001", none, true},
        {"null", none, true},
        {"", none, true},
        // Every other page: another port, another name for the same address, another site.
        {none, "http://127.0.0.1:9002/index.html", true},
        {none, "http://localhost:9001/", true},
        {none, "http://127.0.0.1/", true},
        {none, "https://127.0.0.1:9001/", true},
        {none, "http://evil.example/page.html", true},
        {none, "http://127.0.0.1:9001@evil.example/", true},
        {none, "http://evil.example/?http://127.0.0.1:9001/", true},
        {none, "http://127.0.0.1:09001x/", true},
        {none, "http://127.0.0.1:/", true},
        {none, "", true},
        {none, "about:blank", true},
        {none, "http://[::1]:9001/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebPageRequest(c.origin, c.referer, "127.0.0.1", 9001), c.fromPage)
            << c.origin.value_or("-") << " | " << c.referer.value_or("-");
    // A server on the IPv6 loopback and one on port 80.
    EXPECT_FALSE(IsWebPageRequest(none, "http://[::1]:9001/a", "[::1]", 9001));
    EXPECT_TRUE(IsWebPageRequest(none, "http://[::1]x:9001/a", "[::1]", 9001));
    EXPECT_FALSE(IsWebPageRequest(none, "http://127.0.0.1/a", "127.0.0.1", 80));
}

}  // namespace
