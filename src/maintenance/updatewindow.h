#pragma once

// The window shown while an older timer file is converted: a percentage bar and Cancel.

#include "maintenance/update.h"
#include "ui/percentbar.h"

#include <QDialog>

class QPushButton;

class Update : public QDialog, private platform::Progress {
    Q_OBJECT
public:
    explicit Update(QWidget* parent = nullptr);

    // The data versions of the file and of the template, set by the caller.
    qint16 OldVer = 0;
    qint16 NewVer = 0;
    // 0 updated, 1 failed, 2 cancelled.
    qint16 ReturnVal = 0;

    // Converts the timer file (closed); shows itself while it works.
    int DoUpdate();

    PictureBox* Picture1 = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    // Escape stops the update, as Cancel does; the window goes only when the update is over.
    void reject() override;

private:
    void setRange(qint64 total) override;
    void setValue(qint64 done) override;
    bool cancelRequested() override;

    PercentBar bar_;
    qint64 range_ = 1;
    bool cancelled_ = false;
    bool running_ = false;
};
