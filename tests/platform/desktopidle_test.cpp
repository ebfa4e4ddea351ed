// The desktop's idle time read from a real X server: an Xvfb of the test's own (it has the
// screen-saver extension), with input faked through XTest.

#include "platform/desktopidle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// Xlib's macros (None, Bool, Status) come last, after every header that uses those names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

class XvfbIdle : public ::testing::Test {
protected:
    void SetUp() override {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // The server chooses a display no one uses and writes its number to its output.
        server_ = std::make_unique<QProcess>();
        server_->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("320x240x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        ASSERT_TRUE(server_->waitForStarted(10000));
        QByteArray number;
        while (!number.contains('\n') && server_->waitForReadyRead(20000))
            number += server_->readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
        display_ = ':' + number.trimmed();
        for (int i = 0; i < 100 && !x_; ++i) {
            x_ = XOpenDisplay(display_.constData());
            if (!x_)
                QThread::msleep(100);
        }
        ASSERT_NE(x_, nullptr) << "Xvfb did not come up on " << display_.constData();
    }
    void TearDown() override {
        if (x_)
            XCloseDisplay(x_);
        if (server_) {
            server_->terminate();
            server_->waitForFinished(5000);
        }
    }
    void move(int x, int y) {
        XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
        XSync(x_, False);
    }

    QByteArray display_;
    std::unique_ptr<QProcess> server_;
    Display* x_ = nullptr;
};

TEST_F(XvfbIdle, NoInputReadsAsIdleAndAMotionResetsIt) {
    platform::DesktopIdleSource source(display_);
    move(10, 10);
    ASSERT_TRUE(source.idleMilliseconds()) << "the screen-saver extension answers";
    EXPECT_LT(*source.idleMilliseconds(), 1000);
    QThread::msleep(2500);
    const std::optional<qint64> idle = source.idleMilliseconds();
    ASSERT_TRUE(idle);
    EXPECT_GE(*idle, 2000) << "2.5 s without input";
    EXPECT_GE(*source.idleSeconds(), 2);
    move(50, 60);
    const std::optional<qint64> after = source.idleMilliseconds();
    ASSERT_TRUE(after);
    EXPECT_LT(*after, 1000) << "the motion was input";
    EXPECT_LT(*after, *idle);
}

TEST(DesktopIdleWithoutX, AnAbsentDisplayIsNoX11Source) {
    platform::DesktopIdleSource source(QByteArrayLiteral(":399"));
    // Without an X server the session's D-Bus monitor is asked; in a test there is none to answer,
    // and then idle time is unknown rather than zero.
    const std::optional<qint64> idle = source.idleSeconds();
    if (idle) {
        EXPECT_GE(*idle, 0);
    }
    EXPECT_EQ(source.available(), idle.has_value());
}

} // namespace
