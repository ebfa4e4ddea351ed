#include "platform/qtservices.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

namespace platform {

namespace {

// The window a message belongs to: the modal dialog in front, which the window system may not have
// made the active window yet; else the active window; else the main window.
QWidget* messageParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<QMainWindow*>(window))
            return window;
    return nullptr;
}

// A box is as wide as its text needs; a short text would leave the title bar too narrow for the
// title beside the window's icon and buttons, and the title would be cut.
void makeRoomForTitle(QMessageBox& box, const QString& title) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int width = QFontMetrics(titleFont).horizontalAdvance(title) + 4 * titleBar;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
}

} // namespace

int QtMessageService::show(const QString& prompt, int buttons, const QString& title) {
    // Centred over the window it belongs to.
    QMessageBox box(messageParent());
    box.setWindowTitle(title);
    QString text = prompt;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (buttons & 0x70) {
    case 16:
        box.setIcon(QMessageBox::Critical);
        break;
    case 32:
        box.setIcon(QMessageBox::Question);
        break;
    case 48:
        box.setIcon(QMessageBox::Warning);
        break;
    case 64:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    std::vector<std::pair<QMessageBox::StandardButton, int>> choices;
    switch (buttons & 0x7) {
    case 1:
        choices = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
        break;
    case 3:
        choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
    case 4:
        choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
        break;
    case 5:
        choices = {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, vbCancel}};
        break;
    default:
        choices = {{QMessageBox::Ok, vbOK}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& [button, answer] : choices)
        set |= button;
    box.setStandardButtons(set);
    const size_t defaultIndex = (buttons & 0x300) == vbDefaultButton2 && choices.size() > 1 ? 1 : 0;
    box.setDefaultButton(choices[defaultIndex].first);
    makeRoomForTitle(box, title);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& [button, answer] : choices)
        if (button == clicked)
            return answer;
    // closed without a button: the box's escape answer
    return choices.size() > 1 ? choices.back().second : vbOK;
}

QStringList nameFiltersOf(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        const QString patterns =
            QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
        if (text.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << text;
        else
            filters << text + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

ChooserDialog::ChooserDialog(const FileDialogRequest& request, QWidget* parent)
    : QFileDialog(parent, request.title, request.initialDir) {
    // Our own dialog, the same on every desktop: a desktop's dialog knows nothing of the checks below.
    setOption(QFileDialog::DontUseNativeDialog);
    setNameFilters(nameFiltersOf(request.filter));
    setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Whether an opened file exists, and what a name without an extension means, the caller decides.
    setFileMode(QFileDialog::AnyFile);
    // Whether an existing file may be replaced is the caller's own question, asked after its
    // other checks of the name.
    setOption(QFileDialog::DontConfirmOverwrite);
    if (request.save)
        setDefaultSuffix(request.defaultExt);
    selectFile(request.fileName);
}

void ChooserDialog::accept() {
    const auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = nameBox ? nameBox->text().trimmed() : QString();
    if (typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?'))) {
        if (auto* files = findChild<QFileSystemModel*>())
            files->setNameFilters(typed.split(QLatin1Char(';'), Qt::SkipEmptyParts));
        return;
    }
    QFileDialog::accept();
}

QString QtFileDialogService::choose(const FileDialogRequest& request) {
    ChooserDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace platform
