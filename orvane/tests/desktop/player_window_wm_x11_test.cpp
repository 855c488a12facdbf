// The desktop program's window in a person's hands, under a window manager as well as without
// one: full screen and back by every way a person has, and keys pressed whatever button was
// clicked last. Real pointer and key input through the X server, the real engine playing.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStackedWidget>
#include <cstdio>
#include <sstream>

#include "desktop_window.h"
#include "player_controller.h"
#include "playing_window_test.h"
#include "widget_player_view.h"
#include "window_manager_view.h"

// Last: Xlib's macros clash with Qt's headers.
#include "x11_fake_input.h"

namespace {

using namespace main_widget_testing;

class PlayerWindowInHandsTest : public PlayingWindowTest {
protected:
    void SetUp() override {
        PlayingWindowTest::SetUp();
        ASSERT_TRUE(input.Usable());
        window = std::make_unique<DesktopWindow>();
        window->setGeometry(120, 90, 900, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        main = window->MainWidget();
    }
    void TearDown() override {
        window.reset();
        PlayingWindowTest::TearDown();
    }

    bool FullScreen() { return main->window()->isFullScreen(); }
    // The player's top-level windows on the screen, as Qt knows them.
    int ShownTopLevels() {
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !top->isMinimized()) ++shown;
        return shown;
    }

    // Where the player's windows are, for a failure's message.
    std::string Describe() {
        std::ostringstream text;
        const auto rect = [&](QWidget* widget) {
            const auto r = wm_testing::ScreenRectOf(widget->winId());
            text << r.x << "," << r.y << " " << r.width << "x" << r.height;
        };
        text << "main widget " << (main->isWindow() ? "a window " : "inside ")
             << (FullScreen() ? "full screen " : "") << "at ";
        rect(main->window());
        text << "; own window " << (window->isVisible() ? "shown " : "hidden ") << "at ";
        rect(window.get());
        text << "; top-level windows shown " << ShownTopLevels() << "; main widget "
             << (wm_testing::ShownInside(main->winId(), window->winId()) ? "" : "not ")
             << "shown inside the own window at ";
        const auto r = wm_testing::ScreenRectOf(main->winId());
        text << r.x << "," << r.y << "; managed windows "
             << wm_testing::ManagedWindowsOf(getpid()).size();
        return text.str();
    }

    // Gives `button` the keyboard focus the way a person's click does, without clicking it:
    // pressed on it, let go away from it (over the picture).
    void PressOff(QWidget* button) {
        input.Move(button->mapToGlobal(button->rect().center()));
        input.Button(true);
        input.Move(Video()->mapToGlobal(Video()->rect().center()));
        input.Button(false);
        WaitFor([] { return QGuiApplication::mouseButtons() == Qt::NoButton; });
    }

    std::unique_ptr<DesktopWindow> window;
    FakeInput input;
};

enum class Way { DoubleClick, Button, Escape };

// Counts the hotkeys' keys that reach a widget: a list, a button or the picture that holds the
// keyboard focus, or the window itself when none does. Xlib's headers define KeyPress and
// KeyRelease as macros of their own.
#pragma push_macro("KeyPress")
#pragma push_macro("KeyRelease")
#undef KeyPress
#undef KeyRelease
class KeySpy : public QObject {
public:
    KeySpy() { qApp->installEventFilter(this); }
    ~KeySpy() override { qApp->removeEventFilter(this); }
    int count = 0;
    std::string last;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        if (!qobject_cast<QWidget*>(watched)) return false;
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Space:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                ++count;
                last = watched->metaObject()->className();
                break;
            default:
                break;
        }
        return false;
    }
};
#pragma pop_macro("KeyRelease")
#pragma pop_macro("KeyPress")

