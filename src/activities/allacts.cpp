/*
 * Shows the activity log as a dialog: a row of range controls, a grid of activities backed by
 * model_, and nine command buttons under it. Choosing a preset or typing dates sets FromDate and
 * ToDate, rewrites the date boxes and marks NeedRequery, and LoadActivities then reads the rows
 * and their total from the timer database. SelectedRows is built by rowChanged, which acts on the
 * Shift and Ctrl flags the event filter records. Pairs of grid presses inside the timer's window
 * act as a double click that runs the Preview[1] command. Column widths are saved in twips in the
 * settings and reapplied on every column layout, and the editor walks the rows through stepRow and
 * showActivity.
 */
#include "activities/allacts.h"

#include "activities/daterange.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "platform/twips.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "ui/onetime.h"
#include "ui/winpos.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

QString res(int number) {
    return LoadResString(number);
}

int px(int twips) {
    return platform::twipsToPixels(twips);
}

// Positions are given in twips and turned into pixels through px, so the layout follows the
// screen's scale.
constexpr int kMargin = 120;   // twips around the grid and above the buttons
constexpr int kFieldGap = 90;  // twips between a label and its box
constexpr int kGroupGap = 240; // twips between the label-and-box groups
// Narrowest width, in twips, that buildControls gives each bottom button.
constexpr int kButtonMinWidth = 900;

// Loaded from resource 1027 once, on first use, so reads and writes of column widths always name
// the same settings section.
const QString& gridSection() {
    static const QString section = res(1027);
    return section;
}

// One settings key per column index; column 3, for example, is stored under "Column3".
QString columnKey(int position) {
    return QStringLiteral("Column") + QString::number(position);
}

// Edit, Delete, Export, Use Activity, Contact Info and Select All work when the rows are not empty.
void enableRowCommands(const std::array<QPushButton*, 9>& preview, bool anyRows) {
    // Indices 1 to 6 inclusive; Preview[0], Preview[7] and Preview[8] are left as they are.
    for (size_t i = 1; i <= 6; ++i)
        preview[i]->setEnabled(anyRows);
}

int textWidth(const QWidget* widget, const QString& text) {
    QString shown = text;
    // The '&' marking a shortcut key is not drawn, so "S&ummary..." is measured as "Summary...".
    shown.remove(QLatin1Char('&'));
    return widget->fontMetrics().horizontalAdvance(shown);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading

AllActs::AllActs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AllActs"));
    // The controls must exist before the window position, the date filters and the tab order below
    // can use them.
    buildControls();
    CWinPos::GetPos(this);
    ShiftDown = CtrlDown = false;
    ReturnVal = 0;
    // -1 means no row has been current yet; rowChanged extends a Shift range only from a LastRow
    // of 0 or more.
    LastRow = -1;

    fromDate_.TextBox(Text1);
    fromDate_.InstallKeyFilter();
    toDate_.TextBox(Text2);
    toDate_.InstallKeyFilter();
    // Installed after the date keys' filter, so it sees every key first.
    for (QLineEdit* box : {Text1, Text2})
        box->installEventFilter(this);
    // Item i gets resource 1030 + i, so a combo index is the preset's own value, which
    // choosePreset compares against Custom and All.
    for (int i = 0; i < activitylog::PresetCount; ++i)
        Combo1->addItem(res(1030 + i));

    // Tab goes through the nine buttons in index order, then the combo, both date boxes, the grid
    // and Summary.
    setTabOrder(Preview[0], Preview[1]);
    for (size_t i = 1; i + 1 < Preview.size(); ++i)
        setTabOrder(Preview[i], Preview[i + 1]);
    setTabOrder(Preview[8], Combo1);
    setTabOrder(Combo1, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, DBGrid1);
    setTabOrder(DBGrid1, SummaryButton);

    // Columns are laid out before any rows are read, so the grid has its widths from the start.
    SetUpGrid();
    ClickPending = PendingDoubleClick = false;
    NeedRequery = true;
    // sectionClicked later replaces this with the clicked column's field name in brackets.
    SortField = res(1040);

    // A first grid press opens a 500 ms window; if it runs out, ClickPending is cleared and the
    // next press starts a new pair instead of completing a double click.
    Timer1.setInterval(500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        ClickPending = false;
    });
    // RequeryActivities runs whenever the application state signals a change to the activities.
    connect(&App(), &AppState::activitiesChanged, this, &AllActs::RequeryActivities);

    // Setting the index from code does not emit activated, so choosePreset is called directly to
    // load today's range.
    Combo1->setCurrentIndex(activitylog::Today);
    choosePreset(activitylog::Today);
}

