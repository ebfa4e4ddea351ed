#include "interchange/importwindow.h"

#include "interchange/mergewindow.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "store/timerfile.h"
#include "ui/fixedsize.h"
#include "ui/onetime.h"
#include "ui/windows.h"
#include "ui/winpos.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

ImportGuide::ImportGuide(QWidget* parent)
    : OneTimeGuide(QStringLiteral("ImportGuide"), LoadResString(7000), LoadResString(7003), 400, parent) {}

Import::Import(QString path, QWidget* parent) : QDialog(parent), path_(std::move(path)) {
    setObjectName(QStringLiteral("Import"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(LoadResString(7500));
    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setInvertDrawing(true);
    Picture1->setMinimumSize(300, 22);
    Button1 = new QPushButton(LoadResString(5002), this);
    Button1->setObjectName(QStringLiteral("Button(1)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Picture1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, [this] { cancel_ = true; });
    bar_.Picture(Picture1);
    FixDialogSize(this, 340);
    CWinPos::Center(this);
}

// Esc presses Cancel; the window goes only when the run is over.
void Import::reject() {
    if (running_) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

void Import::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!started_ && !running_) {
        started_ = true;
        QTimer::singleShot(0, this, [this] { RunImport(); });
    }
}

void Import::setRange(qint64 total) {
    bar_.Range(static_cast<std::int32_t>(std::min<qint64>(total, std::numeric_limits<std::int32_t>::max())));
    bar_.Count(0);
}

void Import::setValue(qint64 done) {
    bar_.ShowProgress(
        static_cast<std::int32_t>(std::min<qint64>(done, std::numeric_limits<std::int32_t>::max())));
}

void Import::RunImport() {
    running_ = true;
    cancel_ = false;
    ReturnVal = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    interchange::ListImport run(*this, this);
    const auto result = run.RunImport(path_);
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    ReturnVal = result == interchange::ListImport::Result::Committed;
    running_ = false;
    done(ReturnVal ? Accepted : Rejected);
}

void Import::readingFinished() {
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    hide();
}

interchange::ImportQuestions::MergeAnswer Import::askUnseenEntry(const QString& listName,
                                                                 const QString& itemName, qint32 itemId,
                                                                 const dao::Recordset& candidates,
                                                                 qint32* replacementId) {
    Merge merge(parentWidget());
    merge.WhichList = listName;
    merge.ItemName = itemName;
    merge.ItemID = itemId;
    merge.RSMrgNames = candidates;
    const int answer = merge.exec();
    if (answer == Replace)
        *replacementId = merge.ReplacementID;
    return static_cast<MergeAnswer>(answer);
}

qint32 Import::askReplacementName(int replaceType, const QString& name, const dao::Recordset& candidates) {
    ReplacementName window(parentWidget());
    window.ReplaceType = replaceType;
    window.ReplaceName = name;
    if (!window.LoadRecords(candidates))
        return -1;
    return window.exec();
}

void Import::importCommitted() {
    Windows::instance().reloadEditorLists();
}

void ImportLists(ImportHost& host) {
    if (host.timerIsRunning()) {
        ShowMsg(LoadResString(3642));
        return;
    }
    if (COneTime::IsEnabled(QStringLiteral("ImportGuide"))) {
        ImportGuide guide(host.hostWidget());
        guide.exec();
        if (!guide.ReturnVal)
            return;
    }
    const QString start = Prefs().ImportFile.isEmpty() ? QStringLiteral("*.tlx") : Prefs().ImportFile;
    const QString path =
        ChooseFile(start, LoadResString(3643), LoadResString(3644), QStringLiteral("tlx"), false);
    Prefs().ImportFile = path;
    if (path.isEmpty())
        return;
    bool committed = false;
    {
        Import window(path, host.hostWidget());
        window.exec();
        committed = window.ReturnVal;
    }
    if (committed) {
        host.importDone();
        if (ActivityLogView* log = Windows::instance().activityLog())
            log->requeryActivities();
    }
    host.activateWindow();
}
