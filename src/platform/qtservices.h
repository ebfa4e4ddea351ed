#pragma once

#include "platform/messages.h"

#include <QFileDialog>
#include <QStringList>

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

// The toolkit's name filters of a "Text|pattern|Text|pattern" filter ("Timer Files (*.tdb)|*.tdb"):
// a text that already ends with its patterns in parentheses is taken as it stands.
QStringList nameFiltersOf(const QString& filter);

// The file dialog a request asks for: title, filters, folder, the start name in the name box
// ("*.tdb" too), and no check of its own whether the file exists nor question about replacing it
// (the caller checks what was chosen and asks its own questions).
// A name typed with a wildcard narrows the list of files instead of choosing a file.
class ChooserDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit ChooserDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

    void accept() override;
};

} // namespace platform
