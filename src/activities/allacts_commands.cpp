// The Time Activity Log's nine buttons (New, Edit, Delete, Export, Use Activity, Contact Info,
// Select All, Close, Help) and the one-time explanation of Use Activity.

#include "activities/allacts.h"

#include "platform/help.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "ui/onetime.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace {

// Resource text by number.
QString res(int number) {
    return LoadResString(number);
}

// The help context that the Help button, index 8, passes to the help service.
constexpr int kHelpContext = 1800;

} // namespace

// ---------------------------------------------------------------------------------------------
// UseActGuide

UseActGuide::UseActGuide(QWidget* parent)
    : OneTimeGuide(
          QStringLiteral("UseActGuide"), res(16500),
          QStringLiteral(
              "The Use Activity button creates a new time activity by making a copy of the activity "
              "highlighted in the Time Activity Log. It allows you to create an activity using a "
              "historical activity as a template. The activity so created becomes the Current Activity, "
              "which you can start timing by clicking the Start button. The new activity is a copy of the "
              "highlighted activity except for the duration, which is zero; the date, which is today's "
              "date; and the note, which is empty."),
          0, parent) {}

// ---------------------------------------------------------------------------------------------
// The buttons

void AllActs::previewClicked(int index) {
    // index is the button's position: 0 New, 1 Edit, 2 Delete, 3 Export, 4 Use Activity, 5 Contact
    // Info, 6 Select All, 7 Close, 8 Help. Any other index does nothing.
    switch (index) {
    case 0:
        newCommand();
        break;
    case 1:
        editCommand();
        break;
    case 2:
        deleteCommand();
        break;
    case 3:
        exportCommand();
        break;
    case 4:
        useActivityCommand();
        break;
    case 5:
        contactInfoCommand();
        break;
    case 6:
        selectAllCommand();
        break;
    case 7:
        closeCommand();
        break;
    case 8:
        platform::HelpService::instance().showContext(kHelpContext);
        break;
    default:
        break;
    }
    // Runs the events the command queued, such as repaints and selection updates, before the click
    // handler returns.
    QApplication::processEvents();
}

void AllActs::ShowSelectMessage() {
    // Shown when a command needs a row and the grid is empty or nothing is selected.
    ShowMsg(res(1029));
}

void AllActs::newCommand() {
    // -1 opens the editor on a new activity. The optional holds the saved ID, and is empty when
    // the editor is left without saving, in which case nothing changes.
    if (auto saved = Windows::instance().editActivity(-1)) {
        ReturnVal = 1;
        ActivityID = *saved;
        GetAllDates();
        SeekToRow();
    }
}

void AllActs::editCommand() {
    // An empty grid gets the message. A non-empty grid with no selected row returns without one.
    if (model_.rowCount() == 0) {
        ShowSelectMessage();
        return;
    }
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    if (!datesValid())
        return;
    if (auto saved = Windows::instance().editActivity(model_.activityId(row))) {
        ReturnVal = 2;
        ActivityID = *saved;
        GetAllDates();
        SeekToRow();
    }
}

