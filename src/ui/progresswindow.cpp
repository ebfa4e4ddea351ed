/*
 * Shows a dialog with a percentage bar and a Cancel button, and runs a subclass's job once, after
 * the window is first shown. The job reports 64-bit counts through setRange and setValue. Cancel
 * and Escape only set a flag that the job polls while it runs.
 */
#include "ui/progresswindow.h"

#include "resources/strings.h"
#include "ui/fixedsize.h"
#include "ui/winpos.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdint>
#include <limits>

ProgressWindow::ProgressWindow(const QString& name, const QString& title, const QString& cancelName,
                               int minWidth, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(name);
    setWindowTitle(title);
    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setInvertDrawing(true);
    Picture1->setBarFrame(true);
    Picture1->setMinimumSize(300, 22);
    cancel_ = new QPushButton(LoadResString(5002), this);
    cancel_->setObjectName(cancelName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Picture1);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
    bar_.Picture(Picture1);
    FixDialogSize(this, minWidth);
    CWinPos::Center(this);
}

void ProgressWindow::setRange(qint64 total) {
    scale_ = 1;
    // Halve the count until it fits the bar's 32-bit range. For example, a total of 5,000,000,000
    // gives scale_ 4 and a range of 1,250,000,000.
    while (total / scale_ > std::numeric_limits<std::int32_t>::max())
        scale_ *= 2;
    // Keeps the range at least 1, even when the total is 0.
    bar_.Range(static_cast<std::int32_t>(std::max<qint64>(1, total / scale_)));
    bar_.Count(0);
}

void ProgressWindow::setValue(qint64 done) {
    // Uses the scale_ chosen by setRange, so setRange must be called first.
    bar_.ShowProgress(static_cast<std::int32_t>(done / scale_));
}

void ProgressWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // If the window is shown again, run() is not started a second time.
    if (started_)
        return;
    started_ = true;
    // With a zero delay, run() starts only after showEvent has returned to the event loop.
    QTimer::singleShot(0, this, [this] {
        running_ = true;
        cancelRequested_ = false;
        run();
        running_ = false;
    });
}

// Escape asks to stop, like Cancel.
void ProgressWindow::reject() {
    if (running_)
        cancelRequested_ = true;
    else
        QDialog::reject();
}
