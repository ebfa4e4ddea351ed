/*
 * Builds and runs the activity editor dialog and the small window shown while its lists load. The
 * constructor lays out the controls, opens the activity dynaset and one snapshot per list, and
 * binds each type-ahead box to its snapshot; LoadEditActModalCombos then fills the lists. Each
 * showing that does not come from the window system calls Activate, which either adds a record
 * with default values or finds the record named by ActivityID, fills the fields and puts the
 * record in edit mode. OK, Prev and Next all go through SaveActivity, which writes the fields back
 * and updates the record. The movingFocus_ flag and the refusedTarget_ pointer connect the focus
 * checks of the date and duration boxes to the button handlers, so a click that was refused while
 * leaving a box is dropped.
 */
#include "activities/editact.h"

#include "activities/activityrules.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "ui/typeaheadbox.h"
#include "ui/windows.h"
#include "ui/windowshown.h"
#include "ui/winpos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>

namespace {

// The context number the Help button passes to the help service.
constexpr int kHelpContext = 700;
// In milliseconds: how often timerTick refreshes the shown duration while the activity is being
// timed.
constexpr int kTimerInterval = 500;
using activityrules::kMaxNoteLength;
using activityrules::noteForFile;
using activityrules::storedNoteLength;
// The button set passed to ShowMsg for the exported-activity question; the answer is compared with
// vbYes and vbCancel.
constexpr int kYesNoCancel = 3;
constexpr int kListCount = 4;

// The four lists, in the order of their index (their sources in activityrules::listSource): the
// caption, its label's name and the line shown while the list loads.
struct ListSpec {
    int caption;
    const char* labelName;
    int loadingLine;
};
// Row i gives the caption and label of Combo[i], and the line LoadEditActModalCombos shows before
// it refills list i.
constexpr ListSpec kLists[kListCount] = {
    {6004, "LBLCust(9)", 14501},
    {1051, "LBLCust(10)", 14502},
    {6005, "LBLCust(11)", 14503},
    {1062, "LBLCust(0)", 14504},
};

// Shorthand for the query, the field names and the activity field of list i.
const activityrules::ListSource& source(int list) {
    return activityrules::listSource(list);
}

// Field and query names are kept as C strings; they are widened here as Latin-1.
QString str(const char* text) {
    return QString::fromLatin1(text);
}

// The note box shows lines ended by "\n"; the timer file keeps them ended by "\r\n", as they are
// typed on the platform the files come from.
QString noteForBox(const QString& stored) {
    QString text = stored;
    // The "\r\n" pairs are replaced first, so that each pair becomes a single "\n": "a\r\nb" gives
    // "a\nb", not the "a\n\nb" the next line alone would give.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Any "\r" still left after that ends a line on its own.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
// Keeps the note within what the "Note" field holds, counting each line end as the two characters
// it takes in the file: what was just typed or pasted beyond that is taken back out.
void limitNote(QPlainTextEdit* note) {
    const QString text = note->toPlainText();
    // The excess is measured in stored length, where each line end counts as two.
    qsizetype excess = storedNoteLength(text) - kMaxNoteLength;
    if (excess <= 0)
        return;
    QTextCursor cursor = note->textCursor();
    const int end = cursor.position();
    int start = end;
    // This walks back from the caret, taking off one character at a time until the excess is used
    // up. For example, with an excess of 3 and the caret after "ab\n", the "\n" counts 2 (leaving
    // 1) and the "b" counts 1 (leaving 0), so "b\n" is selected for removal.
    while (excess > 0 && start > 0) {
        --start;
        excess -= text.at(start) == QLatin1Char('\n') ? 2 : 1;
    }
    if (excess > 0) { // nothing typed before the cursor to take back: cut the end instead
        note->setPlainText(text.left(kMaxNoteLength));
        return;
    }
    // The span from start to the caret is selected and removed. Removing it emits textChanged
    // again, and that nested call finds no excess and returns.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    note->setTextCursor(cursor);
}

void centerOnScreen(QWidget* window) {
    // A window that is not yet on a screen is centred on the primary screen. If there is no screen
    // at all, it stays where it is.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window is moved so that its centre lies on the centre of the screen's free area.
    window->move(area.center() - window->rect().center());
}

QLabel* addLabel(QWidget* parent, int caption, const QString& name, const QRect& place) {
    auto* label = new QLabel(LoadResString(caption), parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LoadProgress

LoadProgress::LoadProgress(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoadProgress"));
    // CustomizeWindowHint with only WindowTitleHint keeps the title bar but shows none of the
    // close, minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(LoadResString(14500));
    setFixedSize(320, 90);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 10, 296, 22);
    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(12, 42, 296, 24);
    Picture1->setInvertDrawing(true);
    Picture1->setBarFrame(true);
    // Bar draws its percentage in Picture1.
    Bar.Picture(Picture1);
    // The window is centred after setFixedSize, so the centring uses its final size.
    centerOnScreen(this);
}

// ---------------------------------------------------------------------------------------------
// Loading and unloading

EditActModal::EditActModal(TimingSource& timing, QWidget* parent) : QDialog(parent), timing_(timing) {
    setObjectName(QStringLiteral("EditActModal"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(LoadResString(6000));
    buildControls();
    // The saved placement is applied only after buildControls has fixed the size.
    CWinPos::GetPos(this);
    openRecordsets();
    // The duration and date helpers work on the boxes made by buildControls, so they must come
    // after it.
    duration_.TextBox(Text2);
    duration_.InstallKeyFilter();
    date_.TextBox(Text1);
    date_.InstallKeyFilter();
    // createLists binds each box to the recordset that openRecordsets opened for it, so it must
    // follow that call.
    createLists();
    // The edit controls are aligned at the first activation, not here.
    NeedAlign = true;
    // Activities written elsewhere (the clock, a template's copy) must be reachable by Prev and Next.
    connect(&App(), &AppState::activitiesChanged, this, &EditActModal::RequeryActivities);

    Timer1.setInterval(kTimerInterval);
    connect(&Timer1, &QTimer::timeout, this, &EditActModal::timerTick);
}

EditActModal::~EditActModal() {
    // The timer is stopped first, so no tick reaches duration_ while the editor is being taken
    // apart.
    Timer1.stop();
    // The lists are emptied only if the editor was shown at least once.
    if (activatedOnce_) {
        for (CQCombo* list : lists_)
            if (list)
                list->Clear();
    }
    // The boxes' lists let go of the recordsets before they are closed.
    for (TypeAheadBox* box : boxes_)
        delete box;
    CWinPos::SavePos(this);
    activities_.Close();
    for (auto& rs : listSets_)
        rs.Close();
}

void EditActModal::buildControls() {
    // The positions below are fixed pixel values, chosen to fit this fixed size.
    setFixedSize(470, 372);
    constexpr int labelX = 12;
    constexpr int labelW = 96;
    constexpr int fieldX = 112;
    constexpr int fieldW = 344;

    LBLCust8 = addLabel(this, 1049, QStringLiteral("LBLCust(8)"), QRect(labelX, 12, labelW, 22));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(fieldX, 10, 110, 26);

    for (int i = 0; i < kListCount; ++i) {
        const ListSpec& spec = kLists[i];
        // Rows are 32 pixels apart: list 0 is at y 44 and list 3 at y 140, which leaves room for
        // the check box at y 174.
        const int y = 44 + 32 * i;
        comboLabels_[static_cast<size_t>(i)] =
            addLabel(this, spec.caption, str(spec.labelName), QRect(labelX, y + 2, labelW, 22));
        auto* box =
            new TypeAheadBox(QStringLiteral("Combo%1").arg(i), QStringLiteral("ComboEdit%1").arg(i), this);
        box->setGeometry(fieldX, y, fieldW, 26);
        box->edit()->setGeometry(2, 2, fieldW - 30, 22);
        boxes_[static_cast<size_t>(i)] = box;
        // Combo and ComboEdit keep direct pointers to each box's parts; SaveActivity and
        // EnableFields use these pointers.
        Combo[static_cast<size_t>(i)] = box->combo();
        ComboEdit[static_cast<size_t>(i)] = box->edit();
    }

    Check1 = new QCheckBox(LoadResString(6001), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(fieldX, 174, 200, 22);

    LBLCust1 = addLabel(this, 1056, QStringLiteral("LBLCust(1)"), QRect(labelX, 210, labelW, 22));
    Text2 = new QLineEdit(QStringLiteral("00:00"), this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(fieldX, 202, 110, 36);

    LBLCust13 = addLabel(this, 6006, QStringLiteral("LBLCust(13)"), QRect(labelX, 248, labelW, 22));
    Note = new QPlainTextEdit(this);
    Note->setObjectName(QStringLiteral("TBXAddress(1)"));
    Note->setGeometry(fieldX, 248, fieldW, 72);
    Note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next widget instead of typing a tab into the note.
    Note->setTabChangesFocus(true);
    // Every change to the note, whether typed or pasted, is cut back to the stored limit.
    connect(Note, &QPlainTextEdit::textChanged, this, [this] { limitNote(Note); });

    const auto addButton = [this](int caption, int number, int x) {
        auto* button = new QPushButton(LoadResString(caption), this);
        button->setObjectName(QStringLiteral("Button%1").arg(number));
        button->setGeometry(x, 334, 84, 28);
        return button;
    };
    // From left to right the buttons are Next, Prev, OK, Cancel and Help, each 90 pixels after the
    // one before.
    Button3 = addButton(6002, 3, 12);
    Button0 = addButton(6003, 0, 102);
    Button2 = addButton(501, 2, 192);
    Button1 = addButton(5002, 1, 282);
    Button4 = addButton(1001, 4, 372);
    // As the default button, OK is pressed by Enter.
    Button2->setDefault(true);

    connect(Button2, &QPushButton::clicked, this, &EditActModal::okClicked);
    connect(Button1, &QPushButton::clicked, this, &EditActModal::cancelClicked);
    // Prev steps back one activity and Next steps forward one.
    connect(Button0, &QPushButton::clicked, this, [this] { stepClicked(-1); });
    connect(Button3, &QPushButton::clicked, this, [this] { stepClicked(1); });
    connect(Button4, &QPushButton::clicked, this, [this] {
        // Help, like the other buttons, ignores a click that a refused focus change kept from
        // reaching it.
        if (!clickWasRefused(Button4))
            platform::HelpService::instance().showContext(kHelpContext);
    });

    // date, the four lists, billable, duration, note, Next, Prev, OK, Cancel, Help, and round again
    QWidget* order[] = {Text1, ComboEdit[0], ComboEdit[1], ComboEdit[2], ComboEdit[3], Check1, Text2,
                        Note,  Button3,      Button0,      Button2,      Button1,      Button4};
    // Each call links one widget to the next: twelve calls for the thirteen widgets.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // The date and duration boxes are watched for focus and key events; see eventFilter.
    Text1->installEventFilter(this);
    Text2->installEventFilter(this);
}

void EditActModal::openRecordsets() {
    // The activities are opened as a dynaset so that records can be added and edited through it.
    activities_ = GetRecordSet(QStringLiteral("Activities"), dao::dbOpenDynaset);
    // The lists' sources are stored queries: opened as such, without first asking the file for a
    // table of that name.
    for (int i = 0; i < kListCount; ++i) {
        dao::QueryDef query = GetQueryDef(str(source(i).query));
        try {
            // Each list reads from a snapshot. If opening one fails, the file is treated as
            // damaged and that list's recordset is left as it was.
            listSets_[static_cast<size_t>(i)] = query.OpenRecordset(dao::dbOpenSnapshot);
            query.Close();
        } catch (const dao::DbError&) {
            HandleDamagedFile();
        }
    }
}

void EditActModal::createLists() {
    for (size_t i = 0; i < lists_.size(); ++i) {
        // Each box is given its list's snapshot together with the field to show and the field
        // whose ID it returns. lists_ then points into the box, so it is valid only as long as the
        // box exists.
        boxes_[i]->setList(listSets_[i], str(source(i).nameField), str(source(i).idField));
        lists_[i] = &boxes_[i]->list();
    }
}

void EditActModal::LoadEditActModalCombos() {
    // The progress window is a local object with the editor's parent, so it is gone when this
    // method returns.
    LoadProgress progress(parentWidget());
    // The range is 4, and each PlusPlus below adds one step.
    progress.Bar.Range(kListCount);
    progress.Bar.Count(0);
    progress.show();
    for (int i = 0; i < kListCount; ++i) {
        progress.Label1->setText(LoadResString(kLists[i].loadingLine));
        // The window first shows with the first list's line.
        WaitUntilOnScreen(&progress);
        // Events are processed so that the new line is painted before the refill blocks.
        QCoreApplication::processEvents();
        RefillCombo(i);
        progress.Bar.PlusPlus();
    }
    progress.hide();
}

void EditActModal::RefillCombo(int index) {
    // An index outside 0 to 3, or a list that is not bound yet, is ignored.
    if (index >= 0 && index < kListCount && lists_[static_cast<size_t>(index)])
        lists_[static_cast<size_t>(index)]->ReFill();
}

void EditActModal::RequeryActivities() {
    try {
        // If the requery fails, the recordset keeps what it had.
        activities_.Requery();
    } catch (const dao::DbError&) {
        // the next activation finds what it can
    }
}

// ---------------------------------------------------------------------------------------------
// Activation

// The duration's large font is made (a font of its own to load, a good part of building the
// editor) when the editor is first shown rather than while the timer file opens; the editor is
// built hidden then and may never be shown.
void EditActModal::setLargeFont() {
    // The font is built only once, at the first showing.
    if (largeFontSet_)
        return;
    largeFontSet_ = true;
    QFont large = Text2->font();
    large.setPointSize(16);
    large.setBold(true);
    Text2->setFont(large);
}

void EditActModal::showEvent(QShowEvent* event) {
    setLargeFont();
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // the window system showing it again is no new showing
    // While this flag is set, CloseEditor knows it is running inside a showing and delays the
    // hide.
    inShowEvent_ = true;
    Activate();
    inShowEvent_ = false;
}

bool EditActModal::isTimedActivity() const {
    // Only an existing activity can be the timed one, and only while the timer runs with that same
    // ID.
    return ActivityID != -1 && timing_.timerIsRunning() && timing_.timedActivityId() == ActivityID;
}

void EditActModal::Activate() {
    // Without an open timer file nothing is prepared, and ReturnVal keeps its last value.
    if (!App().TimerFileOpen)
        return;
    ReturnVal = false;
    activatedOnce_ = true;
    // The edit controls are aligned once, at the first activation after loading.
    if (NeedAlign) {
        for (auto& list : lists_)
            list->AlignEditControl();
        NeedAlign = false;
    }

    try {
        if (ActivityID == -1) {
            setWindowTitle(LoadResString(6019));
            // A new activity has a previous one whenever the recordset holds any record.
            HasPrev = activities_.RecordCount() > 0;
            activities_.AddNew();
            const double now = platform::oleNow();
            activities_.setValue(QStringLiteral("CreateTime"), now);
            activities_.setValue(QStringLiteral("UserDate"), now);
            activities_.setValue(QStringLiteral("Duration"), 0.0);
            // Each list field starts at 0, which PrefillCombos(true) matches by prefilling every
            // list with 0.
            activities_.setValue(QStringLiteral("Payroll Item ID"), 2);
            for (int i = 0; i < kListCount; ++i)
                activities_.setValue(str(source(i).activityField), 0);
            // Billable is stored as -1 for true and 0 for false, the same way SaveActivity writes
            // it from Check1.
            activities_.setValue(QStringLiteral("Billable Status"), Prefs().Billable != 0 ? -1 : 0);
            activities_.setValue(QStringLiteral("Note"), QString());
            Text1->setText(platform::formatShortDate(platform::oleToday()));
            duration_.SetDuration(0.0);
            PrefillCombos(true);
            Check1->setChecked(Prefs().Billable != 0);
            Note->clear();
            EnableFields(true);
            // A new activity is never the timed one, so the refresh is stopped.
            Timer1.stop();
        } else {
            setWindowTitle(LoadResString(6000));
            // If the ID is not found, the user is told and the editor closes before anything is
            // filled in.
            activities_.FindFirst(QStringLiteral("ID = ") + QString::number(ActivityID));
            if (activities_.NoMatch()) {
                ShowMsg(LoadResString(6013));
                CloseEditor();
                return;
            }
            // Prev is offered only when the record is not the first in the recordset.
            HasPrev = activities_.AbsolutePosition() > 0;
            Text1->setText(
                platform::formatShortDate(activities_.value(QStringLiteral("UserDate")).toDouble()));
            PrefillCombos(false);
            duration_.SetDuration(activities_.value(QStringLiteral("Duration")).toDouble());
            // For the timed activity the fields are locked and the timer keeps the duration
            // current. EnableFields does not touch the note, which stays editable.
            if (isTimedActivity()) {
                EnableFields(false);
                Timer1.start();
            } else {
                EnableFields(true);
                Timer1.stop();
            }
            Check1->setChecked(activities_.value(QStringLiteral("Billable Status")).toInt() != 0);
            Note->setPlainText(noteForBox(NullToStr(activities_.value(QStringLiteral("Note")))));

            try {
                // Edit mode is entered only after the fields are filled. A locked record shows a
                // message and closes the editor; any other database error goes on to the outer
                // handler.
                activities_.Edit();
            } catch (const dao::DbError& error) {
                if (error.number() != dao::errRecordLocked)
                    throw;
                ShowMsg(LoadResString(6014));
                CloseEditor();
                return;
            }

            // For an exported activity, Yes clears the flag and No keeps editing with the flag
            // still set. Cancel drops the edit and closes the editor.
            if (activities_.value(QStringLiteral("Exported")).toInt() != 0) {
                const QChar cr(u'\r');
                const int answer =
                    ShowMsg(LoadResString(6015) + cr + LoadResString(6016) + cr + LoadResString(6017),
                            kYesNoCancel, LoadResString(6018));
                if (answer == platform::vbYes) {
                    activities_.setValue(QStringLiteral("Exported"), 0);
                } else if (answer == platform::vbCancel) {
                    activities_.CancelUpdate();
                    CloseEditor();
                    return;
                }
            }
        }
    } catch (const dao::DbError&) {
        // The activity cannot be shown (its record went away under the editor): nothing to edit.
        try {
            // Any pending AddNew or Edit is cancelled before closing. A failure here is ignored,
            // since the editor closes either way.
            if (activities_.EditMode() != dao::dbEditNone)
                activities_.CancelUpdate();
        } catch (const dao::DbError&) {
        }
        CloseEditor();
        return;
    }

    // Prev follows HasPrev, as set above for a new or an existing activity.
    Button0->setEnabled(HasPrev);
    // While the activity is being timed the date box is locked; the note is what can be changed.
    QLineEdit* first = Text1->isEnabled() ? Text1 : nullptr;
    focusBox(first ? static_cast<QWidget*>(first) : static_cast<QWidget*>(Note));
    if (first)
        first->selectAll();
}

void EditActModal::PrefillCombos(bool newActivity) {
    if (newActivity) {
        // For a new activity every list starts at entry 0. List 0 then moves to the default name
        // when one is set.
        for (auto& list : lists_)
            list->PreFill(0, true);
        if (!Prefs().DefaultName.isEmpty())
            lists_[0]->FindFirst(Prefs().DefaultName);
        return;
    }
    for (size_t i = 0; i < lists_.size(); ++i)
        lists_[i]->PreFill(activities_.value(str(source(i).activityField)).toInt());
}

void EditActModal::EnableFields(bool enabled) {
    movingFocus_ = true; // a box that has the focus gives it up here without being checked
    // The boxes are made both read-only and disabled. fieldLeft skips read-only boxes, so a locked
    // box is never checked.
    for (QLineEdit* box : {Text1, Text2}) {
        box->setReadOnly(!enabled);
        box->setEnabled(enabled);
    }
    Check1->setEnabled(enabled);
    for (size_t i = 0; i < Combo.size(); ++i) {
        Combo[i]->setEnabled(enabled);
        ComboEdit[i]->setEnabled(enabled);
    }
    movingFocus_ = false;
}

void EditActModal::EnableButtons(bool enabled) {
    movingFocus_ = true;
    // Prev still depends on HasPrev. Help is left out, so it stays usable while a save runs.
    Button0->setEnabled(enabled && HasPrev);
    Button1->setEnabled(enabled);
    Button2->setEnabled(enabled);
    Button3->setEnabled(enabled);
    movingFocus_ = false;
}

void EditActModal::timerTick() {
    // The elapsed time is only shown. SaveActivity does not write the duration of the timed
    // activity from the box.
    duration_.SetDuration(timing_.elapsedTime());
}

void EditActModal::CloseEditor() {
    Timer1.stop();
    if (inShowEvent_) {
        // exec() enters its loop only after the showing; hiding now would leave it waiting
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    } else {
        hide();
    }
    // Every list is reset to entry 0 after closing.
    for (auto& list : lists_)
        list->PreFill(0, true);
}

// ---------------------------------------------------------------------------------------------
// Saving

qint32 EditActModal::FindNoneID(int list) {
    const std::optional<qint32> id = activityrules::noneEntryId(list);
    // When the list's table has no "<None>" entry, the user is told and the method returns -1.
    if (!id)
        ShowMsg(LoadResString(6034));
    return id.value_or(-1);
}

void EditActModal::refuseDuration() {
    ShowDurationHelp();
    focusBox(Text2);
    Text2->selectAll();
}

bool EditActModal::SaveActivity() {
    try {
        // A date that does not parse shows the date message and keeps the editor open.
        if (!dateFromText(Text1->text())) {
            ShowMsg(LoadResString(1064));
            return false;
        }
        // The normalized text is written back to the box, and that same text is parsed again to
        // get the stored date.
        Text1->setText(NormalizeDateText(Text1->text()));
        activities_.setValue(QStringLiteral("UserDate"), platform::toOleDate(*dateFromText(Text1->text())));

        // The timed activity's duration comes from the timing source, not from the box.
        if (!isTimedActivity()) {
            // The duration is checked and stored only when the box differs from the stored value,
            // so an unchanged value is never refused.
            if (duration_.DurationChanged(activities_.value(QStringLiteral("Duration")).toDouble())) {
                if (!duration_.Validate()) {
                    refuseDuration();
                    return false;
                }
                activities_.setValue(QStringLiteral("Duration"), duration_.GetDuration());
            }
        }

        activities_.setValue(QStringLiteral("Billable Status"), Check1->isChecked() ? -1 : 0);

        // choiceRefusal returns the number of the message to show, or 0 when the choices are
        // accepted.
        if (const int refusal =
                activityrules::choiceRefusal(Combo[0]->currentText(), Check1->isChecked(),
                                             Combo[1]->currentText(), Combo[2]->currentText());
            refusal != 0) {
            ShowMsg(LoadResString(refusal));
            return false;
        }

        activities_.setValue(str(source(0).activityField), lists_[0]->ItemData());
        for (int i = 1; i < kListCount; ++i) {
            const auto index = static_cast<size_t>(i);
            // Lists 1 to 3 may be left empty, in which case their "<None>" ID is stored. For
            // example, an empty class box stores FindNoneID(3), or -1 after its message.
            const qint32 id =
                Combo[index]->currentText().isEmpty() ? FindNoneID(i) : lists_[index]->ItemData();
            activities_.setValue(str(source(i).activityField), id);
        }
        // noteForFile turns the box's line ends back into the file's form.
        activities_.setValue(QStringLiteral("Note"), noteForFile(Note->toPlainText()));

        activities_.Update();
        // Moving to the last modified record keeps the recordset on the saved record. A new
        // record's ID can then be read, and Prev and Next move from it.
        activities_.setBookmark(activities_.LastModified());
        ActivityID = activities_.value(QStringLiteral("ID")).toInt();
        // The log, if there is one, is requeried so that it shows the saved record.
        if (ActivityLogView* log = Windows::instance().activityLog())
            log->requeryActivities();
        return true;
    } catch (const dao::DbError&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Buttons

void EditActModal::okClicked() {
    // A click that a refused focus change kept from reaching OK is dropped.
    if (clickWasRefused(Button2))
        return;
    // The buttons stay disabled during the save, so a second click cannot start another save. If
    // the save fails, the editor stays open with the buttons enabled again.
    EnableButtons(false);
    if (SaveActivity()) {
        ReturnVal = true;
        CloseEditor();
    }
    EnableButtons(true);
}

void EditActModal::cancelClicked() {
    EnableButtons(false);
    try {
        // Any pending AddNew or Edit is dropped. Errors are ignored, so Cancel always closes the
        // editor.
        if (activities_.EditMode() != dao::dbEditNone)
            activities_.CancelUpdate();
    } catch (const dao::DbError&) {
    }
    CloseEditor();
    EnableButtons(true);
}

void EditActModal::reject() {
    cancelClicked();
}

void EditActModal::stepClicked(int step) {
    // Prev checks its refusal against Button0 and Next against Button3.
    if (clickWasRefused(step < 0 ? Button0 : Button3))
        return;
    EnableButtons(false);
    // When the save fails the editor stays on the same activity.
    if (!SaveActivity()) {
        EnableButtons(true);
        return;
    }

    // When the log is visible, stepping follows the log's rows; otherwise it follows the
    // recordset.
    ActivityLogView* log = Windows::instance().activityLog();
    bool logShown = false;
    try {
        logShown = log && log->isVisible();
    } catch (const dao::DbError&) {
    }
    if (logShown) {
        try {
            // No row in that direction gives -1, which the next activation opens as a new
            // activity.
            ActivityID = log->stepRow(step).value_or(-1);
        } catch (const dao::DbError&) {
        }
    } else {
        try {
            if (step < 0) {
                activities_.MovePrevious();
                if (!activities_.bof()) // before the first record the shown one is shown again
                    ActivityID = activities_.value(QStringLiteral("ID")).toInt();
            } else {
                activities_.MoveNext();
                // Stepping past the last record gives -1, so Next from the last activity opens a
                // new one.
                ActivityID = activities_.eof() ? -1 : activities_.value(QStringLiteral("ID")).toInt();
            }
        } catch (const dao::DbError&) {
        }
    }
    // Activate resets ReturnVal to false, so it is set to true afterwards to report the save just
    // made.
    Activate();
    ReturnVal = true;
    if (logShown) {
        try {
            // The log is moved to the activity now shown in the editor.
            log->showActivity(ActivityID);
        } catch (const dao::DbError&) {
        }
    }
    EnableButtons(true);
}

// ---------------------------------------------------------------------------------------------
// Focus

void EditActModal::focusBox(QWidget* box) {
    // The flag keeps the box that loses the focus here from being checked.
    movingFocus_ = true;
    box->setFocus(Qt::OtherFocusReason);
    movingFocus_ = false;
}

bool EditActModal::clickWasRefused(QPushButton* button) {
    // A click is refused only when it was the refused target and the focus did not reach the
    // button. The target is cleared either way, so only one click is ever dropped.
    const bool refused = refusedTarget_ == button && QApplication::focusWidget() != button;
    refusedTarget_ = nullptr;
    return refused;
}

void EditActModal::fieldLeft(QLineEdit* box) {
    // No check is made while the editor moves the focus itself, while it is hidden, or for a
    // locked box.
    if (movingFocus_ || !isVisible() || box->isReadOnly())
        return;
    QWidget* now = QApplication::focusWidget();
    if (now == Button1)
        return; // Cancel always works
    // The date box is checked by date_ and the duration box by duration_.
    if (box == Text1 ? date_.Validate() : duration_.Validate())
        return;
    movingFocus_ = true; // the refusal moves the focus itself; no other box is checked meanwhile
    if (box == Text1)
        ShowDateError();
    else
        ShowDurationHelp();
    movingFocus_ = false;
    // This records where the focus was going, so that a click on that button, which caused the
    // leaving, is dropped by clickWasRefused.
    refusedTarget_ = now;
    focusBox(box);
    box->selectAll();
}

bool EditActModal::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Widgets other than the date and duration boxes are passed on unchanged.
    if (box != Text1 && box != Text2)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // A click places the caret after the focus arrives, so the selection waits for it.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
        else
            box->selectAll();
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window becoming active (a message box) or a menu opening is no leaving.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::MenuBarFocusReason || reason == Qt::NoFocusReason)
            break;
        // The box finishes its own focus handling (which drops its selection) before the check,
        // so that a refusal's focus and selection are what stays.
        box->event(event);
        // Returning true keeps the box from receiving the event a second time after it was
        // delivered by hand above.
        fieldLeft(box);
        return true;
    }
    case QEvent::KeyPress:
        refusedTarget_ = nullptr; // typing in the box again: an earlier refusal is over
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
