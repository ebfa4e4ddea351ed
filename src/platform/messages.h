#pragma once

#include <QString>

namespace platform {

// Message box button and icon codes, and the answers.
enum MsgCode {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNo = 4,
    vbCritical = 16,
    vbExclamation = 48,
    vbDefaultButton2 = 256,
};
enum MsgAnswer { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// The one message box of the program. The program shows a real box; tests install a scripted one.
class MessageService {
public:
    virtual ~MessageService() = default;
    // prompt lines are joined by a single carriage return.
    virtual int show(const QString& prompt, int buttons, const QString& title) = 0;
    // The longest value taken from a file that a message quotes whole; 0 for no limit (the boxes).
    virtual int quotedValueLimit() const { return 0; }

    static MessageService& instance();
    // Not owned; nullptr removes it (then every prompt answers as if the default button was pressed).
    static void install(MessageService* service);
};

// A prompt that nobody can see answers with its default button.
int defaultAnswer(int buttons);

// A value from a file as a message quotes it: cut, with "…", to the message service's limit.
QString quotedValue(const QString& value);

// The file dialog of the program: open or save, with title, filter ("Text|*.ext|..."), default
// extension, initial folder and name. An empty answer means the user cancelled.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;
    QString defaultExt;
    QString initialDir;
    QString fileName;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual QString choose(const FileDialogRequest& request) = 0;

    static FileDialogService& instance();
    static void install(FileDialogService* service);
};

} // namespace platform

// The message box with the program's title " Chronel" unless another is given.
int ShowMsg(const QString& prompt, int buttons = 0, const QString& title = QString());