TEST_F(PlayerWindowInHandsTest, FullScreenAndBackByEachWayComesBackIntoTheOwnWindow) {
    Play();
    ASSERT_TRUE(PictureMoves());
    const bool managed = wm_testing::WindowManagerRuns();
    const wm_testing::ScreenRect before = wm_testing::ScreenRectOf(window->winId());

    const auto enter = [&](Way way) {
        if (way == Way::DoubleClick) {
            const QPoint centre = Video()->mapToGlobal(Video()->rect().center());
            input.Click(centre);
            input.Click(centre);
        } else {
            auto* button = main->findChild<QWidget*>("fullscreenButton");
            input.Click(button->mapToGlobal(button->rect().center()));
        }
    };
    const QRect screen = window->screen()->geometry();
    int round = 0;
    const auto leave = [&](Way way) {
        if (way == Way::Escape) {
            input.Tap(XK_Escape);
            return;
        }
        if (way == Way::DoubleClick) {
            const QPoint centre = Video()->mapToGlobal(Video()->rect().center());
            input.Click(centre);
            input.Click(centre);
            return;
        }
        // In full screen the bar shows again once the pointer moves.
        auto* bar = main->findChild<PlayerController*>("widgetPlayerCtrl");
        auto* button = main->findChild<QWidget*>("fullscreenButton");
        // Where the person sees it: the window laid out at the full screen's size.
        if (managed) {
            ASSERT_TRUE(WaitFor([&] { return main->window()->geometry() == screen; }));
        }
        input.Move(Video()->mapToGlobal(QPoint(10 + round, 10)));
        ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && button->isVisible(); }));
        input.Click(button->mapToGlobal(button->rect().center()));
    };

    const struct {
        const char* name;
        Way in, out;
    } ways[] = {
        {"double-click, double-click", Way::DoubleClick, Way::DoubleClick},
        {"button, button", Way::Button, Way::Button},
        {"double-click, Esc", Way::DoubleClick, Way::Escape},
        {"button, Esc", Way::Button, Way::Escape},
    };
    for (round = 0; round < 5; ++round) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << way.name << ", round " << round);
            enter(way.in);
            ASSERT_TRUE(WaitFor([&] { return FullScreen(); }));
            // Once the window manager has answered; otherwise at once, before it has (leaving
            // then is when a window handed back could still be held by the manager).
            if (managed && round == 0) {
                ASSERT_TRUE(WaitFor([&] {
                    const auto rect = wm_testing::ScreenRectOf(main->window()->winId());
                    return rect.width == screen.width() && rect.height == screen.height();
                }));
            }
            leave(way.out);
            ASSERT_TRUE(WaitFor([&] {
                return !FullScreen() && main->window() == window.get() &&
                       wm_testing::ScreenRectOf(window->winId()) == before &&
                       window->geometry() ==
                           QRect(before.x, before.y, before.width, before.height) &&
                       wm_testing::ShownInside(main->winId(), window->winId());
            })) << Describe();
            EXPECT_EQ(ShownTopLevels(), 1);
            if (managed) {
                EXPECT_EQ(wm_testing::ManagedWindowsOf(getpid()).size(), 1u);
            }
            ASSERT_TRUE(main->isVisible());
        }
    }
    ASSERT_TRUE(PictureMoves());
}

