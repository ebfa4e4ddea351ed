#pragma once

// What every test of Chronel stands on: scripted message boxes and file dialogs, a clock the test
// sets, the end of the program seen as an exception, settings in a temporary folder, and timer
// files copied from the built template or sample.

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/programend.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <vector>

// Failure messages show texts as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace testing_support {

struct Prompt {
    QString text;
    int buttons = 0;
    QString title;
};

// Answers message boxes from a queue and records every prompt. A box that opens with nothing
// scripted fails the test and answers with its default button, so a test never blocks.
class ScriptedMessages : public platform::MessageService {
public:
    // The next box is answered with answer; when expectedText is given, the prompt must contain it.
    void answerNext(int answer, const QString& expectedText = QString());
    int show(const QString& prompt, int buttons, const QString& title) override;

    const std::vector<Prompt>& prompts() const { return prompts_; }
    bool pending() const { return !answers_.empty(); }
    void clear();

private:
    struct Answer {
        int answer;
        QString expected;
    };
    std::deque<Answer> answers_;
    std::vector<Prompt> prompts_;
};

// File dialogs answer with scripted paths ("" = cancelled) and record what was asked.
class ScriptedFileDialogs : public platform::FileDialogService {
public:
    void answerNext(const QString& path) { answers_.push_back(path); }
    QString choose(const platform::FileDialogRequest& request) override;
    const std::vector<platform::FileDialogRequest>& requests() const { return requests_; }
    bool pending() const { return !answers_.empty(); }

private:
    std::deque<QString> answers_;
    std::vector<platform::FileDialogRequest> requests_;
};

class TestClock : public platform::Clock {
public:
    QDateTime now() const override { return now_; }
    void set(const QDateTime& t) { now_ = t; }
    void advanceSeconds(qint64 seconds) { now_ = now_.addSecs(seconds); }

private:
    QDateTime now_{QDate(2026, 3, 10), QTime(9, 0)};
};

class ThrowingEnd : public platform::ProgramEnd {
public:
    [[noreturn]] void end(int exitCode) override {
        ++ends;
        throw platform::ProgramEnded(exitCode);
    }
    int ends = 0;
};

// Runs action on the next modal window that opens (a dialog shown with exec()), from inside its
// event loop, so a test can press its buttons. A window that does not open within the time fails
// the test.
void onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 5000);

// The folder of the built program, with the template and the sample beside it.
QString binDir();
// A file's whole contents; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
// Overwrites one 4 KiB page, the given number of pages before the end of the file, with filler bytes.
void damagePage(const QString& path, int pageFromEnd);
QString templatePath();
QString samplePath();

// The base of every test: installs the scripted services and a clean settings store and process
// state, and checks afterwards that every scripted answer was used.
class ChronelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the template or the sample into the test's folder under the given name.
    QString copyTemplate(const QString& name = QStringLiteral("Firm.tdb"));
    QString copySample(const QString& name = QStringLiteral("Practice.tdb"));
    // Makes a copy the open timer file, as the program holds it.
    void openAsTimerFile(const QString& path);
    QString tempPath(const QString& name) const { return dir_.filePath(name); }

    QString setting(const QString& section, const QString& key);

    ScriptedMessages messages;
    ScriptedFileDialogs fileDialogs;
    TestClock clock;
    ThrowingEnd programEnd;

private:
    QTemporaryDir dir_;
    QTemporaryDir settingsDir_;
    QByteArray savedConfigHome_;
    bool hadConfigHome_ = false;
};

} // namespace testing_support
