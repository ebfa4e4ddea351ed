#pragma once

#include "ui/onetimeguide.h"
#include "ui/progresswindow.h"

#include "interchange/listimport.h"
#include "platform/progress.h"
#include "ui/percentbar.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QWidget;

// The one-time guide before an import.
class ImportGuide : public OneTimeGuide {
    Q_OBJECT
public:
    explicit ImportGuide(QWidget* parent = nullptr);
};

// The import's progress window: runs the import when first shown, with its bar and Cancel, and
// asks the reconciliation's questions with the Merge and ReplacementName windows.
class Import : public ProgressWindow, public interchange::ImportQuestions {
    Q_OBJECT
public:
    Import(QString path, QWidget* parent = nullptr);
    bool ReturnVal = false;
    QPushButton* Button1;

    // interchange::ImportQuestions
    MergeAnswer askUnseenEntry(const QString& listName, const QString& itemName, qint32 itemId,
                               const dao::Recordset& candidates, qint32* replacementId) override;
    qint32 askReplacementName(int replaceType, const QString& name,
                              const dao::Recordset& candidates) override;
    void readingFinished() override;
    void importCommitted() override;
    bool wantsPreview() override;
    PreviewAnswer previewImport(const interchange::ImportPreview& preview) override;

protected:
    void run() override;

private:
    QString path_;
};

// What the import command asks of the main window.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    virtual QWidget* hostWidget() = 0;
    virtual bool timerIsRunning() const = 0;
    // Disables or enables the main window while the lists are reloaded.
    virtual void EnableForm(bool enable) = 0;
    // After a committed import: the current-activity list again, and every menu.
    virtual void importDone() = 0;
    virtual void activateWindow() = 0;
};

// File, Import: the guide, the file, the run, and the main window brought up to date.
void ImportLists(ImportHost& host);
