#include "browser_starts.h"

#include <QDebug>
#include <chrono>
#include <optional>

#include "host_queries.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kInterval = std::chrono::seconds(1);

std::optional<Clock::time_point>& LastStart() {
    static std::optional<Clock::time_point> last;
    return last;
}

}  // namespace

bool BrowserStartAllowed() { return !LastStart() || Clock::now() - *LastStart() >= kInterval; }

void OpenInBrowserFromPage(const QString& url) {
    if (BrowserAddress(url).isEmpty()) {
        OpenUrlInBrowser(url);  // refuses it, and says so
        return;
    }
    if (!BrowserStartAllowed()) {
        qDebug() << "browser start dropped (one a second for pages):" << url;
        return;
    }
    LastStart() = Clock::now();
    OpenUrlInBrowser(url);
}