AllActs::~AllActs() {
    // The window position is saved when the dialog is destroyed.
    CWinPos::SavePos(this);
}

void AllActs::buildControls() {
    setWindowTitle(res(1000));
    setSizeGripEnabled(false);
    // Label1[0] labels the combo, Label1[1] and Label1[2] the date boxes, and Label1[3] the total
    // box; only the first three get buddies below.
    const int captions[4] = {1014, 1013, 1012, 1011};
    for (size_t i = 0; i < Label1.size(); ++i) {
        Label1[i] = new QLabel(res(captions[i]), this);
        Label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
    }
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text3 = new QLineEdit(this);
    Text3->setObjectName(QStringLiteral("Text3"));
    // Text3 is for output only: ShowTotalTime writes the range's total there.
    Text3->setReadOnly(true);
    Text3->setEnabled(false);
    Text3->setAlignment(Qt::AlignRight);
    SummaryButton = new QPushButton(QStringLiteral("S&ummary..."), this);
    SummaryButton->setObjectName(QStringLiteral("SummaryButton"));
    // With autoDefault off, focusing a button does not make it the default, so Preview[1] keeps
    // that role.
    SummaryButton->setAutoDefault(false);
    connect(SummaryButton, &QPushButton::clicked, this, &AllActs::summaryCommand);
    Label1[0]->setBuddy(Combo1);
    Label1[1]->setBuddy(Text1);
    Label1[2]->setBuddy(Text2);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(&model_);
    DBGrid1->setAccessibleName(res(1004));
    // The log keeps the selection itself (Ctrl, Shift, Select All): the view only moves the row.
    DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    // Row behaviour still shapes the selections that selectRows makes from code across every
    // column.
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setWordWrap(false);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have one fixed height, so layOutControls can size the grid to a whole number of rows.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // The vertical header's width is fixed in twips and is counted in layOutControls'
    // columnsWidth.
    DBGrid1->verticalHeader()->setFixedWidth(px(200));
    QHeaderView* header = DBGrid1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // The rows are always in ascending order of the sorting column.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(ActivityLogModel::Date, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    // A header click sorts by that column. A resize stores the new width, and a change of current
    // row feeds rowChanged, with -1 when there is no current index.
    connect(header, &QHeaderView::sectionClicked, this, &AllActs::sectionClicked);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { columnResized(column, newSize); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChanged(current.isValid() ? current.row() : -1); });

    // Captions for Preview[0] to Preview[8]. Preview[6] starts on 1003, the caption
    // setSelectAllCaption shows when Select All is next.
    const int buttonCaptions[9] = {1010, 1009, 1008, 1007, 1006, 1005, 1003, 1002, 1001};
    for (size_t i = 0; i < Preview.size(); ++i) {
        Preview[i] = new QPushButton(res(buttonCaptions[i]), this);
        Preview[i]->setObjectName(QStringLiteral("Preview(%1)").arg(i));
        Preview[i]->setAutoDefault(false);
        // i is captured by value, so each button reports its own index.
        connect(Preview[i], &QPushButton::clicked, this, [this, i] { previewClicked(static_cast<int>(i)); });
    }
    // Enter in the grid therefore runs Preview[1]; the date boxes catch Enter in the event filter
    // before it gets there.
    Preview[1]->setDefault(true);

    connect(Combo1, &QComboBox::activated, this, &AllActs::choosePreset);

    // The widest "Select All"/"Deselect All" caption sets that button's width.
    int buttonsWidth = 0;
    // Each button is as wide as its text plus 240 twips, but never under kButtonMinWidth, and at
    // least 375 twips high.
    for (size_t i = 0; i < Preview.size(); ++i) {
        int width = textWidth(Preview[i], Preview[i]->text());
        // Preview[6] is sized for the wider of its two captions, so it keeps its width when
        // setSelectAllCaption swaps them.
        if (i == 6)
            width = std::max(width, textWidth(Preview[i], res(1048)));
        width = std::max(px(kButtonMinWidth), width + px(240));
        Preview[i]->resize(width, std::max(px(375), Preview[i]->sizeHint().height()));
        buttonsWidth += width;
    }
    // Minimum width holds every button, the margin on both sides and eight 60-twip gaps between
    // the nine buttons.
    setMinimumSize(buttonsWidth + px(2 * kMargin) + 8 * px(60), px(3600));
    // Starts at 11400 by 6000 twips, made wider if the buttons' minimum needs more.
    resize(std::max(px(11400), minimumWidth()), px(6000));
}

