#pragma once

// The window of a long run (the list import, the export): a percentage bar and a Cancel button. The
// run starts once the window is shown; Cancel and Escape ask it to stop at its next safe point, and
// the window goes only when the run is over.

#include "platform/progress.h"
#include "ui/percentbar.h"

#include <QDialog>

class QPushButton;

class ProgressWindow : public QDialog, public platform::Progress {
    Q_OBJECT
public:
    // cancelName is the Cancel button's object name.
    ProgressWindow(const QString& name, const QString& title, const QString& cancelName, int minWidth,
                   QWidget* parent = nullptr);

    PictureBox* Picture1 = nullptr;
    QPushButton* cancelButton() const { return cancel_; }

    // platform::Progress; any count fits the bar, whose own counts are 32-bit.
    void setRange(qint64 total) override;
    void setValue(qint64 done) override;
    bool cancelRequested() override { return cancelRequested_; }

protected:
    // The run, called once after the window is first shown; it closes the window with done().
    virtual void run() = 0;
    bool running() const { return running_; }
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QPushButton* cancel_ = nullptr;
    PercentBar bar_;
    qint64 scale_ = 1;
    bool cancelRequested_ = false;
    bool started_ = false;
    bool running_ = false;
};
