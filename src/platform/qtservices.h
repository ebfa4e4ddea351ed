#pragma once

#include "platform/messages.h"

namespace platform {

// The real message box: lines joined by a carriage return are shown as lines.
class QtMessageService : public MessageService {
public:
    int show(const QString& prompt, int buttons, const QString& title) override;
};

class QtFileDialogService : public FileDialogService {
public:
    QString choose(const FileDialogRequest& request) override;
};

} // namespace platform