TEST_F(PlayerWindowInHandsTest, KeysActOnceAsHotkeysWhicheverButtonWasPressedOrTabbedTo) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Play();
    ASSERT_TRUE(PictureMoves());
    auto* view = main->findChild<WidgetPlayerView*>();
    auto* play = Child<QAbstractButton>("buttonPlay");
    auto* volume = Child<QAbstractSlider>("volumeSlider");
    const auto paused = [&] { return play->isChecked() && view->Engine().GetState() == 3; };
    const auto playing = [&] { return !play->isChecked() && view->Engine().GetState() == 5; };
    ASSERT_TRUE(WaitFor(playing));
    // The history panel's button is among those a person reaches once the panel is open.
    input.Click(Child<QWidget>("recordsButton")->mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(WaitFor([&] { return Child<QWidget>("buttonClean")->isVisible(); }));

    KeySpy spy;
    // Where the player is: its own window, normal, the player's tab and the picture in front,
    // no menu open, no hotkey's key handed to a widget.
    const auto inPlace = [&]() -> testing::AssertionResult {
        if (!window->isVisible() || window->isMinimized() || window->isMaximized() ||
            window->isFullScreen())
            return testing::AssertionFailure() << "the window's state changed";
        if (QApplication::activePopupWidget())
            return testing::AssertionFailure() << "a menu opened";
        if (spy.count)
            return testing::AssertionFailure() << spy.count << " keys reached " << spy.last;
        if (!Child<QAbstractButton>("btnTabPlayer")->isChecked() ||
            Child<QStackedWidget>("stackedWidgetMain")->currentIndex() != 0 ||
            Child<QStackedWidget>("stackedWidget")->currentWidget() != view)
            return testing::AssertionFailure() << "the player left the front";
        return testing::AssertionSuccess();
    };
    const auto buttonWithKeyboard = [] {
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return focused ? focused->objectName().toStdString() : std::string();
    };
    // Space, the arrows, Tab and Space again; each hotkey is seen acting once before the next
    // key (a key that acted twice leaves the position or the volume a step off).
    const auto keys = [&]() -> testing::AssertionResult {
        input.Tap(XK_space);
        if (!WaitFor(paused)) return testing::AssertionFailure() << "Space did not pause";
        const int position = view->Engine().GetPosition();
        const auto near = [&](int target) {
            return WaitFor([&] { return std::abs(view->Engine().GetPosition() - target) < 1500; });
        };
        input.Tap(XK_Right);
        if (!near(position + 10000)) return testing::AssertionFailure() << "Right";
        input.Tap(XK_Left);
        if (!near(position)) return testing::AssertionFailure() << "Left";
        const int level = volume->value();
        input.Tap(XK_Up);
        if (!WaitFor([&] { return volume->value() == level + 5; }))
            return testing::AssertionFailure() << "Up";
        input.Tap(XK_Down);
        if (!WaitFor([&] { return volume->value() == level; }))
            return testing::AssertionFailure() << "Down";
        if (!paused()) return testing::AssertionFailure() << "paused no longer";
        input.Tap(XK_Tab);
        input.Tap(XK_space);
        if (!WaitFor(playing)) return testing::AssertionFailure() << "Space did not play";
        return testing::AssertionSuccess();
    };

    for (const char* name : {"buttonMenu", "btnTabPlayer", "btnTabShow", "buttonMin", "buttonMax",
                             "buttonClose", "buttonPlay", "buttonStop", "adLabel", "buttonVolume",
                             "fullscreenButton", "recordsButton", "buttonClean"}) {
        SCOPED_TRACE(name);
        auto* button = Child<QWidget>(name);
        ASSERT_TRUE(button && button->isVisible());
        PressOff(button);
        EXPECT_EQ(buttonWithKeyboard(), "");
        ASSERT_TRUE(inPlace());
        ASSERT_TRUE(keys());
        ASSERT_TRUE(inPlace());
    }
    // A click on the tab that is already in front, and on the history button, then Tab alone.
    for (const char* name : {"btnTabPlayer", "recordsButton", "recordsButton"}) {
        SCOPED_TRACE(name);
        input.Click(Child<QWidget>(name)->mapToGlobal(QPoint(5, 5)));
        ASSERT_TRUE(keys());
        ASSERT_TRUE(inPlace());
    }
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(testing::Message() << "Tab " << i);
        input.Tap(XK_Tab);
        EXPECT_EQ(buttonWithKeyboard(), "");
        ASSERT_TRUE(keys());
        ASSERT_TRUE(inPlace());
    }
}

