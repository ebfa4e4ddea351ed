/*
 * Builds the two dialogs about time away from input and keeps the per-user setting behind them.
 * IdleQuestion shows a question with three buttons, records which one was pressed and accepts; the
 * caller reads answer() after exec(). IdleTime reads the stored minutes through idleMinutesSetting
 * to set up its check box and spin box. On OK it writes the chosen minutes, or 0 when the box is
 * unchecked, through saveIdleMinutesSetting and then accepts.
 */
#include "app/idledialogs.h"

#include "platform/idle.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"
#include "ui/fixedsize.h"
#include "ui/winpos.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The same key is used for reading and saving.
const QString kIdleMinutes = QStringLiteral("IdleMinutes");

QPushButton* addButton(QDialog* dialog, QBoxLayout* row, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, dialog);
    button->setObjectName(name);
    // Off, so that Enter presses only the button made the default and no other button that holds
    // focus.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

IdleQuestion::IdleQuestion(const QString& question, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IdleQuestion"));
    setWindowTitle(LoadResString(3500));
    auto* layout = new QVBoxLayout(this);
    // Carriage returns in the question become line breaks in the label.
    auto* text = new QLabel(QString(question).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* keep = addButton(this, row, QStringLiteral("Keep"), QStringLiteral("&Keep"));
    QPushButton* remove = addButton(this, row, QStringLiteral("Remove"), QStringLiteral("&Remove"));
    QPushButton* stop =
        addButton(this, row, QStringLiteral("RemoveAndStop"), QStringLiteral("Remove and &Stop"));
    layout->addLayout(row);
    keep->setDefault(true);
    // Each button records its answer before accepting. Escape or closing leaves the initial Keep.
    connect(keep, &QPushButton::clicked, this, [this] {
        answer_ = IdleAnswer::Keep;
        accept();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        answer_ = IdleAnswer::Remove;
        accept();
    });
    connect(stop, &QPushButton::clicked, this, [this] {
        answer_ = IdleAnswer::RemoveAndStop;
        accept();
    });
    FixDialogSize(this, 420);
    CWinPos::Center(this);
}

int idleMinutesSetting() {
    bool ok = false;
    const int minutes = GetSetting(App().AppName, reg::Startup, kIdleMinutes,
                                   QString::number(ActivityTimer::kDefaultIdleMinutes))
                            .trimmed()
                            .toInt(&ok);
    // Surrounding spaces are ignored. Text that is not a number, or a negative number, gives the
    // default: " 20 " gives 20, "abc" gives the default. 0 is kept.
    return ok && minutes >= 0 ? minutes : static_cast<int>(ActivityTimer::kDefaultIdleMinutes);
}

void saveIdleMinutesSetting(int minutes) {
    SaveSetting(App().AppName, reg::Startup, kIdleMinutes, QString::number(minutes));
}

IdleTime::IdleTime(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IdleTime"));
    setWindowTitle(QStringLiteral("Time Away"));
    auto* layout = new QVBoxLayout(this);
    const int minutes = idleMinutesSetting();
    Check1 = new QCheckBox(QStringLiteral("&Ask what to do with time away while the clock runs"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    // 0 (off) leaves the box unchecked and the spin box disabled, showing the default.
    Check1->setChecked(minutes > 0);
    layout->addWidget(Check1);
    auto* row = new QHBoxLayout;
    auto* after = new QLabel(QStringLiteral("after"), this);
    Minutes = new QSpinBox(this);
    Minutes->setObjectName(QStringLiteral("Minutes"));
    // A saved value is never 0 from the spin box; 0 comes only from the unchecked box.
    Minutes->setRange(1, 480);
    Minutes->setValue(minutes > 0 ? minutes : static_cast<int>(ActivityTimer::kDefaultIdleMinutes));
    Minutes->setEnabled(minutes > 0);
    auto* unit = new QLabel(QStringLiteral("minutes without keyboard or mouse input, or asleep."), this);
    row->addWidget(after);
    row->addWidget(Minutes);
    row->addWidget(unit, 1);
    layout->addLayout(row);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    Status->setText(platform::IdleSource::instance().available()
                        ? QStringLiteral("This desktop tells how long it has had no input.")
                        : QStringLiteral("Idle detection is unavailable on this desktop: only a sleep of the "
                                         "computer (or a frozen program) is noticed."));
    layout->addWidget(Status);
    // The spin box is usable only while the box is checked.
    connect(Check1, &QCheckBox::toggled, Minutes, &QWidget::setEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkButton = new QPushButton(LoadResString(501), this);
    OkButton->setObjectName(QStringLiteral("Button(0)"));
    OkButton->setDefault(true);
    auto* cancel = new QPushButton(LoadResString(5002), this);
    cancel->setObjectName(QStringLiteral("Button(1)"));
    buttons->addWidget(OkButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &IdleTime::save);
    // Cancel closes without writing anything.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FixDialogSize(this, 420);
    CWinPos::Center(this);
}

void IdleTime::save() {
    // Unchecked saves 0 whatever the spin box shows.
    saveIdleMinutesSetting(Check1->isChecked() ? Minutes->value() : 0);
    accept();
}