// ---------------------------------------------------------------------------------------------
// Layout

void AllActs::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // While hidden or minimized the layout is skipped; showEvent lays out again when the dialog
    // appears.
    if (isVisible() && !isMinimized())
        layOutControls();
}

void AllActs::layOutControls() {
    // The range row: each label beside its box, the groups left to right.
    const int rowTop = px(kMargin);
    // Every box in the range row shares the taller of the combo's and the line edit's heights.
    const int boxHeight = std::max(Combo1->sizeHint().height(), Text1->sizeHint().height());
    int left = px(kMargin);
    // Places a label and then its box, moving left past both and the group gap; the label is
    // centred on the box's height.
    auto group = [&](QLabel* label, QWidget* box, int boxWidth) {
        const int labelWidth = textWidth(label, label->text()) + 2;
        label->setGeometry(left, rowTop + (boxHeight - label->sizeHint().height()) / 2, labelWidth,
                           label->sizeHint().height());
        left += labelWidth + px(kFieldGap);
        box->setGeometry(left, rowTop, boxWidth, boxHeight);
        left += boxWidth + px(kGroupGap);
    };
    int comboWidth = 0;
    // The combo is as wide as its widest item, plus the scroll bar extent for the drop-down arrow
    // and 360 twips.
    for (int i = 0; i < Combo1->count(); ++i)
        comboWidth = std::max(comboWidth, textWidth(Combo1, Combo1->itemText(i)));
    comboWidth += Combo1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + px(360);
    // The date boxes fit a ten-character sample date, and the total box fits a sample total, each
    // with 240 twips of padding.
    const int dateWidth = textWidth(Text1, QStringLiteral("88/88/8888")) + px(240);
    const int totalWidth = textWidth(Text3, QStringLiteral(" 88888:88")) + px(240);
    group(Label1[0], Combo1, comboWidth);
    group(Label1[1], Text1, dateWidth);
    group(Label1[2], Text2, dateWidth);
    group(Label1[3], Text3, totalWidth);
    // Summary follows the last group on the same row and at the same height.
    SummaryButton->setGeometry(left, rowTop, textWidth(SummaryButton, SummaryButton->text()) + px(360),
                               boxHeight);

    // The grid: whole rows between the range row and the buttons.
    const int gridLeft = px(kMargin);
    const int gridTop = rowTop + boxHeight + px(kMargin);
    // Kept at 1 pixel or more when the dialog is narrower than its margins.
    const int gridWidth = std::max(1, width() - 2 * px(kMargin));
    const int frame = 2 * DBGrid1->frameWidth();
    const int buttonHeight = Preview[0]->height();
    // Height left for the grid above the buttons and their 240-twip margin; a negative amount
    // falls back to 1000 twips.
    int room = height() - gridTop - buttonHeight - px(240);
    if (room < 0)
        room = px(1000);
    const int rowHeight = DBGrid1->verticalHeader()->defaultSectionSize();
    const int headerHeight = DBGrid1->horizontalHeader()->sizeHint().height();
    // Room for the horizontal scroll bar only when the columns need it, so that the rows fill the
    // grid's height whole.
    const int columnsWidth = DBGrid1->horizontalHeader()->length() + DBGrid1->verticalHeader()->width() +
                             frame + DBGrid1->verticalScrollBar()->sizeHint().width();
    const int scrollHeight =
        columnsWidth > gridWidth ? DBGrid1->horizontalScrollBar()->sizeHint().height() : 0;
    const int fixedPart = frame + headerHeight + scrollHeight;
    // At least one row. For example, room 400, fixedPart 40 and rowHeight 22 give 16 rows and a
    // grid 40 + 352 = 392 pixels high.
    const int rows = std::max(1, (room - fixedPart) / std::max(1, rowHeight));
    DBGrid1->setGeometry(gridLeft, gridTop, gridWidth, fixedPart + rows * rowHeight);

    // The buttons in one row under the grid, spread over its width.
    int buttonsWidth = 0;
    for (QPushButton* button : Preview)
        buttonsWidth += button->width();
    // Spare width is shared among the eight gaps between the nine buttons; when there is none the
    // gap is 0 and the buttons run past the grid.
    const int gap = std::max(0, (gridWidth - buttonsWidth) / 8);
    int x = gridLeft;
    // bottom() is the grid's last pixel row, so adding 1 starts the margin just below it.
    const int buttonTop = DBGrid1->geometry().bottom() + 1 + px(kMargin);
    for (QPushButton* button : Preview) {
        button->move(x, buttonTop);
        x += button->width() + gap;
    }
}

