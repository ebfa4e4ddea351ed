/*
 * Shows a progress bar and a Cancel button while converting the timer file, and acts as the
 * progress sink for TimerFileUpdate. DoUpdate passes the versions on, shows the dialog and runs
 * the conversion with running_ set. The conversion reports through setRange and setValue and polls
 * cancelRequested; a Cancel click or a close only sets cancelled_.
 */
#include "maintenance/updatewindow.h"

#include "resources/strings.h"
#include "ui/winpos.h"

#include <QApplication>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>

Update::Update(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Update"));
    setWindowTitle(LoadResString(11500));
    // no control box: the update ends through Cancel or by finishing
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setInvertDrawing(true);
    Picture1->setBarFrame(true);
    Picture1->setMinimumSize(300, 24);
    layout->addWidget(Picture1);
    Cancel = new QPushButton(LoadResString(5002), this);
    Cancel->setObjectName(QStringLiteral("Button(0)"));
    layout->addWidget(Cancel, 0, Qt::AlignHCenter);
    connect(Cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    bar_.Picture(Picture1);
    CWinPos::Center(this);
}

int Update::DoUpdate() {
    cancelled_ = false;
    if (!isVisible())
        show();
    TimerFileUpdate update(*this);
    update.OldVer = OldVer;
    update.NewVer = NewVer;
    // Clearing pops every override cursor, so repeated busy calls leave no hourglass behind.
    update.setBusyPointer = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
    };
    // running_ returns to its earlier value when DoUpdate exits, even by exception, so reject
    // closes the dialog again.
    const QScopedValueRollback<bool> running(running_, true);
    ReturnVal = static_cast<qint16>(update.DoUpdate());
    return ReturnVal;
}

void Update::reject() {
    // Escape or closing during a run asks for cancellation instead of closing.
    if (running_)
        cancelled_ = true;
    else
        QDialog::reject();
}

// The bar counts in its own 32-bit units; a run of more rows is scaled down to fit.
void Update::setRange(qint64 total) {
    // A total of zero or less becomes 1, so setValue never divides by zero.
    range_ = std::max<qint64>(1, total);
    bar_.Range(static_cast<std::int32_t>(std::min<qint64>(range_, 1000000)));
    bar_.Count(0);
}

void Update::setValue(qint64 done) {
    // For example, range 4,000,000 and done 1,000,000 shows 250,000 of 1,000,000.
    const qint64 scaled = range_ <= 1000000 ? done : done * 1000000 / range_;
    bar_.ShowProgress(static_cast<std::int32_t>(scaled));
}

bool Update::cancelRequested() {
    // Pumping events here lets a Cancel click reach cancelled_ while the update runs on this
    // thread.
    QCoreApplication::processEvents();
    return cancelled_;
}
