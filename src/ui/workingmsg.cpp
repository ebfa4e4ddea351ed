/*
 * Keeps at most one working message alive through a guarded pointer. ShowWorkingMsg disables the
 * host, creates the window on its first call and reuses it after that. It sets the busy pointer
 * only once and waits for the window to reach the screen. HideWorkingMsg restores the pointer only
 * if this code set it, deletes the window (which empties the guarded pointer) and reactivates the
 * host.
 */
#include "ui/workingmsg.h"

#include "resources/strings.h"
#include "ui/windowshown.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>

namespace {

// A QPointer becomes null when its window is destroyed, whether by HideWorkingMsg or by a close
// under WA_DeleteOnClose. The next show then builds a new window.
QPointer<WorkingMsg>& loaded() {
    static QPointer<WorkingMsg> instance;
    return instance;
}

// Whether the busy pointer on the override stack is ours, so that showing twice and hiding once
// leaves the pointer normal, and a pointer someone else set stays theirs.
bool busyPointerSet = false;

// The window never changes size, so centring it once when it is loaded keeps it centred.
void centerOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = window->frameGeometry().size();
    window->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
}

} // namespace

WorkingMsg::WorkingMsg(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("WorkingMsg"));
    setAttribute(Qt::WA_DeleteOnClose);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(32, 32));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addWidget(Label1, 1);
    setFixedSize(320, 80);

    SetTitle(LoadResString(12000));
    SetMessage(LoadResString(12001));
    centerOnScreen(this);
}

WorkingMsg::~WorkingMsg() = default;

void WorkingMsg::SetMessage(const QString& TheMsg) {
    Label1->setText(TheMsg);
}

void WorkingMsg::SetTitle(const QString& TheTitle) {
    setWindowTitle(TheTitle);
}

WorkingMsg* WorkingMsg::current() {
    return loaded().data();
}

void ShowWorkingMsg(WorkingHost& window, const QString& message) {
    window.EnableForm(false);
    QPointer<WorkingMsg>& msg = loaded();
    // Showing again while the message is loaded only replaces its text and title. A new message is
    // parented to the host's top-level window, or to no window when the host has no widget.
    if (!msg) {
        QWidget* host = window.hostWidget();
        msg = new WorkingMsg(host ? host->window() : nullptr);
    }
    msg->SetMessage(message);
    msg->SetTitle(LoadResString(3500));
    msg->show();
    if (!busyPointerSet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyPointerSet = true;
    }
    // The wait uses its default limit. The processEvents after it lets the exposed window paint
    // before the caller's long step holds up the event loop.
    WaitUntilOnScreen(msg);
    QCoreApplication::processEvents();
}

void HideWorkingMsg(WorkingHost& window, AfterWorkingMsg after) {
    if (busyPointerSet) {
        QApplication::restoreOverrideCursor();
        busyPointerSet = false;
    }
    // When nothing is loaded this deletes nullptr, which does nothing, so a hide without a show
    // still restores the pointer and the form.
    delete loaded().data();
    if (after == AfterWorkingMsg::EnableForm)
        window.EnableForm(true);
    if (QWidget* host = window.hostWidget())
        host->window()->activateWindow();
    QCoreApplication::processEvents();
}
