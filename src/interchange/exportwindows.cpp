/*
 * Builds the export dialogs and the commands that open them. The Export dialog picks the
 * activities: either the unexported ones through the date typed in Text1, or the ones chosen in
 * the log. It keeps the result in its selection. OK checks that selection, then runs the
 * ExportWriter under an ExportProgress window inside ChooseFileAndExport. FileExportCommand and
 * runExportDialog refuse while the timer runs and may show the one-time guide first. They open the
 * dialog only when the option chosen at start leaves ReturnVal true.
 */
#include "interchange/exportwindows.h"

#include "interchange/checkwindows.h"

#include "platform/help.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "ui/fixedsize.h"
#include "ui/onetime.h"
#include "ui/winpos.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr int kExportHelp = 1300;
constexpr int kGuideHelp = 1400;

QString res(int number) {
    return LoadResString(number);
}

Qt::WindowFlags fixedDialogFlags() {
    // No control box, no minimise or maximise button.
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

// The hourglass for as long as it lives.
class BusyPointer {
public:
    // Override cursors stack, so each destructor undoes only the cursor its own constructor set.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// ExportGuide

ExportGuide::ExportGuide(QWidget* parent)
    : OneTimeGuide(QStringLiteral("ExportGuide"), res(6500), res(13000), kGuideHelp, parent) {}

// ---------------------------------------------------------------------------------------------
// ExportProgress

ExportProgress::ExportProgress(interchange::ExportWriter& writer,
                               const std::vector<interchange::ExportActivity>& rows, QWidget* parent)
    : ProgressWindow(QStringLiteral("ExportProgress"), res(13500), QStringLiteral("Button(0)"), 320, parent),
      Button0(cancelButton()), writer_(writer), rows_(rows) {}

// Pending events are handled first so the window can show before the writer runs; the dialog's
// result follows the writer's answer.
void ExportProgress::run() {
    QCoreApplication::processEvents();
    DeliverGuarded([this] {
        ReturnVal = writer_.Run(rows_, this);
        return true;
    });
    hide();
    done(ReturnVal ? Accepted : Rejected);
}

// ---------------------------------------------------------------------------------------------
// Export

Export::Export(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Export"));
    setWindowFlags(fixedDialogFlags());
    setWindowTitle(res(6500));
    // The hourglass lasts until the constructor returns, which covers the recordset read below.
    BusyPointer busy;

    Frame1 = new QGroupBox(res(6503), this);
    Frame1->setObjectName(QStringLiteral("Frame1(2)"));
    Option1[0] = new QRadioButton(res(6501), Frame1);
    Option1[1] = new QRadioButton(res(6502), Frame1);
    for (int i = 0; i < 2; ++i)
        Option1[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    auto* first = new QHBoxLayout;
    first->addWidget(Option1[0]);
    first->addWidget(Text1);
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addLayout(first);
    frameLayout->addWidget(Option1[1]);

    // By the connections below, button 0 is OK, button 1 is Cancel and button 2 is Help.
    const int captions[3] = {501, 5002, 1001};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 3; ++i) {
        Button[i] = new QPushButton(res(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        Button[i]->setAutoDefault(false);
        buttons->addWidget(Button[i]);
    }
    // Only OK answers Enter; auto-default is turned off on all three buttons.
    Button[0]->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);

    connect(Button[0], &QPushButton::clicked, this, &Export::okClicked);
    connect(Button[1], &QPushButton::clicked, this, &Export::cancelClicked);
    connect(Button[2], &QPushButton::clicked, this,
            [] { platform::HelpService::instance().showContext(kExportHelp); });
    for (int i = 0; i < 2; ++i)
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { optionClicked(i); });

    FixDialogSize(this, 380);
    CWinPos::GetPos(this);

    // The date of the latest activity ("All Activities" is in date order), today when there is none.
    double latest = platform::oleToday();
    dao::Recordset all = GetRecordSet(QStringLiteral("All Activities"), dao::dbOpenDynaset);
    if (all.RecordCount() > 0) {
        all.MoveLast();
        latest = all.value(QStringLiteral("UserDate")).toDouble();
    }
    all.Close();
    Text1->setText(platform::formatShortDate(latest));
    date_.TextBox(Text1);
    date_.InstallKeyFilter();
    Text1->installEventFilter(this);
    // Starts false; the caller's first setOption makes the first selection and sets it.
    ReturnVal = false;
}

Export::~Export() = default;

void Export::done(int result) {
    CWinPos::SavePos(this);
    QDialog::done(result);
}

bool Export::eventFilter(QObject* watched, QEvent* event) {
    // Deferred by a zero-length timer, so the text is selected after the focus change has been
    // handled rather than during it.
    if (watched == Text1 && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, Text1, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void Export::setOption(int index) {
    Option1[index]->setChecked(true);
    optionClicked(index);
}

void Export::optionClicked(int index) {
    // The date can be edited only while option 0 is chosen.
    Text1->setEnabled(index == 0);
    Text1->setReadOnly(index != 0);
    if (index == 0)
        selectUnexportedThrough();
    else
        selectChosenActivities();
}

void Export::selectUnexportedThrough() {
    // An unreadable date clears the selection but leaves ReturnVal true, so after the message the
    // dialog still opens and the date can be corrected.
    const auto date = dateFromText(NormalizeDateText(Text1->text()));
    if (!date) {
        selection_.SelectedRows.clear();
        ReturnVal = true;
        ShowMsg(res(1064));
        return;
    }
    ReturnVal = selection_.SelectUnexportedThrough(platform::toOleDate(*date));
}

void Export::selectChosenActivities() {
    ReturnVal = selection_.SelectChosenActivities(chosen);
}

void Export::okClicked() {
    if (Option1[0]->isChecked()) {
        // The selection is made again from the text as it stands at OK, because typing in Text1
        // does not redo it.
        if (!date_.Validate()) {
            ShowDateError();
            Text1->setFocus();
            return;
        }
        selectUnexportedThrough();
    } else {
        selectChosenActivities();
    }
    // A false ReturnVal from the selection closes the dialog as rejected. An empty selection with
    // ReturnVal true only shows the message and keeps the dialog open.
    if (!ReturnVal) {
        reject();
        return;
    }
    if (selection_.SelectedRows.empty()) {
        ShowMsg(res(6512) + QChar(QChar::CarriageReturn) + res(6513), platform::vbExclamation, res(6514));
        return;
    }
    // What looks wrong is shown before anything is written; when nothing does, nothing is asked.
    switch (CheckBeforeExport(selection_.SelectedRows, this)) {
    case ExportCheckWindow::ExportAnyway:
        break;
    case ExportCheckWindow::GoBack:
        // GoBack closes the dialog with ReturnVal false, so the caller does nothing afterwards;
        // Cancel keeps the dialog open for another choice.
        ReturnVal = false;
        reject();
        return;
    case ExportCheckWindow::Cancel:
        return;
    }
    bool written = false;
    const bool ran = interchange::ChooseFileAndExport(
        [this](interchange::ExportWriter& writer) {
            ExportProgress progress(writer, selection_.SelectedRows, this);
            progress.exec();
            return progress.ReturnVal;
        },
        &written);
    // The dialog is accepted only when ChooseFileAndExport reports that it ran. ReturnVal keeps
    // the true it got from the selection even when the write itself failed.
    if (ran)
        accept();
}

void Export::cancelClicked() {
    ReturnVal = false;
    reject();
}

// ---------------------------------------------------------------------------------------------
// The commands

namespace {

// The steps both callers share: the timer, the guide, the choice, the dialog. Answers ReturnVal.
bool runExportDialog(QWidget* parent, bool timerRunning, const std::vector<qint32>* chosenIds) {
    // Nothing is shown but the message while the timer runs.
    if (timerRunning) {
        ShowMsg(res(1046));
        return false;
    }
    if (COneTime::IsEnabled(QStringLiteral("ExportGuide"))) {
        ExportGuide guide(parent);
        guide.exec();
        if (!guide.ReturnVal)
            return false;
    }
    Export dialog(parent);
    // The second option is visible only when the log passed IDs. chosen is filled before
    // setOption(1) makes its selection from it.
    const bool useChosen = chosenIds && !chosenIds->empty();
    dialog.Option1[1]->setVisible(useChosen);
    if (useChosen) {
        dialog.chosen = interchange::ReadActivitiesById(*chosenIds);
        dialog.setOption(1);
    } else {
        dialog.setOption(0);
    }
    // exec runs only when the first selection found something; otherwise the false ReturnVal is
    // the answer.
    if (dialog.ReturnVal)
        dialog.exec();
    return dialog.ReturnVal;
}

} // namespace

void FileExportCommand(ExportCommandHost& host) {
    if (host.exportTimerRunning()) {
        ShowMsg(res(1046));
        return;
    }
    if (COneTime::IsEnabled(QStringLiteral("ExportGuide"))) {
        ExportGuide guide(host.exportParent());
        guide.exec();
        if (!guide.ReturnVal)
            return;
    }
    // This is checked after the guide, so the guide can appear even when there are no activities.
    if (!host.hasActivities()) {
        ShowMsg(res(3540));
        return;
    }
    // The current activity is read before the dialog opens, so afterExport gets the one that was
    // current when the export began.
    const int current = host.currentActivity();
    bool exported = false;
    {
        Export dialog(host.exportParent());
        dialog.Option1[1]->setVisible(false);
        dialog.setOption(0);
        if (dialog.ReturnVal)
            dialog.exec();
        exported = dialog.ReturnVal;
    }
    if (exported)
        host.afterExport(current);
}

bool ExportFromLog(QWidget* parent, bool timerRunning, const std::vector<qint32>& chosenActivityIds) {
    // The IDs are always passed; an empty list falls back to option 0 inside runExportDialog.
    return runExportDialog(parent, timerRunning, &chosenActivityIds);
}
