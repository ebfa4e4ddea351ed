/*
 * Supplies MainWindowTest, which builds the main window and loads it as start-up would, keeping it
 * in window for the test. TearDown closes and deletes the window before the base fixture's own
 * teardown. Helpers look commands up by object name to read their enabled state or trigger them,
 * and kAlwaysOn lists the commands expected to be on in every state.
 */
#pragma once

// The main window's test fixture: the program started as its start-up does, and helpers to read the
// menus' enabled states and trigger their commands.

#include "app/currentjob.h"
#include "app/prefsdialogs.h"
#include "platform/qtservices.h"
#include "platform/settings.h"
#include "platform/singleinstance.h"
#include "resources/strings.h"
#include "store/state.h"
#include "store/timerfile.h"
#include "test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/wait.h>
#include <unistd.h>

namespace currentjob_testing {

using namespace testing_support;

inline QString res(int n) {
    return LoadResString(n);
}

class MainWindowTest : public ChronelTest {
protected:
    // close() runs before delete, so the window's orderly end happens while the base fixture's
    // state still exists.
    void TearDown() override {
        if (window) {
            window->close();
            delete window;
        }
        ChronelTest::TearDown();
    }

    // Starts the program as its start-up does, with the given command line.
    void start(const QString& commandLine = QString()) {
        // A failed ASSERT ends only this helper. window is already set by then, so TearDown still
        // deletes it.
        window = new CurrentJob;
        ASSERT_TRUE(window->Load(commandLine));
    }
    // The start-up database setting is written first because Load, given an empty command line,
    // reads the file from it.
    void startWith(const QString& databaseSetting) {
        SaveSetting(App().AppName, reg::Startup, reg::Database, databaseSetting);
        start();
    }

    // A name is looked up first as an action, then as a menu (its menu action carries the state),
    // then as a widget. An unknown name fails the test and counts as disabled.
    bool enabled(const QString& name) {
        if (auto* action = window->findChild<QAction*>(name))
            return action->isEnabled();
        if (auto* menu = window->findChild<QMenu*>(name))
            return menu->menuAction()->isEnabled();
        auto* widget = window->findChild<QWidget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget && widget->isEnabled();
    }

    void expectEnabled(const QStringList& on, const QStringList& off) {
        for (const QString& name : on)
            EXPECT_TRUE(enabled(name)) << name.toStdString() << " should be enabled";
        for (const QString& name : off)
            EXPECT_FALSE(enabled(name)) << name.toStdString() << " should be disabled";
    }

    void trigger(const QString& name) {
        auto* action = window->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        action->trigger();
    }

    // Stays null until start() runs. Tests that delete the window themselves reset it to null so
    // TearDown skips it.
    CurrentJob* window = nullptr;
};

inline const QStringList kAlwaysOn = {
    "FileMenuNewDB",    "FileOpenDatabase",   "FileMenuRestore",    "FileMenuRebuild", "Exit", "Help",
    "HelpMenuContents", "HelpMenuThisWindow", "HelpMenuHelpOnHelp", "HelpMenuAbout",   "File"};

} // namespace currentjob_testing
