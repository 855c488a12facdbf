// No script of a page can hold the program that shows it. Page scripts run on the
// user-interface thread, and the web engine lets a script run as long as it likes: a remote
// page's `while (true) {}` would stop every window, timer and play of the process for good.
// The engine ends a script run that lasts longer than the JavaScriptCore option JSC_watchdog
// (milliseconds), which it reads from the environment once, as it starts (QtWebKit 5.212
// never asks QWebPage::shouldInterruptJavaScript); the run's exception ends that run only, so
// the page's later scripts run as before.
#pragma once

// How long one run of a page's script (a script element, a timer, an event handler, a call
// from the program) may last: 3 s. The pages' scripts run for milliseconds, on a loaded
// machine too, and are never ended by it; a window that does not answer for longer than a
// few seconds looks broken to the person in front of it.
inline constexpr int kPageScriptLimitMs = 3000;

// Makes the web engine of this process end every script run after kPageScriptLimitMs. Call it
// once the application object exists and before the process makes its first page or web
// setting; later calls do nothing. Programs this process starts get the environment as it
// was.
void BoundPageScripts();
