/*
 * Runs a list import from the File menu and answers its questions. ImportLists refuses while the
 * timer runs, shows the one-time guide, has the user pick a .tlx file and runs an Import window on
 * it. The Import window creates a ListImport in run(), hides once reading ends, and answers the
 * reconciliation through the Merge, ReplacementName and preview windows, all parented to its own
 * parent. Its ReturnVal is true only for a Committed result, and only then are the host and the
 * activity log updated.
 */
#include "interchange/importwindow.h"

#include "interchange/checkwindows.h"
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

Import::Import(QString path, QWidget* parent)
    : ProgressWindow(QStringLiteral("Import"), LoadResString(7500), QStringLiteral("Button(1)"), 340, parent),
      Button1(cancelButton()), path_(std::move(path)) {}

void Import::run() {
    ReturnVal = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    interchange::ListImport importRun(*this, this);
    const auto result = importRun.RunImport(path_);
    // readingFinished restores the wait cursor once reading ends, so it is restored here only if
    // one is still set.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // Discarded, Cancelled and Failed all close the window as Rejected.
    ReturnVal = result == interchange::ListImport::Result::Committed;
    done(ReturnVal ? Accepted : Rejected);
}

void Import::readingFinished() {
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // Hidden once reading ends: the questions and the preview that follow open over the parent
    // widget, not over the progress window.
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
    // The Merge window's exec result is the answer itself; ReplacementID is copied only for
    // Replace, so otherwise the caller's -1 stays.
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

bool Import::wantsPreview() {
    return interchange::importPreviewWanted();
}

interchange::ImportQuestions::PreviewAnswer Import::previewImport(const interchange::ImportPreview& preview) {
    ImportPreviewWindow window(preview, parentWidget());
    // Any close other than Accepted cancels; this window never answers DiscardImport.
    return window.exec() == QDialog::Accepted ? CommitImport : CancelImport;
}

void Import::importCommitted() {
    Windows::instance().reloadEditorLists();
}

void ImportLists(ImportHost& host) {
    if (host.timerIsRunning()) {
        ShowMsg(LoadResString(3642));
        return;
    }
    // While the guide is enabled, declining it ends the command before any file is chosen.
    if (COneTime::IsEnabled(QStringLiteral("ImportGuide"))) {
        ImportGuide guide(host.hostWidget());
        guide.exec();
        if (!guide.ReturnVal)
            return;
    }
    const QString start = Prefs().ImportFile.isEmpty() ? QStringLiteral("*.tlx") : Prefs().ImportFile;
    const QString path =
        ChooseFile(start, LoadResString(3643), LoadResString(3644), QStringLiteral("tlx"), false);
    // Stored even when empty, so a cancelled chooser clears the setting and the next import starts
    // from *.tlx.
    Prefs().ImportFile = path;
    if (path.isEmpty())
        return;
    bool committed = false;
    {
        Import window(path, host.hostWidget());
        window.exec();
        committed = window.ReturnVal;
    }
    // Only a committed import refreshes the host's lists and menus and requeries the activity log.
    if (committed) {
        host.importDone();
        if (ActivityLogView* log = Windows::instance().activityLog())
            log->requeryActivities();
    }
    host.activateWindow();
}
