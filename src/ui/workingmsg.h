#pragma once

#include <QWidget>

class QLabel;

// A window that starts a long step under the working message: it disables what the user must not
// touch meanwhile (EnableForm) and is made active again afterwards.
class WorkingHost {
public:
    virtual ~WorkingHost() = default;
    virtual void EnableForm(bool enable) = 0;
    virtual QWidget* hostWidget() = 0;
};

// The working message: a small modeless window with one line of text and a picture, and no close,
// minimise or maximise buttons. It is loaded by ShowWorkingMsg and unloaded by HideWorkingMsg;
// there is at most one.
class WorkingMsg : public QWidget {
    Q_OBJECT
public:
    // Loading sets the placeholder title and text and centres the window on the screen.
    explicit WorkingMsg(QWidget* parent = nullptr);
    ~WorkingMsg() override;

    void SetMessage(const QString& TheMsg);
    void SetTitle(const QString& TheTitle);

    // The loaded working message, or nullptr.
    static WorkingMsg* current();

    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
};

// Disables the window (EnableForm false), shows the message with the program's title, sets the
// busy pointer and lets the message paint before the long step starts.
void ShowWorkingMsg(WorkingHost& window, const QString& message);
// What becomes of the window's form once the message is down.
enum class AfterWorkingMsg {
    EnableForm,
    // The caller goes on at once with a step that keeps the window disabled: turning the form on for
    // no event in between would only paint its controls on and then off again.
    KeepFormOff,
};

// Restores the pointer, unloads the message, enables the window (unless told to keep it off) and
// makes it the active window.
void HideWorkingMsg(WorkingHost& window, AfterWorkingMsg after = AfterWorkingMsg::EnableForm);
