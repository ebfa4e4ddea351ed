/*
 * Builds and runs the Time Summary dialog. The constructor lays out the controls, fills the date
 * boxes from the given range, and either refreshes at once (All, Custom) or goes through
 * choosePreset, which works out from_ and to_ and rewrites the boxes. Every change of range or
 * grouping ends in refresh, which rebuilds summary_, points the model at it and refills the tree,
 * chart and total line. Typed dates are applied through eventFilter when focus leaves both boxes;
 * copy and save format summary_ as it stands.
 */
#include "activities/summarywindow.h"

#include "activities/allacts.h"
#include "activities/daterange.h"
#include "activities/summarychart.h"
#include "activities/summaryformat.h"
#include "activities/summarymodel.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "resources/strings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString res(int number) {
    return LoadResString(number);
}

// Kept in the order of summary::allGroupings, since refresh picks a grouping by the list's current
// index.
const char* const kGroupingCaptions[] = {"Customer:Job", "Service Item", "Person", "Class",
                                         "Day",          "Week",         "Month"};

} // namespace

ActivitySummary::ActivitySummary(int preset, const QDate& from, const QDate& to, QWidget* parent)
    : QDialog(parent), from_(from), to_(to) {
    setObjectName(QStringLiteral("ActivitySummary"));
    buildControls();
    // The CQDate fields are tied to their boxes only after buildControls has created them.
    fromDate_.TextBox(FromBox);
    fromDate_.InstallKeyFilter();
    toDate_.TextBox(ToBox);
    toDate_.InstallKeyFilter();
    FromBox->setText(
        NormalizeDateText(QStringLiteral("%1/%2/%3").arg(from.month()).arg(from.day()).arg(from.year())));
    ToBox->setText(
        NormalizeDateText(QStringLiteral("%1/%2/%3").arg(to.month()).arg(to.day()).arg(to.year())));
    // qBound keeps a preset outside the Dates list from selecting a missing entry.
    Dates->setCurrentIndex(qBound(0, preset, static_cast<int>(activitylog::PresetCount) - 1));
    // All and Custom keep the given days; any other preset recomputes the range from today through
    // choosePreset.
    if (preset == activitylog::All || preset == activitylog::Custom)
        refresh();
    else
        choosePreset(preset);
}

ActivitySummary::~ActivitySummary() {
    // summary_ is a member, destroyed before the model that Qt deletes later as a child of the
    // dialog, so the model must let go of it here first.
    Model->setSummary(nullptr);
}

