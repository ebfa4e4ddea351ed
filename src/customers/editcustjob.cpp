/*
 * Builds the contact dialog's widgets on top of a ContactInfo, which holds each box's text,
 * maximum length and key rules. The constructor lays out one line edit per kContactBoxes entry in
 * two grid columns. Every showEvent calls Populate, which copies info_'s texts and lengths into
 * the boxes; applyMode then sets the read-only state and whether the Job Name box shows. OK copies
 * the boxes back into info_ and saves through it, and only a successful save sets ReturnVal and
 * copies out CustJobID. Which keys a box refuses, typed or pasted, info_ decides by the box's
 * index.
 */
#include "customers/editcustjob.h"

#include "platform/help.h"
#include "resources/strings.h"
#include "store/access.h"
#include "ui/fieldkeyfilter.h"
#include "ui/windows.h"
#include "ui/winpos.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using customers::ContactInfo;
using customers::kContactBoxCount;
using customers::kContactBoxes;
using customers::kCustomerBox;
using customers::kJobNameBox;

namespace {

constexpr int kHelpContext = 900;
// The Bill To boxes end the left column; the contact boxes start the right one.
constexpr size_t kFirstRightColumnBox = 12;

} // namespace

EditCustJob::EditCustJob(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EditCustJob"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(LoadResString(5500));
    buildControls();
    CWinPos::GetPos(this);
    // Given to info_ so that it can refill editor list 1 through Windows under a wait cursor;
    // ContactInfo decides when to call it.
    info_.RefillCustomerList = [] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Windows::instance().refillEditorList(1);
        QApplication::restoreOverrideCursor();
    };
}

EditCustJob::~EditCustJob() {
    CWinPos::SavePos(this);
    info_.reset();
}