void AllActs::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    layOutControls();
    // The grid takes the keyboard on each show, so arrow keys move the row at once.
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

// Activated again (back from the editor, a contact dialog or a message), the log gives its grid
// the keyboard; a date box keeps it while its date is being typed or put right.
void AllActs::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only gaining activation counts; losing it, or being hidden or minimized, leaves focus alone.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !isVisible() || isMinimized())
        return;
    const QWidget* focus = focusWidget();
    if (focus != Text1 && focus != Text2)
        DBGrid1->setFocus(Qt::ActiveWindowFocusReason);
}

// ---------------------------------------------------------------------------------------------
// The grid's columns

void AllActs::SetUpGrid() {
    LayOutColumns();
}

// A column nobody has sized yet is as wide as its default, or as its caption and a date need in
// the font in use, whichever is wider.
int AllActs::fittingWidth(int column) const {
    const QFontMetrics header = DBGrid1->horizontalHeader()->fontMetrics();
    // The header caption's text plus 240 twips; the Date column also fits a sample date in the
    // grid's font plus 120 twips.
    int width = header.horizontalAdvance(LoadResString(ActivityLogModel::captionNumber(column))) + px(240);
    if (column == ActivityLogModel::Date)
        width =
            std::max(width, DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("88/88/8888")) + px(120));
    // The column's default width, in twips, is the floor.
    return std::max(px(ActivityLogModel::defaultWidth(column)), width);
}

void AllActs::LayOutColumns() {
    // While set, columnResized ignores the widths set here, so code-made widths are not saved as
    // the user's.
    layingOut_ = true;
    for (int column = 0; column < model_.columnCount(); ++column) {
        const int width = ActivityLogModel::defaultWidth(column);
        // A default width of 0 hides the column; columnResized refuses to save such columns too.
        if (width == 0) {
            DBGrid1->setColumnHidden(column, true);
            continue;
        }
        DBGrid1->setColumnHidden(column, false);
        bool ok = false;
        // The saved value is in twips. A parse failure or a value of 0 or less falls back to
        // fittingWidth; "1440", for example, becomes px(1440).
        const int saved =
            GetSetting(App().AppName, gridSection(), columnKey(column), QString()).trimmed().toInt(&ok);
        DBGrid1->setColumnWidth(column, ok && saved > 0 ? px(saved) : fittingWidth(column));
    }
    // Before any header click the rows come in the query's order, by date.
    const int sorted = model_.sortColumn();
    // A negative sort column means the model has not been sorted, so the indicator goes on Date.
    DBGrid1->horizontalHeader()->setSortIndicator(sorted >= 0 ? sorted : int(ActivityLogModel::Date),
                                                  Qt::AscendingOrder);
    layingOut_ = false;
}

