/*
 * Builds the Preferences dialogs and the per-user settings helpers behind them. Each dialog fills
 * its controls from stored values in its constructor. Its OK handler writes them back and accepts,
 * while Cancel only rejects, so nothing changes until OK. RememberActs and DefaultName update both
 * Prefs() and the stored setting. ImportExportPrefs hands its values to the interchange module.
 * Reminder goes through saveReminderSettings, the counterpart of reminderSettings.
 */
#include "app/prefsdialogs.h"

#include "interchange/exportcheck.h"
#include "interchange/importpreview.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "store/timerfile.h"
#include "ui/fixedsize.h"
#include "ui/typeaheadbox.h"
#include "ui/winpos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kStartup = QStringLiteral("Prefs - Startup");

// Adds a right-aligned row of OK, Cancel and Help buttons and returns them in that order. Cancel
// and Help are wired here, but OK is left for the caller to connect to its own save, which decides
// whether to accept. helpContext is captured by value, so each dialog's Help opens its own topic.
std::array<QPushButton*, 3> addButtons(QDialog* dialog, QBoxLayout* layout, int helpContext) {
    std::array<QPushButton*, 3> buttons{};
    auto* row = new QHBoxLayout;
    row->addStretch();
    const int captions[3] = {501, 5002, 1001};
    for (int i = 0; i < 3; ++i) {
        buttons[static_cast<size_t>(i)] = new QPushButton(LoadResString(captions[i]), dialog);
        buttons[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        row->addWidget(buttons[static_cast<size_t>(i)]);
    }
    layout->addLayout(row);
    buttons[0]->setDefault(true);
    QObject::connect(buttons[1], &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(buttons[2], &QPushButton::clicked, dialog,
                     [helpContext] { platform::HelpService::instance().showContext(helpContext); });
    return buttons;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// RememberActs

RememberActs::RememberActs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RememberActs"));
    setWindowTitle(LoadResString(10000));
    auto* layout = new QVBoxLayout(this);
    Label1 =
        new QLabel(QStringLiteral("Enter the number of days for which activities will be appended to the "
                                  "Activity Templates section of the Current Activity List."),
                   this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    Text1 = new QLineEdit(QString::number(Prefs().RecentDays), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The length cap only limits typing. ParseRecentDays still checks the range, since "999999"
    // fits six characters but exceeds 32000.
    Text1->setMaxLength(6);
    layout->addWidget(Text1);
    Button = addButtons(this, layout, 1200);
    connect(Button[0], &QPushButton::clicked, this, &RememberActs::save);
    FixDialogSize(this, 360);
    CWinPos::Center(this);
}

// The number comes up selected, so that typing replaces it.
void RememberActs::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Text1->setFocus();
    Text1->selectAll();
}

// Rejects text that does not parse as a finite number or falls outside 0 to 32000, leaving *days
// untouched. Trimming allows surrounding spaces. For example " 12.5 " gives 12 and "13.5" gives
// 14, while "32000.4" and "-1" are rejected.
bool RememberActs::ParseRecentDays(const QString& text, int* days) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 32000)
        return false;
    *days = static_cast<int>(std::nearbyint(value)); // halves go to the even neighbour
    return true;
}

void RememberActs::save() {
    int days = 0;
    // On bad input the message appears and the dialog stays open with the old preference kept,
    // because neither Prefs() nor the setting has been touched yet.
    if (!ParseRecentDays(Text1->text(), &days)) {
        ShowMsg(LoadResString(10001));
        return;
    }
    Prefs().RecentDays = days;
    CPrefs::SaveStrSetting(kStartup, QStringLiteral("RecentDays"),
                           platform::numText(static_cast<qint64>(days)));
    accept();
}

// ---------------------------------------------------------------------------------------------
// DefaultName

DefaultName::DefaultName(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DefaultName"));
    setWindowTitle(LoadResString(5000));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(
        QStringLiteral("Choose the name of the person whose time is to be tracked. This is usually "
                       "your name."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);

    names_ = new TypeAheadBox(QStringLiteral("Combo1"), QStringLiteral("ComboEdit1"), this);
    Combo1 = names_->combo();
    ComboEdit1 = names_->edit();
    layout->addWidget(names_);

    Check1 = new QCheckBox(LoadResString(5001), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(Check1);
    Button = addButtons(this, layout, 1100);
    connect(Button[0], &QPushButton::clicked, this, &DefaultName::save);

    // The recordset opened here stays with the list for the dialog's life and is closed in the
    // destructor.
    names_->setList(GetRecordSet(QStringLiteral("Employees Vendors And Other Names"), dao::dbOpenDynaset),
                    LoadResString(5005), LoadResString(5006));
    // after the pair has moved its recordset to the chosen entry
    connect(Combo1, &QComboBox::currentIndexChanged, this, &DefaultName::nameChosen);
    // The check box starts from the stored billable flag. Choosing a name later may overwrite it
    // from that name's record in nameChosen.
    Check1->setChecked(Prefs().Billable != 0);
    setTabOrder(ComboEdit1, Check1);
    FixDialogSize(this, 380);
    CWinPos::Center(this);
}

DefaultName::~DefaultName() {
    // The combo's signals are cut first, so that tearing down names_ cannot call nameChosen on a
    // half-destroyed box. The recordset is held in a local so it can still be closed after the box
    // is deleted.
    disconnect(Combo1, nullptr, this, nullptr);
    dao::Recordset rs = names_->list().RecordSet();
    delete names_;
    rs.Close();
}

void DefaultName::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list is filled and positioned on the saved default name only on the first show, so
    // hiding and showing the dialog again keeps what the user typed.
    if (activated_)
        return;
    activated_ = true;
    names_->list().AlignEditControl();
    names_->list().ReFill();
    names_->list().FindFirst(Prefs().DefaultName);
    ComboEdit1->setFocus();
}

void DefaultName::nameChosen() {
    // An index below zero means no entry is chosen, so there is no item data to look up.
    if (Combo1->currentIndex() < 0)
        return;
    try {
        const qint32 id = names_->list().ItemData();
        dao::Recordset rs = names_->list().RecordSet();
        // Finds the chosen entry's row by its item data id. If a row is found, the check box
        // follows that row's Type: checked for any type other than 2. With no match, the box is
        // left as it was.
        rs.FindFirst(LoadResString(4506) + QString::number(id));
        if (!rs.NoMatch())
            Check1->setChecked(rs.value(QStringLiteral("Type")).toInt() != 2);
    } catch (const dao::DbError&) {
        // no entry is chosen
    }
}

void DefaultName::save() {
    auto& prefs = Prefs();
    prefs.DefaultName = ComboEdit1->text();
    // An empty name removes the stored setting instead of storing an empty string. The delete is
    // skipped when nothing non-empty is stored.
    if (prefs.DefaultName.isEmpty()) {
        if (!CPrefs::GetStrSetting(kStartup, QStringLiteral("DefaultName"), QString()).isEmpty())
            CPrefs::DeleteStrSetting(kStartup, QStringLiteral("DefaultName"));
    } else {
        CPrefs::SaveStrSetting(kStartup, QStringLiteral("DefaultName"), prefs.DefaultName);
    }
    prefs.Billable = Check1->isChecked() ? 1 : 0;
    CPrefs::SaveStrSetting(kStartup, QStringLiteral("Billable"),
                           platform::numText(static_cast<qint64>(prefs.Billable)));
    accept();
}

// ---------------------------------------------------------------------------------------------
// ImportExportPrefs

ImportExportPrefs::ImportExportPrefs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ImportExportPrefs"));
    setWindowTitle(QStringLiteral("Import and Export"));
    auto* layout = new QVBoxLayout(this);
    Check1 =
        new QCheckBox(QStringLiteral("&Show what an import changes in the lists before it is kept"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    // Both controls start from the interchange module's current values, and save hands them back
    // there, so this dialog keeps no state of its own.
    Check1->setChecked(interchange::importPreviewWanted());
    layout->addWidget(Check1);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Before an export, &list activities of at least"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Hours = new QDoubleSpinBox(this);
    Hours->setObjectName(QStringLiteral("Hours"));
    // Up to a day less a minute, the longest a duration can be.
    Hours->setDecimals(2);
    Hours->setRange(0.25, 23.98);
    Hours->setSingleStep(0.5);
    Hours->setSuffix(QStringLiteral(" hours"));
    Hours->setValue(interchange::exportCheckLongHours());
    Label1->setBuddy(Hours);
    row->addWidget(Label1);
    row->addWidget(Hours);
    row->addStretch();
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const int captions[2] = {501, 5002};
    for (size_t i = 0; i < Button.size(); ++i) {
        Button[i] = new QPushButton(LoadResString(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        buttons->addWidget(Button[i]);
    }
    Button[0]->setDefault(true);
    layout->addLayout(buttons);
    connect(Button[0], &QPushButton::clicked, this, &ImportExportPrefs::save);
    connect(Button[1], &QPushButton::clicked, this, &QDialog::reject);
    FixDialogSize(this, 420);
    CWinPos::Center(this);
}

// ---------------------------------------------------------------------------------------------
// The desktop's settings

namespace {

const QString kReminder = QStringLiteral("Reminder");
const QString kTimeFormat = QStringLiteral("HH:mm");

// Reads an "HH:mm" time from the Reminder section, passing the fallback in the same format as the
// default. Text that does not parse, such as "9am" or "25:00", gives the fallback instead of an
// invalid QTime.
QTime timeSetting(const QString& key, QTime fallback) {
    const QTime time = QTime::fromString(
        GetSetting(App().AppName, kReminder, key, fallback.toString(kTimeFormat)).trimmed(), kTimeFormat);
    return time.isValid() ? time : fallback;
}

} // namespace

// Only the text "1", after trimming spaces, means keep in the tray. A missing key or any other
// value means off.
bool keepInTraySetting() {
    return GetSetting(App().AppName, reg::Startup, QStringLiteral("KeepInTray"), QStringLiteral("0"))
               .trimmed() == QLatin1String("1");
}

void saveKeepInTraySetting(bool keep) {
    SaveSetting(App().AppName, reg::Startup, QStringLiteral("KeepInTray"),
                keep ? QStringLiteral("1") : QStringLiteral("0"));
}

desktop::ReminderSettings reminderSettings() {
    desktop::ReminderSettings settings;
    const QString& app = App().AppName;
    settings.enabled = GetSetting(app, kReminder, QStringLiteral("Enabled"), QStringLiteral("0")).trimmed() ==
                       QLatin1String("1");
    bool ok = false;
    // A value that is not a whole number from 1 to 1440 leaves the default of ReminderSettings in
    // place. For example "0", "2000" and "" all keep the default.
    const int minutes = GetSetting(app, kReminder, QStringLiteral("Minutes")).trimmed().toInt(&ok);
    if (ok && minutes >= 1 && minutes <= 1440)
        settings.minutes = minutes;
    settings.from = timeSetting(QStringLiteral("From"), settings.from);
    settings.to = timeSetting(QStringLiteral("To"), settings.to);
    return settings;
}

// Writes all four keys every time, in the formats reminderSettings reads back: "1"/"0", a decimal
// count, and "HH:mm".
void saveReminderSettings(const desktop::ReminderSettings& settings) {
    const QString& app = App().AppName;
    SaveSetting(app, kReminder, QStringLiteral("Enabled"),
                settings.enabled ? QStringLiteral("1") : QStringLiteral("0"));
    SaveSetting(app, kReminder, QStringLiteral("Minutes"), QString::number(settings.minutes));
    SaveSetting(app, kReminder, QStringLiteral("From"), settings.from.toString(kTimeFormat));
    SaveSetting(app, kReminder, QStringLiteral("To"), settings.to.toString(kTimeFormat));
}

Reminder::Reminder(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Reminder"));
    setWindowTitle(QStringLiteral("Reminder"));
    const desktop::ReminderSettings settings = reminderSettings();
    auto* layout = new QVBoxLayout(this);
    Check1 = new QCheckBox(QStringLiteral("&Remind me when nothing is timed"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(settings.enabled);
    layout->addWidget(Check1);

    auto* afterRow = new QHBoxLayout;
    Minutes = new QSpinBox(this);
    Minutes->setObjectName(QStringLiteral("Minutes"));
    Minutes->setRange(1, 480);
    // The box allows at most 480 minutes, while the stored value may go up to 1440. A stored 600
    // therefore shows as 480, and is saved as 480 if OK is pressed.
    Minutes->setValue(std::min(settings.minutes, 480));
    auto* after = new QLabel(QStringLiteral("&after"), this);
    after->setBuddy(Minutes);
    afterRow->addWidget(after);
    afterRow->addWidget(Minutes);
    afterRow->addWidget(
        new QLabel(QStringLiteral("minutes with a timer file open and no clock running,"), this), 1);
    layout->addLayout(afterRow);

    auto* hoursRow = new QHBoxLayout;
    From = new QTimeEdit(settings.from, this);
    From->setObjectName(QStringLiteral("From"));
    From->setDisplayFormat(kTimeFormat);
    To = new QTimeEdit(settings.to, this);
    To->setObjectName(QStringLiteral("To"));
    To->setDisplayFormat(kTimeFormat);
    auto* from = new QLabel(QStringLiteral("between &working hours"), this);
    from->setBuddy(From);
    auto* to = new QLabel(QStringLiteral("a&nd"), this);
    to->setBuddy(To);
    hoursRow->addWidget(from);
    hoursRow->addWidget(From);
    hoursRow->addWidget(to);
    hoursRow->addWidget(To);
    hoursRow->addStretch(1);
    layout->addLayout(hoursRow);
    auto* note = new QLabel(
        QStringLiteral(
            "The desktop shows the reminder once; it comes again after the clock has run, or in the next "
            "working hours."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    // The initial enabled state is set directly because toggled fires only on a change, not for
    // the value set above. After that, the check box drives the three controls.
    for (QWidget* w : std::initializer_list<QWidget*>{Minutes, From, To})
        w->setEnabled(settings.enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{Minutes, From, To})
        connect(Check1, &QCheckBox::toggled, w, &QWidget::setEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(LoadResString(501), this);
    ok->setObjectName(QStringLiteral("Button(0)"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(LoadResString(5002), this);
    cancel->setObjectName(QStringLiteral("Button(1)"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &Reminder::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FixDialogSize(this, 420);
    CWinPos::Center(this);
}

void ImportExportPrefs::save() {
    interchange::setImportPreviewWanted(Check1->isChecked());
    interchange::setExportCheckLongHours(Hours->value());
    accept();
}

// The dialog lives on the stack inside the handler. exec blocks until it closes, and the dialog is
// destroyed when the lambda returns, so each menu choice builds a fresh dialog from current
// settings.
void addImportExportPrefsItem(QMenu* preferences, QWidget* parent) {
    QAction* item = preferences->addAction(QStringLiteral("&Import and export..."));
    item->setObjectName(QStringLiteral("PrefsImportExport"));
    QObject::connect(item, &QAction::triggered, parent, [parent] {
        ImportExportPrefs dialog(parent);
        dialog.exec();
    });
}

void Reminder::save() {
    // Every field is overwritten from the controls, so the saved values are exactly what the
    // dialog shows, even when the reminder is off.
    desktop::ReminderSettings settings;
    settings.enabled = Check1->isChecked();
    settings.minutes = Minutes->value();
    settings.from = From->time();
    settings.to = To->time();
    saveReminderSettings(settings);
    accept();
}
