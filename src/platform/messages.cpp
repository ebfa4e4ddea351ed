/*
 * Keeps one process-wide message service and one file-dialog service, each falling back to a
 * silent one when none is installed. The silent box answers every prompt with its default button,
 * and the silent dialog answers with an empty name, which callers read as a cancel.
 */
#include "platform/messages.h"

#include "resources/strings.h"

namespace platform {

namespace {

class SilentMessages : public MessageService {
public:
    int show(const QString&, int buttons, const QString&) override { return defaultAnswer(buttons); }
};

class NoFileDialog : public FileDialogService {
public:
    QString choose(const FileDialogRequest&) override { return {}; }
};

SilentMessages silentMessages;
MessageService* installedMessages = nullptr;
NoFileDialog noFileDialog;
FileDialogService* installedDialog = nullptr;

} // namespace

int defaultAnswer(int buttons) {
    // Only the second-button flag counts here; any other default-button bits pick the first
    // answer.
    const bool secondIsDefault = (buttons & 0x300) == vbDefaultButton2;
    switch (buttons & 0x7) {
    case 1:
        return secondIsDefault ? vbCancel : vbOK; // OK, Cancel
    case 3:
        return secondIsDefault ? vbNo : vbYes; // Yes, No, Cancel
    case 4:
        return secondIsDefault ? vbNo : vbYes; // Yes, No
    case 5:
        return secondIsDefault ? vbCancel : 4; // Retry, Cancel
    // Every other button set, OK only among them, answers OK.
    default:
        return vbOK;
    }
}

QString quotedValue(const QString& value) {
    const int limit = MessageService::instance().quotedValueLimit();
    // A limit of zero or less quotes every value whole; with a limit of 5, "abcdefg" becomes
    // "abcde…".
    if (limit <= 0 || value.size() <= limit)
        return value;
    return value.left(limit) + QChar(0x2026);
}

MessageService& MessageService::instance() {
    return installedMessages ? *installedMessages : silentMessages;
}

void MessageService::install(MessageService* service) {
    installedMessages = service;
}

FileDialogService& FileDialogService::instance() {
    return installedDialog ? *installedDialog : noFileDialog;
}

void FileDialogService::install(FileDialogService* service) {
    installedDialog = service;
}

} // namespace platform

int ShowMsg(const QString& prompt, int buttons, const QString& title) {
    // Only a null title gets the program's own from the string resources; an empty but non-null
    // title is passed on as given.
    const QString shownTitle = title.isNull() ? LoadResString(3500) : title;
    return platform::MessageService::instance().show(prompt, buttons, shownTitle);
}
