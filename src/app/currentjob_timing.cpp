// The main window's clock and its current-activity list.

#include "app/currentjob.h"

#include "activities/activityclock.h"
#include "app/idledialogs.h"

#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/twips.h"
#include "resources/strings.h"
#include "store/state.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString res(int number) {
    return LoadResString(number);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The list

void CurrentJob::computeListLayout() {
    const QFontMetrics metrics(font());
    const int comboWidth = platform::pixelsToTwips(Combo1->width());
    const int durationWidth = platform::pixelsToTwips(metrics.horizontalAdvance(res(3613)));
    // Two equal text columns share what is left after 600 twips and the width of string 3613 in
    // this font. For example, a 6000-twip list with a 1200-twip duration text gives (6000 - 600 -
    // 1200) / 2 = 2100 twips per column.
    columnWidth_ = (comboWidth - 600 - durationWidth) / 2;
}

QString CurrentJob::FitText(const QString& text, int widthTwips) const {
    return listFit_->fit(font(), res(3614), text, widthTwips);
}

std::shared_ptr<const EntryColumns> CurrentJob::entryColumns() const {
    // Each call makes a new shared object holding the current font and column width. Entries keep
    // it, so they fit later with the values of the filling that made them.
    return std::make_shared<const EntryColumns>(listFit_, font(), res(3614), columnWidth_);
}

QString CurrentJob::entryText(const QString& customerJob, const QString& serviceItem) const {
    return entryColumns()->text(customerJob, serviceItem);
}

// The entry's text is fitted when the list first shows or anyone reads it, with the font and
// columns of this filling: a list of the recent days' entries is filled without measuring them.
void CurrentJob::addEntry(const std::shared_ptr<const EntryColumns>& columns, dao::Recordset& rs,
                          const QString& after) {
    QString customerJob = rs.value(QStringLiteral("Customer/Job")).toString();
    QString serviceItem = rs.value(QStringLiteral("Service Item")).toString();
    auto* model = qobject_cast<QStandardItemModel*>(Combo1->model());
    // Without a QStandardItemModel no deferred item can be inserted, so the text is fitted now and
    // added as a plain item.
    if (!model) {
        Combo1->addItem(columns->text(customerJob, serviceItem) + after);
        return;
    }
    // as QComboBox::addItem adds a row to its own model
    model->insertRow(model->rowCount(),
                     new FittedEntryItem(columns, std::move(customerJob), std::move(serviceItem), after));
}