void AllActs::columnResized(int column, int newSize) {
    // Skips widths set by LayOutColumns, zero widths from hiding, and hidden columns.
    if (layingOut_ || newSize <= 0 || ActivityLogModel::defaultWidth(column) == 0)
        return;
    // Stored in twips, the unit LayOutColumns converts back through px.
    SaveSetting(App().AppName, gridSection(), columnKey(column),
                QString::number(platform::pixelsToTwips(newSize)));
    if (isVisible() && !isMinimized())
        layOutControls(); // the scroll bar may come or go
}

void AllActs::sectionClicked(int column) {
    const QString field = ActivityLogModel::fieldName(column);
    // A column with no field name cannot be sorted, and its click is ignored.
    if (field.isEmpty())
        return;
    SortField = QStringLiteral("[") + field + QStringLiteral("]");
    // The rows are all in memory: sorting them is the requery.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Sorting reorders the rows, so row numbers in SelectedRows, the view's selection and LastRow
    // would name other activities; all of them are reset.
    model_.sortByColumn(column);
    SelectedRows.clear();
    DBGrid1->selectionModel()->clearSelection();
    setSelectAllCaption(true);
    enableRowCommands(Preview, model_.rowCount() > 0); // as a load enables them
    LastRow = -1;
    // Puts the sort indicator on the model's sort column, ascending.
    LayOutColumns();
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// Ranges and rows

void AllActs::choosePreset(int index) {
    using namespace activitylog;
    // Any range choice drops a showOnly restriction first.
    showAll();
    if (index == Custom) {
        // With either box invalid nothing changes, and no read is done.
        if (!fromDate_.Validate() || !toDate_.Validate())
            return;
        // value_or keeps the previous date when the text cannot be read.
        FromDate = dateFromText(Text1->text()).value_or(FromDate);
        ToDate = dateFromText(Text2->text()).value_or(ToDate);
    } else if (index == All) {
        // GetAllDates acts only while the combo is on All, so the index must be set first.
        if (Combo1->currentIndex() != All)
            Combo1->setCurrentIndex(All);
        GetAllDates();
    } else if (auto range = presetRange(index, platform::Clock::instance().now().date())) {
        FromDate = range->from;
        ToDate = range->to;
    }
    if (Combo1->currentIndex() != index)
        Combo1->setCurrentIndex(index);
    // The boxes are rewritten in the normalized short form of the stored dates, whatever was
    // typed.
    Text1->setText(NormalizeDateText(platform::formatShortDate(platform::toOleDate(FromDate))));
    Text2->setText(NormalizeDateText(platform::formatShortDate(platform::toOleDate(ToDate))));
    // Forces LoadActivities to read even when the box text did not change.
    NeedRequery = true;
    LoadActivities();
}

// Only the given activities, over the days they span, as the "Custom" range shows them; the next
// choice of a range shows every activity of it again. Edits made meanwhile keep to these rows.
void AllActs::showOnly(const std::vector<qint32>& activityIds, double firstDate, double lastDate) {
    model_.setOnly(activityIds);
    setWindowTitle(res(1000) +
                   QStringLiteral(" - %1 activities to check before export").arg(activityIds.size()));
    // The span arrives as OLE date numbers and is converted to dates.
    FromDate = platform::dateFromOle(firstDate);
    ToDate = platform::dateFromOle(lastDate);
    // The index is set directly rather than through choosePreset, which would call showAll and
    // drop the restriction.
    Combo1->setCurrentIndex(activitylog::Custom);
    Text1->setText(NormalizeDateText(platform::formatShortDate(platform::toOleDate(FromDate))));
    Text2->setText(NormalizeDateText(platform::formatShortDate(platform::toOleDate(ToDate))));
    NeedRequery = true;
    LoadActivities();
}

void AllActs::showAll() {
    // Does nothing unless a restriction is in force.
    if (!model_.showsOnly())
        return;
    model_.setOnly({});
    setWindowTitle(res(1000));
}

void AllActs::GetAllDates() {
    if (Combo1->currentIndex() != activitylog::All)
        return;
    std::optional<ActivityLogModel::Days> days;
    // A database error goes to HandleDamagedFile; days stays empty, and the function returns
    // below.
    try {
        days = ActivityLogModel::allDays(App().TimerDB);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    if (!days)
        return; // no activities: the boxes keep their dates
    ToDate = platform::dateFromOle(days->last);
    // With no first date, the range starts on 1 January 1990.
    FromDate = days->first ? platform::dateFromOle(*days->first) : QDate(1990, 1, 1);
    Text1->setText(NormalizeDateText(platform::formatShortDate(platform::toOleDate(FromDate))));
    Text2->setText(NormalizeDateText(platform::formatShortDate(platform::toOleDate(ToDate))));
}

void AllActs::LoadActivities() {
    // Both boxes are normalized and parsed. If either fails, or NeedRequery is clear, nothing is
    // read, but LastRow is still reset and the columns laid out again.
    const auto from = dateFromText(NormalizeDateText(Text1->text()));
    const auto to = dateFromText(NormalizeDateText(Text2->text()));
    if (from && to && NeedRequery) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SetUpGrid();
        SelectedRows.clear();
        // The rows and their total in one read; on a shown log the first screen of rows is
        // painted as soon as it is known (in a sort by another column than the date, the rest
        // come in when the event loop next runs).
        std::function<void()> paintFirstRows;
        int screenRows = 0;
        if (isVisible()) {
            // Visible rows plus one; for example, a 300-pixel viewport with 22-pixel rows gives
            // 14. A hidden log passes 0 and no paint callback.
            screenRows =
                DBGrid1->viewport()->height() / std::max(1, DBGrid1->verticalHeader()->defaultSectionSize()) +
                1;
            paintFirstRows = [this] { DBGrid1->viewport()->repaint(); };
        }
        model_.load(App().TimerDB, platform::toOleDate(*from), platform::toOleDate(*to), screenRows,
                    paintFirstRows);
        ShowTotalTime();
        // Cleared only after a read, so further calls with the same dates skip the database.
        NeedRequery = false;
        setSelectAllCaption(true);
        enableRowCommands(Preview, model_.rowCount() > 0);
        QApplication::restoreOverrideCursor();
    }
    LastRow = -1;
    LayOutColumns();
}

// The rows just read hold the range's rounded durations: their sum is the range's total, without
// reading the range a second time.
void AllActs::ShowTotalTime() {
    Text3->setText(activitylog::totalTimeText(model_.totalDuration()));
}

void AllActs::InitForTodays() {
    // Dropping a restriction forces a read of the full range.
    if (model_.showsOnly()) {
        showAll();
        NeedRequery = true;
    }
    // Changes the dates only while the combo is on All.
    GetAllDates();
    SeekToRow();
    setSelectAllCaption(true);
    // ReturnVal goes back to its starting value of 0.
    ReturnVal = 0;
}

void AllActs::SeekToRow() {
    // Reads only if NeedRequery is set.
    LoadActivities();
    // -1 when ActivityID is not among the rows; the current row then stays as it was.
    const int row = model_.rowOfActivity(ActivityID);
    if (row >= 0) {
        // With both flags clear, the rowChanged fired by setCurrentIndex treats the move as a
        // plain click and selects only that row.
        ShiftDown = CtrlDown = false;
        DBGrid1->setCurrentIndex(model_.index(row, 0));
        DBGrid1->scrollTo(model_.index(row, 0));
    }
    // The current row is added to SelectedRows if missing, highlighted, and the single-row buttons
    // enabled.
    const int current = currentRow();
    if (current >= 0) {
        if (std::find(SelectedRows.begin(), SelectedRows.end(), current) == SelectedRows.end())
            SelectedRows.push_back(current);
        selectRows({current}, false);
        EnableRowButtons(true);
    }
}

int AllActs::currentRow() const {
    const QModelIndex current = DBGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int AllActs::firstSelectedRow() const {
    // The first row added, which is not always the lowest.
    return SelectedRows.empty() ? -1 : SelectedRows.front();
}

void AllActs::selectRows(const std::vector<int>& rows, bool clearFirst) {
    QItemSelection selection;
    const int last = model_.columnCount() - 1;
    // Each row is selected across every column; with clearFirst false the rows are added to what
    // is already selected.
    for (int row : rows)
        selection.select(model_.index(row, 0), model_.index(row, last));
    DBGrid1->selectionModel()->select(selection, clearFirst ? QItemSelectionModel::ClearAndSelect
                                                            : QItemSelectionModel::Select);
}

void AllActs::setSelectAllCaption(bool selectAllNext) {
    // True puts caption 1003 on Preview[6], for Select All next; false puts caption 1048.
    SelectAllNext = selectAllNext;
    Preview[6]->setText(res(selectAllNext ? 1003 : 1048));
}

// ---------------------------------------------------------------------------------------------
// Selection and the double click

void AllActs::rowChanged(int row) {
    // No current row empties the list; the view's highlighted rows are left as they are.
    if (row < 0) {
        SelectedRows.clear();
        return;
    }
    auto add = [this](int r) {
        if (std::find(SelectedRows.begin(), SelectedRows.end(), r) == SelectedRows.end())
            SelectedRows.push_back(r);
    };
    // Ctrl adds the row to the list, and a row already in it stays. The flag is used up, so the
    // next move without Ctrl is plain.
    if (CtrlDown) {
        add(row);
        selectRows(SelectedRows, false);
        CtrlDown = false;
    } else if (ShiftDown && LastRow >= 0 && LastRow != row && LastRow < model_.rowCount()) {
        const int step = row > LastRow ? 1 : -1;
        for (int r = LastRow + step; r != row + step; r += step)
            add(r);
        selectRows(SelectedRows, false);
        ShiftDown = false;
    } else {
        SelectedRows.clear();
        DBGrid1->selectionModel()->clearSelection();
        SelectedRows.push_back(row);
        selectRows({row}, false);
    }
    // Set when a second press landed on another row before the view moved there; acted on now that
    // LastRow is the new row.
    const bool doubleClick = PendingDoubleClick;
    PendingDoubleClick = false;
    LastRow = row;
    // The single-row buttons work only while fewer than two rows are selected.
    EnableRowButtons(SelectedRows.size() < 2);
    if (doubleClick)
        actAsDoubleClick();
}

void AllActs::EnableRowButtons(bool single) {
    Preview[1]->setEnabled(single);
    Preview[4]->setEnabled(single);
    const int row = currentRow();
    // Preview[5] also needs a current row whose customer/job text differs from resource string
    // 1068.
    Preview[5]->setEnabled(single && row >= 0 && model_.custJob(row) != res(1068));
    // A single selection returns Preview[6] to Select All.
    if (single)
        setSelectAllCaption(true);
}

void AllActs::gridButtonEvent(const QPoint& pos, Qt::KeyboardModifiers modifiers) {
    // The flags are read at the press and used up by the rowChanged that follows it.
    ShiftDown = modifiers.testFlag(Qt::ShiftModifier);
    CtrlDown = modifiers.testFlag(Qt::ControlModifier);
    // A first press, or any press with Shift or Ctrl, opens the 500 ms window; only a plain second
    // press inside it counts as a double click.
    if (!ClickPending || ShiftDown || CtrlDown) {
        Timer1.start();
        ClickPending = true;
        return;
    }
    Timer1.stop();
    ClickPending = false;
    // The filter runs before the view handles the press. A press on the row already current brings
    // no rowChanged, so it acts now; otherwise the coming row change acts through
    // PendingDoubleClick.
    const int under = DBGrid1->rowAt(pos.y());
    if (under >= 0 && under == LastRow)
        actAsDoubleClick();
    else
        PendingDoubleClick = true;
}

void AllActs::actAsDoubleClick() {
    // Deferred with a zero timer so the command runs after the current event; Preview[1] is
    // checked again because the selection may have changed by then.
    if (Preview[1]->isEnabled())
        QTimer::singleShot(0, this, [this] {
            if (Preview[1]->isEnabled())
                previewClicked(1);
        });
}

bool AllActs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1->viewport()) {
        // A second press of a double click arrives as its own event type; both count as presses.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Where a platform sends both a press and a double click for one second press, the
            // second of them is the same press.
            const bool samePress =
                event->type() == QEvent::MouseButtonDblClick && mouse->timestamp() == lastPressTime_;
            lastPressTime_ = mouse->timestamp();
            // Only the left button counts toward a double click.
            if (mouse->button() == Qt::LeftButton && !samePress)
                gridButtonEvent(mouse->position().toPoint(), mouse->modifiers());
        }
        // Returning false lets the view handle the press and move the current row, which calls
        // rowChanged.
        return false;
    }
    if (watched == DBGrid1) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            // Shift and Ctrl on keys are recorded too, so Shift or Ctrl with an arrow key extends
            // the selection through rowChanged.
            const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
            ShiftDown = modifiers.testFlag(Qt::ShiftModifier);
            CtrlDown = modifiers.testFlag(Qt::ControlModifier);
        }
        return false;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == Text1 || box == Text2)) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                applyTypedRange(box);
                return true; // not the default button's: Edit would open the selected activity
            }
            // Keys that type text, and Delete and Backspace, mark the range as changed; moving
            // keys do not.
            if (!key->text().isEmpty() || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)
                NeedRequery = true;
            break;
        }
        case QEvent::FocusIn:
            // Deferred so the whole text is selected after the focus change and any press that
            // brought it.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
            break;
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Losing focus to another window or to a popup does not count as leaving the box.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                dateBoxLeft(box);
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AllActs::dateBoxLeft(QLineEdit* box) {
    if (!isVisible())
        return;
    CQDate& field = box == Text1 ? fromDate_ : toDate_;
    // An invalid date brings the error and returns focus to the box with its text selected.
    if (!field.Validate()) {
        ShowDateError();
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return;
    }
    // Moving between the two date boxes waits; leaving for anything else with a change applies the
    // typed range as Custom.
    QWidget* now = QApplication::focusWidget();
    const QLineEdit* other = box == Text1 ? Text2 : Text1;
    if (NeedRequery && now != other)
        choosePreset(activitylog::Custom);
}