void AllActs::deleteCommand() {
    if (model_.rowCount() == 0) {
        ShowSelectMessage();
        return;
    }
    if (SelectedRows.empty())
        return;
    // The copy is sorted so rows are handled in grid order, while SelectedRows keeps the order of
    // selection.
    std::vector<int> rows = SelectedRows;
    std::sort(rows.begin(), rows.end()); // grid order
    dao::Recordset table = GetRecordSet(QStringLiteral("Activities"), dao::dbOpenTable);
    // The question is asked once for all rows, before any of them is looked at.
    const int answer = ShowMsg(res(1044) + QLatin1Char('\r') + res(1045),
                               platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2);
    const int timed = Windows::instance().timedActivityId();
    bool deleted = false;
    try {
        table.setIndex(QStringLiteral("PrimaryKey"));
        for (int row : rows) {
            const qint32 id = model_.activityId(row);
            table.Seek(QStringLiteral("="), id);
            if (table.NoMatch())
                continue;
            // timedActivityId is negative when nothing is being timed. A timed activity is skipped
            // with a message, and the other rows go on.
            if (timed >= 0 && timed == id) {
                ShowMsg(res(1043));
                continue;
            }
            // The answer is only looked at here. With No, the loop still shows the timed message
            // for a timed row it meets first, then stops at the first other found row.
            if (answer != platform::vbYes)
                break;
            table.Delete();
            ReturnVal = 3;
            deleted = true;
        }
    } catch (const dao::DbError&) {
        table.Close();
        HandleDamagedFile();
    }
    table.Close();
    // A requery follows any Yes. The changed signal only goes out when at least one row was really
    // deleted.
    if (answer == platform::vbYes) {
        RequeryActivities();
        if (deleted)
            emit App().activitiesChanged();
    }
    // The range and grid are reloaded whatever the answer was.
    GetAllDates();
    LoadActivities();
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void AllActs::exportCommand() {
    // Export is refused as long as any activity is being timed.
    if (Windows::instance().timedActivityId() >= 0) {
        ShowMsg(res(1046));
        return;
    }
    // IDs go out in grid order. With no selection the list is empty.
    std::vector<int> rows = SelectedRows;
    std::sort(rows.begin(), rows.end());
    std::vector<qint32> ids;
    ids.reserve(rows.size());
    for (int row : rows)
        ids.push_back(model_.activityId(row));
    // The grid is only requeried and reloaded when exportActivities reports success.
    if (Windows::instance().exportActivities(ids)) {
        NeedRequery = true;
        LoadActivities();
    }
}

void AllActs::useActivityCommand() {
    const int row = firstSelectedRow();
    if (model_.rowCount() == 0 || row < 0) {
        ShowSelectMessage();
        return;
    }
    // The guide only appears while its one-time setting is enabled. A zero ReturnVal from it
    // cancels the command.
    if (COneTime::IsEnabled(QStringLiteral("UseActGuide"))) {
        UseActGuide guide(this);
        guide.exec();
        if (!guide.ReturnVal)
            return;
    }
    // ActivityID is set before the lookup. If the row's activity is not found, the method returns
    // with ActivityID still holding it and ReturnVal unchanged.
    ActivityID = model_.activityId(row);
    dao::Recordset table = GetRecordSet(QStringLiteral("Activities"), dao::dbOpenTable);
    try {
        table.setIndex(QStringLiteral("PrimaryKey"));
        table.Seek(QStringLiteral("="), ActivityID);
        if (table.NoMatch()) {
            table.Close();
            return;
        }
        // Field 0 is skipped. Fields 1 onward are read into values before AddNew, then written
        // into the new record, field i from values[i - 1].
        std::vector<QVariant> values;
        for (int i = 1; i < table.fieldCount(); ++i)
            values.push_back(table.Fields(i).Value());
        table.AddNew();
        for (int i = 1; i < table.fieldCount(); ++i)
            table.Fields(i).setValue(values[static_cast<size_t>(i - 1)]);
        // These overwrite the copied values: no note, not exported, created now, dated today, and
        // zero duration.
        table.setValue(QStringLiteral("Note"), QVariant());
        table.setValue(QStringLiteral("Exported"), 0);
        table.setValue(QStringLiteral("CreateTime"), platform::oleNow());
        table.setValue(QStringLiteral("UserDate"), platform::oleToday());
        table.setValue(QStringLiteral("Duration"), 0.0);
        table.Update();
        // Moving to the last modified record makes the new record current, so its ID can be read.
        table.setBookmark(table.LastModified());
        ActivityID = table.value(QStringLiteral("ID")).toInt();
    } catch (const dao::DbError&) {
        table.Close();
        HandleDamagedFile();
    }
    table.Close();
    // These run after the try block too, so the dialog closes as accepted with ReturnVal 4 even
    // after a database error. The opener then reads ActivityID.
    emit App().activitiesChanged();
    ReturnVal = 4;
    NeedRequery = true;
    done(QDialog::Accepted);
}

void AllActs::contactInfoCommand() {
    const int row = firstSelectedRow();
    if (model_.rowCount() == 0 || row < 0) {
        ShowSelectMessage();
        return;
    }
    // ActivityID is set before the contact window opens, so the SeekToRow below returns to this
    // activity.
    ActivityID = model_.activityId(row);
    if (Windows::instance().showContactInfo(model_.custJobId(row))) {
        NeedRequery = true;
        LoadActivities();
        emit App().activitiesChanged();
        SeekToRow();
    }
}

void AllActs::selectAllCommand() {
    // Each call is a toggle that depends on SelectAllNext.
    model_.finishLoad(); // all of the range's rows, not only the first screen
    SelectedRows.clear();
    DBGrid1->selectionModel()->clearSelection();
    const int rows = model_.rowCount();
    // With five rows, SelectedRows becomes 0 to 4 and one rectangle from (0, 0) to (4, last
    // column) is selected. An empty grid leaves nothing selected and the caption unchanged.
    if (SelectAllNext) {
        if (rows > 0) {
            SelectedRows.resize(static_cast<size_t>(rows));
            std::iota(SelectedRows.begin(), SelectedRows.end(), 0);
            DBGrid1->selectionModel()->select(
                QItemSelection(model_.index(0, 0), model_.index(rows - 1, model_.columnCount() - 1)),
                QItemSelectionModel::Select);
            setSelectAllCaption(false);
        }
    } else if (LastRow >= 0 && LastRow < rows) {
        SelectedRows.push_back(LastRow);
        selectRows({LastRow}, false);
        setSelectAllCaption(true);
    }
    // The single-row buttons are enabled when zero or one row is selected.
    EnableRowButtons(SelectedRows.size() < 2);
}

void AllActs::closeCommand() {
    SelectedRows.clear();
    DBGrid1->selectionModel()->clearSelection();
    // The dialog is only hidden. SelectAllNext is false when it shows again, so the first Select
    // All then cuts back to LastRow.
    SelectAllNext = false;
    done(QDialog::Rejected);
}

void AllActs::reject() {
    // Escape and the close box both reach reject, so they clear the selection just like Close.
    closeCommand();
}

void AllActs::closeEvent(QCloseEvent* event) {
    // Set before the default handling, which for a visible dialog goes through reject and so
    // through closeCommand.
    unloadRequested_ = true;
    QDialog::closeEvent(event);
}