void ActivitySummary::buildControls() {
    setWindowTitle(QStringLiteral("Time Summary"));
    auto* top = new QHBoxLayout;
    auto addLabelled = [&](int caption, const QString& text, QWidget* box) {
        // A caption number of 0 means the given text is used instead of a resource string.
        auto* label = new QLabel(caption != 0 ? res(caption) : text, this);
        label->setBuddy(box);
        top->addWidget(label);
        top->addWidget(box);
        top->addSpacing(12);
    };
    Dates = new QComboBox(this);
    Dates->setObjectName(QStringLiteral("Dates"));
    // One resource string per preset, numbered upward from 1030 in preset index order.
    for (int i = 0; i < activitylog::PresetCount; ++i)
        Dates->addItem(res(1030 + i));
    FromBox = new QLineEdit(this);
    FromBox->setObjectName(QStringLiteral("FromBox"));
    ToBox = new QLineEdit(this);
    ToBox->setObjectName(QStringLiteral("ToBox"));
    // Both boxes are as wide as eight-digit date text plus 16 pixels of room.
    const int dateWidth = FromBox->fontMetrics().horizontalAdvance(QStringLiteral("88/88/8888")) + 16;
    FromBox->setFixedWidth(dateWidth);
    ToBox->setFixedWidth(dateWidth);
    GroupBy = new QComboBox(this);
    GroupBy->setObjectName(QStringLiteral("GroupBy"));
    for (const char* caption : kGroupingCaptions)
        GroupBy->addItem(QString::fromLatin1(caption));
    addLabelled(1014, {}, Dates);
    addLabelled(1013, {}, FromBox);
    addLabelled(1012, {}, ToBox);
    addLabelled(0, QStringLiteral("&Group by"), GroupBy);
    top->addStretch(1);

    Tree = new QTreeView(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Model = new SummaryModel(this);
    Tree->setModel(Model);
    Tree->setRootIsDecorated(true);
    Tree->setUniformRowHeights(true);
    Tree->header()->setStretchLastSection(false);
    // Only the Group column stretches; the three number columns fit their contents.
    Tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        Tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    Tree->setMinimumWidth(360);

    Chart = new SummaryChart(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(Tree);
    split->addWidget(Chart);
    // The tree takes three parts of any extra width to the chart's two, and neither side can be
    // collapsed to nothing.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    TotalLabel = new QLabel(this);
    TotalLabel->setObjectName(QStringLiteral("TotalLabel"));
    CopyButton = new QPushButton(QStringLiteral("&Copy"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    SaveButton = new QPushButton(QStringLiteral("&Save as CSV..."), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    CloseButton = new QPushButton(res(1002), this); // "&Close"
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    for (QPushButton* button : {CopyButton, SaveButton, CloseButton})
        button->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(TotalLabel, 1);
    bottom->addWidget(CopyButton);
    bottom->addWidget(SaveButton);
    bottom->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    // activated fires only on a user's choice, not on setCurrentIndex, so the handlers' own
    // setCurrentIndex calls do not call them again.
    connect(Dates, &QComboBox::activated, this, &ActivitySummary::choosePreset);
    connect(GroupBy, &QComboBox::activated, this, &ActivitySummary::chooseGrouping);
    connect(CopyButton, &QPushButton::clicked, this, &ActivitySummary::copyToClipboard);
    connect(SaveButton, &QPushButton::clicked, this, &ActivitySummary::saveAsCsv);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    for (QLineEdit* box : {FromBox, ToBox}) {
        box->installEventFilter(this);
        // Only user edits set datesTyped_; setText from choosePreset does not emit textEdited.
        connect(box, &QLineEdit::textEdited, this, [this] { datesTyped_ = true; });
    }
    resize(860, 460);
}

void ActivitySummary::choosePreset(int index) {
    Dates->setCurrentIndex(index);
    // All takes the first and last activity days; with no activities at all the current range
    // stays.
    if (index == activitylog::All) {
        if (const auto days = summary::allActivityDays()) {
            from_ = days->first;
            to_ = days->second;
        }
    } else if (index == activitylog::Custom) {
        // Custom changes nothing while either box fails validation; text that validates but does
        // not parse keeps that end of the old range.
        if (!fromDate_.Validate() || !toDate_.Validate())
            return;
        from_ = dateFromText(FromBox->text()).value_or(from_);
        to_ = dateFromText(ToBox->text()).value_or(to_);
    } else if (const auto range = activitylog::presetRange(index, platform::Clock::instance().now().date())) {
        from_ = range->from;
        to_ = range->to;
    }
    FromBox->setText(
        NormalizeDateText(QStringLiteral("%1/%2/%3").arg(from_.month()).arg(from_.day()).arg(from_.year())));
    ToBox->setText(
        NormalizeDateText(QStringLiteral("%1/%2/%3").arg(to_.month()).arg(to_.day()).arg(to_.year())));
    // The boxes now match from_ and to_, so no typed edit is left pending.
    datesTyped_ = false;
    refresh();
}

void ActivitySummary::chooseGrouping(int index) {
    GroupBy->setCurrentIndex(index);
    refresh();
}

bool ActivitySummary::eventFilter(QObject* watched, QEvent* event) {
    // Handled only while the dialog is visible, so focus changes while it is set up or closed are
    // ignored.
    if (event->type() == QEvent::FocusOut && (watched == FromBox || watched == ToBox) && isVisible()) {
        auto* box = static_cast<QLineEdit*>(watched);
        const QWidget* next = QApplication::focusWidget();
        // A bad date shows an error and takes focus back, keeping the user in the box until its
        // text validates.
        if (!(box == FromBox ? fromDate_ : toDate_).Validate()) {
            ShowDateError();
            box->setFocus();
            box->selectAll();
        } else if (datesTyped_ && next != FromBox && next != ToBox) {
            choosePreset(activitylog::Custom);
        }
    }
    // The event is passed on, never consumed here.
    return QDialog::eventFilter(watched, event);
}

void ActivitySummary::refresh() {
    // qMax turns the -1 of a combo box without a current item into the first grouping.
    const auto grouping = summary::allGroupings().at(static_cast<size_t>(qMax(0, GroupBy->currentIndex())));
    // The model lets go before summary_ is replaced, so a view never reads groups of the old
    // summary through its pointer.
    Model->setSummary(nullptr);
    summary_ = summary::summarize(grouping, from_, to_);
    Model->setSummary(&summary_);
    // Only customers:jobs make a tree; the other groupings are plain lists.
    Tree->setRootIsDecorated(grouping == summary::Grouping::CustomerJob);
    // Every customer is shown open with its jobs.
    Tree->expandAll();
    // At most kMaxBars bars, the smaller top-level groups past them folded into one Other bar.
    Chart->setBars(summary::chartBars(summary_, SummaryChart::kMaxBars));
    TotalLabel->setText(QStringLiteral("%1: %2, billable %3")
                            .arg(res(1011), summary::hoursText(summary_.totalMinutes),
                                 summary::hoursText(summary_.billableMinutes)));
}

void ActivitySummary::copyToClipboard() {
    // Copies the summary last computed; typed dates not yet applied are not in it.
    QGuiApplication::clipboard()->setText(summary::toTabSeparated(summary_));
}

void ActivitySummary::saveAsCsv() {
    platform::FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("Save Summary As");
    request.filter = QStringLiteral("CSV Files (*.csv)|*.csv");
    request.defaultExt = QStringLiteral("csv");
    request.fileName = QStringLiteral("summary.csv");
    // An empty path means the file dialog was cancelled, and nothing is written.
    const QString path = platform::FileDialogService::instance().choose(request);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed save
    // leaves an existing file as it was.
    QSaveFile file(path);
    const QByteArray csv = summary::toCsv(summary_);
    // A short write counts as a failure like a failed open or commit; the message puts the path
    // and the error on their own lines with \r.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        ShowMsg(QStringLiteral("Could not save the summary as:\r") + path + QStringLiteral("\r") +
                file.errorString());
}

// The log's button beside its range: the summary of the log's range.
void AllActs::summaryCommand() {
    const QDate today = platform::Clock::instance().now().date();
    // An unreadable start box falls back to today and an unreadable end box to the start day;
    // std::max then keeps the end no earlier than the start.
    const QDate from = dateFromText(NormalizeDateText(Text1->text())).value_or(today);
    const QDate to = dateFromText(NormalizeDateText(Text2->text())).value_or(from);
    ActivitySummary summary(Combo1->currentIndex(), from, std::max(from, to), this);
    summary.exec();
}
