#include "platform/page_request.h"

#include <gtest/gtest.h>

using platform::IsWebPageRequest;

namespace {

struct Case {
    std::optional<std::string> origin, referer, userAgent;
    bool fromPage;
};

const std::optional<std::string> none;
// What a browser sends, and what the player's own clients send.
const std::string kBrowser =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/602.1 (KHTML, like Gecko) Version/10.0 "
    "Safari/602.1";
const std::string kEngine = "libmpv";

TEST(WebPageRequest, OriginOrAForeignRefererMarksAPagesRequest) {
    const Case cases[] = {
        // The engine and the streaming service send neither header.
        {none, none, none, false},
        {none, none, kEngine, false},
        // Pages the server serves itself name it as their Referer, in a browser too.
        {none, "http://127.0.0.1:9001/index.html", none, false},
        {none, "http://127.0.0.1:9001/index.html", kBrowser, false},
        {none, "HTTP://127.0.0.1:9001", kBrowser, false},
        {none, "http://127.0.0.1:9001?x=1#y", kBrowser, false},
        // Any Origin, also the server's own or "null" (a sandboxed or local page).
        {"http://127.0.0.1:9001", none, none, true},
        {"http://127.0.0.1:9001", "http://127.0.0.1:9001/", kEngine, true},
        {"null", none, none, true},
        {"", none, none, true},
        // Every other page: another port, another name for the same address, another site.
        {none, "http://127.0.0.1:9002/index.html", none, true},
        {none, "http://localhost:9001/", none, true},
        {none, "http://127.0.0.1/", none, true},
        {none, "https://127.0.0.1:9001/", none, true},
        {none, "http://evil.example/page.html", kEngine, true},
        {none, "http://127.0.0.1:9001@evil.example/", none, true},
        {none, "http://evil.example/?http://127.0.0.1:9001/", none, true},
        {none, "http://127.0.0.1:09001x/", none, true},
        {none, "http://127.0.0.1:/", none, true},
        {none, "", none, true},
        {none, "about:blank", none, true},
        {none, "http://[::1]:9001/", none, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebPageRequest(c.origin, c.referer, c.userAgent, "127.0.0.1", 9001), c.fromPage)
            << c.origin.value_or("-") << " | " << c.referer.value_or("-") << " | "
            << c.userAgent.value_or("-");
    // A server on the IPv6 loopback and one on port 80.
    EXPECT_FALSE(IsWebPageRequest(none, "http://[::1]:9001/a", kBrowser, "[::1]", 9001));
    EXPECT_TRUE(IsWebPageRequest(none, "http://[::1]x:9001/a", none, "[::1]", 9001));
    EXPECT_FALSE(IsWebPageRequest(none, "http://127.0.0.1/a", kBrowser, "127.0.0.1", 80));
}

// A page that keeps its Referer back (a "no-referrer" policy, rel=noreferrer, a data: or
// about:blank frame, an https page naming this http server) sends neither header; its browser
// still names itself, and no page can change that on such a request.
TEST(WebPageRequest, ABrowsersRequestWithoutAnyRefererIsAPagesRequest) {
    const Case cases[] = {
        {none, none, kBrowser, true},
        {none, none,
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:128.0) Gecko/20100101 Firefox/128.0", true},
        {none, none, "mozilla/4.0 (compatible; MSIE 8.0)", true},
        {none, none, "  Mozilla/5.0", true},
        {none, none, "\tMozilla/", true},
        // The player's own clients and other programs.
        {none, none, "libmpv", false},
        {none, none, "Lavf/59.27.100", false},
        {none, none, "curl/7.88.1", false},
        {none, none, "Tarnwick/1.0", false},
        {none, none, "", false},
        {none, none, "Mozilla", false},
        {none, none, "Mozill/5.0", false},
        {none, none, "NotMozilla/5.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebPageRequest(c.origin, c.referer, c.userAgent, "127.0.0.1", 9001), c.fromPage)
            << c.userAgent.value_or("-");
}

}  // namespace