void EditCustJob::buildControls() {
    auto* columns = new QHBoxLayout;
    QGridLayout* grids[2] = {new QGridLayout, new QGridLayout};
    int rows[2] = {0, 0};
    for (size_t i = 0; i < kContactBoxes.size(); ++i) {
        const auto& spec = kContactBoxes[i];
        // The column comes from the position i in kContactBoxes, while spec.box is the box's own
        // index into TBXCustomer and labels_; the two need not match.
        const int side = i < kFirstRightColumnBox ? 0 : 1;
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("TBXCustomer(%1)").arg(spec.box));
        box->installEventFilter(this);
        const int index = spec.box;
        // Installed after the dialog's own filter, so Qt calls this one first; it asks info_
        // whether this box index refuses the typed key.
        box->installEventFilter(
            new FieldKeyFilter(box, [this, index](QChar key) { return info_.refusesKey(index, key); }));
        // Pasted text loses what the box would not take as typed keys.
        connect(box, &QLineEdit::textEdited, this, [this, box, index](const QString& text) {
            const QString kept = info_.withoutRefused(index, text);
            if (kept != text) {
                // The cursor moves back by the number of characters dropped. With 'ab#c' typed and
                // the cursor at 4, a refused '#' leaves 'abc' and the cursor at 3. std::max stops
                // it going below 0. setText does not emit textEdited, so this handler does not run
                // again.
                const int cursor = box->cursorPosition() - static_cast<int>(text.size() - kept.size());
                box->setText(kept);
                box->setCursorPosition(std::max(cursor, 0));
            }
        });
        TBXCustomer[static_cast<size_t>(spec.box)] = box;
        QGridLayout* grid = grids[side];
        // Entries with label 0 get no label. applyMode uses labels_[kJobNameBox] without a check,
        // so that entry must have one.
        if (spec.label != 0) {
            auto* label = new QLabel(LoadResString(spec.label), this);
            label->setObjectName(QStringLiteral("Label(%1)").arg(spec.box));
            label->setBuddy(box);
            labels_[static_cast<size_t>(spec.box)] = label;
            grid->addWidget(label, rows[side], 0);
        }
        // Each box takes the next row of its column, whether or not it has a label.
        grid->addWidget(box, rows[side]++, 1);
    }
    for (QGridLayout* grid : grids) {
        grid->setColumnMinimumWidth(1, 250);
        grid->setColumnStretch(1, 1);
        // The row after the last box takes the stretch, so the boxes stay packed at the top of
        // each column.
        grid->setRowStretch(rows[grid == grids[1] ? 1 : 0], 1);
    }
    columns->addLayout(grids[0]);
    // Kept for the layout of the two columns; it has no action.
    CopyButton = new QPushButton(LoadResString(5501), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setAutoDefault(false);
    CopyButton->hide();
    columns->addWidget(CopyButton, 0, Qt::AlignVCenter);
    columns->addSpacing(12);
    columns->addLayout(grids[1]);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Button 0 is OK, 1 cancels and 2 opens help; see the connects below.
    const int captions[3] = {501, 5002, 1001};
    for (int i = 0; i < 3; ++i) {
        Button[static_cast<size_t>(i)] = new QPushButton(LoadResString(captions[i]), this);
        Button[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        Button[static_cast<size_t>(i)]->setAutoDefault(false);
        buttons->addWidget(Button[static_cast<size_t>(i)]);
    }
    // Auto-default is off on every button, so Enter in a box presses OK rather than the focused
    // button.
    Button[0]->setDefault(true);

    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addSpacing(8);
    main->addLayout(buttons);

    // Tab goes through the boxes in kContactBoxes order, not column by column as they are laid
    // out, and then through the three buttons.
    QWidget* previous = nullptr;
    for (const auto& spec : kContactBoxes) {
        QWidget* box = TBXCustomer[static_cast<size_t>(spec.box)];
        if (previous)
            setTabOrder(previous, box);
        previous = box;
    }
    for (QPushButton* button : Button) {
        setTabOrder(previous, button);
        previous = button;
    }

    connect(Button[0], &QPushButton::clicked, this, &EditCustJob::okClicked);
    connect(Button[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(Button[2], &QPushButton::clicked, this,
            [] { platform::HelpService::instance().showContext(kHelpContext); });
    resize(sizeHint());
}

void EditCustJob::AddNewCust() {
    // The new ID is copied out for the opener. Populate copies it back into info_ when the dialog
    // is shown.
    info_.AddNewCust();
    CustJobID = info_.CustJobID;
}

bool EditCustJob::Populate() {
    // The opener may set CustJobID at any time after construction, so it is passed to info_ before
    // each fill.
    info_.CustJobID = CustJobID;
    if (!info_.Populate())
        return false;
    for (int box = 0; box < kContactBoxCount; ++box) {
        QLineEdit* edit = TBXCustomer[static_cast<size_t>(box)];
        const int length = info_.MaxLength[static_cast<size_t>(box)];
        // A length of 0 or less sets no limit; 32767 is QLineEdit's default maximum.
        edit->setMaxLength(length > 0 ? length : 32767);
        edit->setText(info_.Text[static_cast<size_t>(box)]);
        edit->setCursorPosition(0); // a long name shows its beginning
    }
    applyMode();
    return true;
}

void EditCustJob::applyMode() {
    // When info_ says the name cannot be edited, the boxes are made read-only and disabled, and
    // the focus goes to OK instead.
    const bool editable = info_.editable();
    for (QLineEdit* box : TBXCustomer) {
        box->setReadOnly(!editable);
        box->setEnabled(editable);
    }
    const bool job = info_.isJob();
    // The Job Name box shows only for a job. The focus starts there for a job, and on the Customer
    // box otherwise.
    TBXCustomer[kJobNameBox]->setVisible(job);
    labels_[kJobNameBox]->setVisible(job);
    QLineEdit* first = TBXCustomer[job ? kJobNameBox : kCustomerBox];
    if (editable)
        first->setFocus(Qt::OtherFocusReason);
    else
        Button[0]->setFocus(Qt::OtherFocusReason);
}

void EditCustJob::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Reset on every showing, so a reused dialog does not report an earlier save.
    ReturnVal = false;
    if (!Populate())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool EditCustJob::eventFilter(QObject* watched, QEvent* event) {
    // A box that gets the focus has its whole text selected, however the focus came.
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void EditCustJob::okClicked() {
    // For a read-only name, OK only closes the dialog with ReturnVal false; nothing is saved.
    if (info_.editable()) {
        for (int box = 0; box < kContactBoxCount; ++box)
            info_.Text[static_cast<size_t>(box)] = TBXCustomer[static_cast<size_t>(box)]->text();
        // When the save fails, the dialog stays open with the user's text.
        if (!info_.SaveContactInfo())
            return;
        // Copied back because the save may have given a new customer its ID.
        CustJobID = info_.CustJobID;
        ReturnVal = true;
    } else {
        ReturnVal = false;
    }
    accept();
}