// Fills the list in a fixed layout: row 0 a header, rows 1 to todayCount_ today's entries (or one
// placeholder), then a separator, then the templates. Returns the row of the current activity
// among today's entries, or -1.
int CurrentJob::RefillActivityList() {
    setBusyPointer(true);
    // Blocked so that clearing and adding rows don't run the list's click.
    const QSignalBlocker block(Combo1);
    Combo1->clear();
    // The old filling's rows are gone; the new ones are fitted once the window has painted them.
    entryFit_->restart();
    Combo1->addItem(QString(40, QLatin1Char('-')) + res(3618) + QString(80, QLatin1Char('-')));
    todayCount_ = 0;
    noToday_ = true;
    int result = -1;
    const std::shared_ptr<const EntryColumns> columns = entryColumns();

    try {
        // Read again only when something can have changed since: the list is filled right after
        // the file's sets are opened, and again after every write.
        todays.RequeryIfChanged();
        if (todays.RecordCount() > 0) {
            noToday_ = false;
            EnableTimeCommands(true, true);
            for (todays.MoveFirst(); !todays.eof(); todays.MoveNext()) {
                const auto [hours, minutes] =
                    ActivityClock::clockTexts(todays.value(QStringLiteral("RoundedDuration")).toDouble());
                addEntry(columns, todays, hours + QLatin1Char(':') + minutes);
                // Row 0 is the header, so today's entry k (counting from 0) sits at row k + 1.
                if (todays.value(QStringLiteral("ActivityID")).toInt() == ActivityID())
                    result = todayCount_ + 1;
                ++todayCount_;
            }
            setListEnabled(true);
        }
        // The value 10000 keeps i >= firstTemplateIndex_ false for every list shorter than that
        // while there are no templates.
        firstTemplateIndex_ = 10000;
        if (noToday_) {
            // The placeholder takes row 1, so the separator and template rows are counted the same
            // way as with one real entry.
            todayCount_ = 1;
            Combo1->addItem(res(3619));
            EnableTimeCommands(false, true);
            setStartCaption(res(3503));
            ShowClock(false, QVariant());
        }
        recent.RequeryIfChanged();
        if (recent.RecordCount() > 0) {
            Combo1->addItem(QString(40, QLatin1Char('-')) + res(3620) + QString(79, QLatin1Char('-')));
            // With 3 entries today the separator is row 4 and the first template row 5.
            firstTemplateIndex_ = todayCount_ + 2;
            for (recent.MoveFirst(); !recent.eof(); recent.MoveNext())
                addEntry(columns, recent, QString());
            setListEnabled(true);
        } else if (noToday_) {
            // The list is disabled only when both today's entries and the templates are empty.
            setListEnabled(false);
        }
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    // The busy pointer is reset after a database error as well.
    setBusyPointer(false);
    return result;
}

void CurrentJob::fillActivityList() {
    RefillActivityList();
}

void CurrentJob::selectFirstEntry() {
    setListIndex(1);
}

void CurrentJob::setListIndex(int index) {
    {
        const QSignalBlocker block(Combo1);
        // An index past the end selects nothing (-1).
        Combo1->setCurrentIndex(index < Combo1->count() ? index : -1);
    }
    // Signals were blocked, so the click is run here exactly once.
    comboClick();
}

void CurrentJob::setListEnabled(bool enable) {
    listWanted_ = enable;
    // listWanted_ records what the list wants; it shows enabled only while the form itself is
    // enabled.
    Combo1->setEnabled(enable && formEnabled_);
}

void CurrentJob::setStartCaption(const QString& caption) {
    Button[2]->setText(caption);
    Start->setText(caption + res(3538));
}

// The click of the list: what selecting an entry does.
void CurrentJob::comboClick() {
    // eventFilter sets this flag for a navigation key. The one click that follows is skipped, so
    // stepping through the list doesn't switch activities. Enter or leaving the list runs the
    // click again.
    if (keyNavigation_) {
        keyNavigation_ = false;
        return;
    }
    try {
        // A running clock is stopped, storing its time. The refill during the stop can change
        // ActivityID() to the picked entry, and the clock is then started again. If the timed
        // activity is unchanged, its old start is put back, so the run goes on without a break.
        if (TimerIsRunning() && !stopping_) {
            const double rememberedStart = timer_.TimingStart();
            const int rememberedId = ActivityID();
            StopClock(true);
            // starting_ and stopping_ keep nested clicks from restarting a clock that is already
            // being started or stopped.
            if (!starting_ && !stopping_) {
                StartClock(true);
                if (rememberedId == ActivityID())
                    timer_.setTimingStart(rememberedStart);
            }
        }

        timer_.setActivityID(-1);
        nonActivity_ = false;
        const int i = Combo1->currentIndex();
        if (i >= 1 && i <= todayCount_ && !noToday_) {
            // Today's row i maps to record i - 1 of todays.
            todays.setAbsolutePosition(i - 1);
            timer_.setActivityID(todays.value(QStringLiteral("ActivityID")).toInt());
            // The search criterion is string 1042 followed by the ID. If there is no match, the
            // first activity's record is used.
            activities.FindFirst(res(1042) + QString::number(ActivityID()));
            if (activities.NoMatch())
                activities.MoveFirst();
            timer_.setCurrentDuration(activities.value(QStringLiteral("Duration")).toDouble());
            ShowClock(false, CurrentDuration());
            EnableTimeCommands(true, true);
            if (TimerIsRunning())
                setStartCaption(res(3536));
            else
                setStartCaption(CurrentDuration() != 0 ? res(3537) : res(3503));
        } else if (i + 1 == firstTemplateIndex_) {
            nonActivity_ = true;
            EnableTimeCommands(false, true);
            setListIndex(i - 1);
        } else if (i >= firstTemplateIndex_) {
            // Template rows map from 0 up: with firstTemplateIndex_ 5, row 5 is recent record 0.
            recent.setAbsolutePosition(i - firstTemplateIndex_);
            // The activity is looked up by the template's customer/job and service item within the
            // remembered days. If none is found, the ID stays -1.
            dao::QueryDef find = GetQueryDef(QStringLiteral("Find Activity ID From Recent Activity"));
            find.setParameter(QStringLiteral("PCustJob"), recent.value(QStringLiteral("Customer/Job")));
            find.setParameter(QStringLiteral("PService"), recent.value(QStringLiteral("Service Item")));
            find.setParameter(QStringLiteral("PNumDays"), Prefs().RecentDays);
            dao::Recordset source = find.OpenRecordset(dao::dbOpenSnapshot);
            if (source.RecordCount() > 0)
                timer_.setActivityID(source.value(QStringLiteral("ActivityID")).toInt());
            source.Close();
            find.Close();
            activities.FindFirst(res(1042) + QString::number(ActivityID()));
            // If the activities set has no record for the ID, nothing is added.
            if (activities.NoMatch())
                return;
            // The copy starts with zero duration; AddActivityFromTemplate copies the record found
            // just above.
            timer_.setCurrentDuration(0);
            AddActivityFromTemplate(true);
            ShowClock(false, 0.0);
        } else if (i <= 0) {
            nonActivity_ = true;
            EnableTimeCommands(false, App().TimerFileOpen);
            if (Combo1->isEnabled() && Combo1->count() > 1)
                setListIndex(1);
        }
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

void CurrentJob::AddActivityFromTemplate(bool clearNote) {
    try {
        // The clone holds the template's record while AddNew moves activities to a new one. Every
        // field from index 1 on is copied from the clone.
        dao::Recordset clone = activities.Clone();
        clone.setBookmark(activities.bookmark());
        activities.AddNew();
        for (int f = 1; f < activities.fieldCount(); ++f)
            activities.Fields(f).setValue(clone.Fields(f).Value());
        // The copied values are then overwritten: created now, dated today, the current duration,
        // not yet exported, and the note emptied when asked.
        activities.setValue(QStringLiteral("CreateTime"), platform::oleNow());
        activities.setValue(QStringLiteral("UserDate"), platform::oleToday());
        activities.setValue(QStringLiteral("Duration"), CurrentDuration());
        activities.setValue(QStringLiteral("Exported"), 0);
        if (clearNote)
            activities.setValue(QStringLiteral("Note"), QString(QLatin1String("")));
        activities.Update();
        // Moves to the record just added, so the ID read next is the new activity's.
        activities.setBookmark(activities.LastModified());
        timer_.setActivityID(activities.value(QStringLiteral("ID")).toInt());
        clone.Close();
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    // Today's list is ordered by creation time, and a file may hold activities created later than
    // now (a clock set back): the new activity is found by its ID, not by its place.
    const int index = std::max(RefillActivityList(), 1);
    emit App().activitiesChanged();
    setListIndex(index);
}

void CurrentJob::Repopulate(int NewActId) {
    try {
        activities.Requery();
        // A running clock's start is kept only when the same activity is to be timed afterwards.
        // The clock is stopped without a refill because the list is refilled below.
        const bool wasRunning = TimerIsRunning();
        double rememberedStart = 0;
        bool same = false;
        if (wasRunning) {
            rememberedStart = timer_.TimingStart();
            same = ActivityID() == NewActId;
            StopClock(false);
        }
        timer_.setActivityID(NewActId);
        if (activities.RecordCount() > 0) {
            activities.FindFirst(res(1042) + QString::number(ActivityID()));
            // An ID that is not in the file falls back to the first activity.
            if (activities.NoMatch()) {
                activities.MoveFirst();
                timer_.setActivityID(activities.value(QStringLiteral("ID")).toInt());
            }
        }
        const int index = std::max(RefillActivityList(), 1);
        setListIndex(index);
        if (wasRunning) {
            StartClock(false);
            setListIndex(index);
        }
        // Putting the start back makes the refill invisible to a run of the same activity.
        if (TimerIsRunning() && same)
            timer_.setTimingStart(rememberedStart);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

// ---------------------------------------------------------------------------------------------
// The clock

void CurrentJob::startStopClicked() {
    if (TimerIsRunning())
        StopClock(true);
    else
        StartClock(true);
}

// The list's entry of the timed activity reads "-Timing-" in place of its duration.
void CurrentJob::markTimedEntry() {
    // Criterion: string 1066 followed by the ID. Nothing happens when the activity is not among
    // today's entries.
    todays.FindFirst(res(1066) + QString::number(ActivityID()));
    if (todays.NoMatch())
        return;
    // The selected row is taken as the timed entry. Its row is replaced with plain text fitted
    // now, which ends in string 3665 instead of the duration.
    const int index = Combo1->currentIndex();
    const QString text = entryText(todays.value(QStringLiteral("Customer/Job")).toString(),
                                   todays.value(QStringLiteral("Service Item")).toString()) +
                         res(3665);
    // Blocked so that the row's removal and reinsertion don't run the click.
    const QSignalBlocker block(Combo1);
    Combo1->removeItem(index);
    Combo1->insertItem(index, text);
    Combo1->setCurrentIndex(index);
}

void CurrentJob::StartClock(bool reselect) {
    // Nothing starts on the placeholder, the separator or header, or without an open file.
    if (noToday_ || nonActivity_ || !App().TimerFileOpen)
        return;
    try {
        todays.FindFirst(res(1066) + QString::number(ActivityID()));
        if (todays.NoMatch())
            return;
        // While starting_ is set, clockStarted does not mark the entry a second time.
        starting_ = true;
        markTimedEntry();
        if (reselect)
            setListIndex(Combo1->currentIndex());
        timer_.start();
    } catch (const dao::DbError&) {
        // Cleared on both paths, so a failed start does not leave later starts and clicks blocked.
        starting_ = false;
        HandleDamagedFile();
    }
    starting_ = false;
}

void CurrentJob::clockStarted() {
    // A start given elsewhere (not through the list or the button) marks the entry here.
    if (!starting_) {
        try {
            markTimedEntry();
        } catch (const dao::DbError&) {
            HandleDamagedFile();
        }
    }
    setStartCaption(res(3536));
}

void CurrentJob::StopClock(bool refill) {
    // stopping_ is saved and restored so that nested stops work. The refill choice holds for this
    // stop only; any other stop refills.
    const bool wasStopping = stopping_;
    stopping_ = true;
    refillOnStop_ = refill;
    timer_.stop();
    refillOnStop_ = true;
    stopping_ = wasStopping;
}

void CurrentJob::clockStopped(bool stored) {
    const bool wasStopping = stopping_;
    stopping_ = true;
    // The blink may have left the colon hidden.
    LabelColon->setVisible(true);
    // A stored run changes the button to string 3537 and tells listeners that activities changed.
    if (stored) {
        setStartCaption(res(3537));
        emit App().activitiesChanged();
    }
    if (refillOnStop_) {
        try {
            // The same row is selected again after the refill.
            const int index = Combo1->currentIndex();
            RefillActivityList();
            setListIndex(index);
        } catch (const dao::DbError&) {
        }
    }
    stopping_ = wasStopping;
}

// The run passed 23:59: the continuation is today's newest activity and the clock goes on for it.
void CurrentJob::clockContinued(int continuationId) {
    try {
        // Requeried so the continuation just created is in the set.
        activities.Requery();
        activities.FindFirst(res(1042) + QString::number(continuationId));
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    // Today's list is ordered by creation time, and a file may hold activities created later than
    // now (a clock set back): the continuation is found by its ID, not by its place.
    const int index = std::max(RefillActivityList(), 1);
    emit App().activitiesChanged();
    setListIndex(index);
}

void CurrentJob::offerLeftOpenRun() {
    // Taken out and cleared, so each left-open run is offered at most once.
    const std::optional<LeftOpenRun> left = std::exchange(leftOpen_, std::nullopt);
    if (!left || !App().TimerFileOpen)
        return;
    bool resume = false;
    // A resumable run is a Yes/No question; any other run is only reported.
    if (left->resumable)
        resume = ShowMsg(left->message, platform::vbYesNo | platform::vbExclamation) == platform::vbYes;
    else
        ShowMsg(left->message, platform::vbExclamation);
    timer_.settleLeftOpenRun(*left, resume);
    if (resume) {
        // Repopulate selects the run's activity. The clock restarts only if that activity was
        // found, since otherwise the first activity is selected.
        Repopulate(left->run.activityId);
        if (ActivityID() == left->run.activityId)
            StartClock(true);
    } else if (left->facts && ActivityID() == left->run.activityId) {
        // the kept time was rounded to the minute, as a stop stores it
        timer_.setCurrentDuration(ActivityClock::roundedToMinute(left->facts->duration));
    }
    emit App().activitiesChanged();
}

void CurrentJob::askAboutIdleTime(const QString& question) {
    IdleQuestion dialog(question, this);
    dialog.exec();
    const IdleAnswer answer = dialog.answer();
    timer_.answerIdle(answer);
    // Keep changes nothing, so no signal is sent and no refill is done.
    if (answer == IdleAnswer::Keep)
        return;
    emit App().activitiesChanged();
    // An activity split at 23:59 while away may have been given less: the list shows it again.
    if (TimerIsRunning())
        Repopulate(ActivityID());
}

void CurrentJob::clockTicked(double elapsed) {
    ShowClock(false, elapsed);
    // Each tick redraws the time and flips the colon, which makes a running clock blink once per
    // tick.
    ToggleColon();
}

void CurrentJob::IdleTimerTick() {
    // A stopped clock in a minimized window still alternates the title with and without the time.
    if (isMinimized() && !TimerIsRunning())
        ShowClock(false, QVariant());
}

void CurrentJob::ShowClock(bool showColon, const QVariant& duration) {
    if (!isMinimized()) {
        // A null or invalid duration shows "---" and leaves the remembered texts unchanged.
        if (duration.isNull() || !duration.isValid()) {
            Label->setText(QStringLiteral("---"));
            LabelMin->setText(QStringLiteral("---"));
        } else {
            const auto [hours, minutes] = ActivityClock::clockTexts(duration.toDouble());
            Label->setText(hours);
            LabelMin->setText(minutes);
            shownHours_ = hours;
            shownMinutes_ = minutes;
        }
        // Only a running clock blinks: every other draw shows the colon.
        if (showColon || !TimerIsRunning())
            LabelColon->setVisible(true);
        return;
    }
    // Minimized, the time shows only in the window title, and only when the preference is on.
    if (!Prefs().ShowTimeOnTaskBar)
        return;
    if (!duration.isNull() && duration.isValid()) {
        const auto [hours, minutes] = ActivityClock::clockTexts(duration.toDouble());
        shownHours_ = hours;
        shownMinutes_ = minutes;
    }
    // A running clock always shows its time. A stopped one shows it on every other call, because
    // blinkPhase_ flips at each draw.
    if (blinkPhase_ || TimerIsRunning())
        setWindowTitle(res(3648) + QStringLiteral("  [") + shownHours_ + QLatin1Char(':') + shownMinutes_ +
                       QLatin1Char(']'));
    else
        setWindowTitle(res(3648));
    blinkPhase_ = !blinkPhase_;
}

void CurrentJob::ToggleColon() {
    LabelColon->setVisible(!LabelColon->isVisible());
}

void CurrentJob::windowStateChanged() {
    if (isMinimized() || !App().TimerFileOpen) {
        // blinkPhase_ is reset so the first draw after minimizing shows the time.
        blinkPhase_ = true;
        setWindowTitle(res(3648));
    } else if (shrunk_) {
        setWindowTitle(res(3648));
    } else {
        setWindowTitle(BuildCaption());
    }
}

bool CurrentJob::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Combo1) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Navigation keys only move the selection. The click they cause is skipped through
            // keyNavigation_.
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                key == Qt::Key_PageDown || key == Qt::Key_End)
                keyNavigation_ = true;
            // Enter commits the selection and is consumed, so the key goes no further.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                comboClick();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            comboClick();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