TEST_F(PlayerWindowInHandsTest, TheTitleBarIsTheWindowsOnlyOneAndMovesResizesAndDrivesIt) {
    const bool managed = wm_testing::WindowManagerRuns();
    const auto rect = [&] { return wm_testing::ScreenRectOf(window->winId()); };
    const wm_testing::ScreenRect start = rect();
    if (managed) {
        EXPECT_EQ(wm_testing::FrameExtents(window->winId()), (std::vector<long>{0, 0, 0, 0}));
    }
    ASSERT_TRUE(Child<QWidget>("titleWidget")->isVisible());

    // A drag from `from` (in the main widget) by `delta`, in steps as a hand makes it. The
    // button is let go once the window follows (`following`): a window manager that took the
    // move over only after the release would wait for another one, which a busy machine made
    // happen now and then.
    const auto drag = [&](QPoint from, QPoint delta, const std::function<bool()>& following) {
        const QPoint global = main->mapToGlobal(from);
        input.Move(global);
        input.Button(true);
        // The hand moves once the window has taken the press (a window manager starts its move
        // from where the pointer is then).
        WaitFor([] { return QGuiApplication::mouseButtons() != Qt::NoButton; });
        for (int step = 1; step <= 8; ++step) {
            input.Move(global + delta * step / 8);
            QTest::qWait(20);  // the hand's pace, not a wait for a result
        }
        // A manager that takes over late starts from where the pointer is then: the hand
        // keeps moving a pixel to and fro until the window follows.
        bool nudge = false;
        EXPECT_TRUE(WaitFor([&] {
            if (following()) return true;
            nudge = !nudge;
            input.Move(global + delta - QPoint(nudge ? 1 : 0, 0));
            return false;
        })) << "the window does not follow the pointer";
        input.Button(false);
    };
    // Without a window manager the window follows every step of the pointer. A manager takes
    // over a moment after the press, and a step the hand made meanwhile may be lost to it.
    const int slack = managed ? 10 : 0;
    const auto follows = [&](int moved, int wanted) {
        return moved <= wanted && moved >= wanted - slack;
    };
    const auto text = [](const wm_testing::ScreenRect& r) {
        return testing::Message() << r.x << "," << r.y << " " << r.width << "x" << r.height;
    };
    // The title strip moves the window.
    drag(QPoint(200, 20), QPoint(80, 50), [&] { return rect().x != start.x; });
    ASSERT_TRUE(WaitFor([&] {
        const auto now = rect();
        return follows(now.x - start.x, 80) && follows(now.y - start.y, 50) &&
               now.width == start.width && now.height == start.height &&
               window->pos() == QPoint(now.x, now.y);
    })) << text(rect());
    const wm_testing::ScreenRect moved = rect();
    // The bottom right corner resizes it, and the player's form with it.
    drag(QPoint(main->width() - 2, main->height() - 2), QPoint(60, 40),
         [&] { return rect().width != moved.width; });
    ASSERT_TRUE(WaitFor([&] {
        const auto now = rect();
        return now.x == moved.x && now.y == moved.y && follows(now.width - moved.width, 60) &&
               follows(now.height - moved.height, 40) && main->width() == now.width &&
               main->height() == now.height;
    })) << text(rect());
    const wm_testing::ScreenRect resized = rect();

    // The title bar's buttons act on the window.
    const auto click = [&](const char* name) {
        auto* button = Child<QWidget>(name);
        input.Click(button->mapToGlobal(button->rect().center()));
    };
    click("buttonMax");
    ASSERT_TRUE(WaitFor([&] { return window->isMaximized(); }));
    if (managed) {
        const QRect screen = window->screen()->geometry();
        ASSERT_TRUE(WaitFor([&] {
            return rect() == wm_testing::ScreenRect{0, 0, screen.width(), screen.height()} &&
                   window->geometry() == screen;
        }));
    }
    ASSERT_TRUE(WaitFor([&] { return Child<QWidget>("buttonRestore")->isVisible(); }));
    click("buttonRestore");
    ASSERT_TRUE(WaitFor([&] {
        return !window->isMaximized() && rect() == resized &&
               window->geometry() == QRect(resized.x, resized.y, resized.width, resized.height);
    })) << text(rect())
        << " not " << text(resized) << (window->isMaximized() ? ", maximised" : "");
    click("buttonMin");
    ASSERT_TRUE(WaitFor([&] { return window->isMinimized(); }));
    if (managed) {
        ASSERT_TRUE(WaitFor([&] { return wm_testing::Iconified(window->winId()); }));
    }
    window->showNormal();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The click is aimed through Qt's idea of where the window is, which follows the window
    // manager's placement a moment after the window is back.
    ASSERT_TRUE(WaitFor([&] {
        return rect() == resized &&
               window->geometry() == QRect(resized.x, resized.y, resized.width, resized.height);
    })) << text(rect());
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); })) << text(rect());
    // A window manager that gives a window back may still hold the pointer for a moment, and
    // a click then reaches the manager, not the window: the close is clicked again, a few
    // times at most, until the window goes.
    bool closed = false;
    for (int i = 0; i < 3 && !closed; ++i) {
        if (i > 0) std::fprintf(stderr, "the close was not taken; clicked again\n");
        click("buttonClose");
        closed = WaitFor([&] { return !window->isVisible(); }, 5000);
    }
    ASSERT_TRUE(closed) << text(rect()) << ", Qt: " << window->geometry().x() << ","
                        << window->geometry().y();
    if (managed) {
        EXPECT_TRUE(WaitFor([&] { return wm_testing::ManagedWindowsOf(getpid()).empty(); }));
    }
}

}  // namespace
