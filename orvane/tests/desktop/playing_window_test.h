// The player control under X with the real engine and a test video of its own, for the tests
// of the windows it plays in: what is played, and whether the picture moves on the screen.
#pragma once

#include <QGuiApplication>

#include "engine_library.h"
#include "main_widget_fixture.h"
#include "picture_sample.h"
#include "testsupport/media.h"
#include "widget_player_view.h"
#include "window/x11_window.h"

namespace main_widget_testing {

class PlayingWindowTest : public MainWidgetTest {
protected:
    void SetUp() override {
        MainWidgetTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(testsupport::MakeTestVideo(temp.file("clip.mp4"), 120));
        SetEngineFolder(QStringLiteral(ORVANE_ENGINE_DIR));
    }
    void TearDown() override {
        SetEngineFolder(QString());
        MainWidgetTest::TearDown();
    }

    // Plays the test video in `main`, as a request of the player's own does.
    void Play() {
        QMetaObject::invokeMethod(
            main, "PlayVideo", Qt::QueuedConnection,
            Q_ARG(QVariantMap, (QVariantMap{{"type", 6}, {"url", temp.file("clip.mp4").c_str()}})));
    }
    // The engine's video window: its id, and the widget of this process it is.
    unsigned long VideoWindowId() {
        auto* view = main->findChild<WidgetPlayerView*>();
        return view ? view->Engine().GetConfig(20).toULong() : 0;
    }
    QWidget* Video() { return QWidget::find(VideoWindowId()); }
    // True once the engine's window is still a window of the display and the picture in it
    // has changed a few times as the screen shows it; false after a minute.
    bool PictureMoves() {
        if (!platform::window::IsWindow(VideoWindowId())) return false;
        quint64 last = 0;
        int changes = 0;
        return WaitFor(
            [&] {
                const QWidget* video = Video();
                if (!video || !video->isVisible() || video->width() < 16) return false;
                const PictureSample sample = SamplePicture(GrabFromScreen(*video));
                if (sample.picture && sample.digest != last) {
                    last = sample.digest;
                    ++changes;
                }
                return changes > 3;
            },
            60000);
    }
};

}  // namespace main_widget_testing
