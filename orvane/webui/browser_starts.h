// The user's browser started on behalf of web content: for a link clicked in a page, a new
// window a page opened, or a script's JsExtObj.OpenWindow. A page that asks in a loop must not
// start one browser process per request, and neither must several pages asking at once, so
// the whole process starts at most one browser a second. User-interface thread only.
#pragma once

#include <QString>

// Opens `url` in the user's browser unless a browser was started for web content less than a
// second ago; such a request is dropped with a debug line. What is no web address opens
// nothing (see OpenUrlInBrowser) and leaves the allowance as it was.
void OpenInBrowserFromPage(const QString& url);

// True when a page may start the browser now.
bool BrowserStartAllowed();