// Enter in a date box: the typed range is shown, as if the box had been left for the grid.
void AllActs::applyTypedRange(QLineEdit* box) {
    // Both boxes are checked, and the first invalid one takes the focus.
    if (!datesValid())
        return;
    if (NeedRequery)
        choosePreset(activitylog::Custom);
    // The box keeps focus with its text selected, ready for another date.
    box->selectAll();
}

bool AllActs::datesValid() {
    // Text1 is checked before Text2, so the first bad box in that order gets the focus.
    for (QLineEdit* box : {Text1, Text2}) {
        CQDate& field = box == Text1 ? fromDate_ : toDate_;
        if (!field.Validate()) {
            ShowDateError();
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// What the editor asks

std::optional<int> AllActs::stepRow(int step) {
    model_.finishLoad(); // the next row may be one still to come
    const int rows = model_.rowCount();
    if (rows == 0)
        return std::nullopt;
    // With no current row, the step starts from the first selected row; with none of those either,
    // -1 plus a step of 1 gives row 0.
    int row = currentRow();
    if (row < 0)
        row = firstSelectedRow();
    row += step;
    // Past the last row there is nothing; before the first it stops at 0, so row 0 with a step of
    // -1 stays on 0.
    if (row >= rows)
        return std::nullopt;
    row = std::max(row, 0);
    // A plain move, so rowChanged selects just the new row. The activity's ID is returned for the
    // editor.
    ShiftDown = CtrlDown = false;
    DBGrid1->setCurrentIndex(model_.index(row, 0));
    return model_.activityId(row);
}

void AllActs::showActivity(int activityId) {
    // Records the activity, updates the dates if the range is All, and makes that activity's row
    // current and selected.
    ActivityID = activityId;
    GetAllDates();
    SeekToRow();
}
