/*
 * Shows an import's preview and an export's check in two dialogs. ImportPreviewModel serves the
 * preview as a two-level tree read through a reference, with one top row per list and one child
 * row per entry, and the parent list carried in each index's internal id. ImportPreviewWindow puts
 * that model in a tree view and opens the changed lists that are short enough. ExportCheckWindow
 * fills a table with the flagged activities and records which of its three buttons was pressed.
 * CheckBeforeExport shows that window only when something was flagged and, on GoBack, has the Time
 * Activity Log show those activities afterwards.
 */
#include "interchange/checkwindows.h"

#include "platform/oledate.h"
#include "ui/windows.h"
#include "ui/winpos.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using interchange::ExportCheck;
using interchange::ImportPreview;

namespace {

// A child row's internal id is its list plus one; a list row's is 0.
constexpr quintptr kListRow = 0;

// A list this long stays closed until the user opens it (its entries are read then).
constexpr qint64 kOpenAtMost = 1000;

// Kinds are taken in their enum order and only non-zero counts are named, so counts of 3, 0 and 1
// read "3 <first kind>, 1 <third kind>", each title lowercased; all zero reads "no change".
QString countsText(const ImportPreview::Counts& counts) {
    QStringList parts;
    for (int k = 0; k < ImportPreview::KindCount; ++k) {
        const qint64 n = counts[static_cast<size_t>(k)];
        if (n)
            parts << QString::number(n) + QLatin1Char(' ') +
                         ImportPreview::kindTitle(static_cast<ImportPreview::Kind>(k)).toLower();
    }
    return parts.isEmpty() ? QStringLiteral("no change") : parts.join(QStringLiteral(", "));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ImportPreviewModel

ImportPreviewModel::ImportPreviewModel(const ImportPreview& preview, QObject* parent)
    : QAbstractItemModel(parent), preview_(preview) {}

// hasIndex checks row and column against rowCount and columnCount. A child's id is its list's row
// plus one, keeping 0 for list rows: an entry under list 2 gets id 3.
QModelIndex ImportPreviewModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kListRow);
    return createIndex(row, column, static_cast<quintptr>(parent.row() + 1));
}

// The reverse of index: a child with id 3 belongs to list row 2, column 0; list rows have no
// parent.
QModelIndex ImportPreviewModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kListRow)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kListRow);
}

// Only column 0 of a list row has children. Asking for the count reads the list's entries, which
// hasChildren avoids.
int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return ImportPreview::ListCount;
    if (parent.internalId() != kListRow || parent.column() != 0)
        return 0;
    return static_cast<int>(preview_.list(static_cast<ImportPreview::List>(parent.row())).entries.size());
}

// Lets the view draw the expand arrow of a closed list from its counts alone, so a long list's
// entries are not read until it is opened.
bool ImportPreviewModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return true;
    if (parent.internalId() != kListRow || parent.column() != 0)
        return false;
    // Without reading the entries: any count is at least one entry.
    const auto& counts = preview_.counts(static_cast<ImportPreview::List>(parent.row()));
    return std::any_of(counts.begin(), counts.end(), [](qint64 n) { return n != 0; });
}

int ImportPreviewModel::columnCount(const QModelIndex&) const {
    return 2;
}

// Only the display role is served; a list row shows its name and its counts, an entry row its kind
// and its description.
QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    if (index.internalId() == kListRow) {
        const auto list = static_cast<ImportPreview::List>(index.row());
        return index.column() == 0 ? ImportPreview::listName(list) : countsText(preview_.counts(list));
    }
    const auto& entries = preview_.list(static_cast<ImportPreview::List>(index.internalId() - 1)).entries;
    const ImportPreview::Entry& e = entries[static_cast<size_t>(index.row())];
    return index.column() == 0 ? ImportPreview::kindTitle(e.kind) : ImportPreview::describe(e);
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("List") : QStringLiteral("What the import changed");
}

// ---------------------------------------------------------------------------------------------
// ImportPreviewWindow

ImportPreviewWindow::ImportPreviewWindow(const ImportPreview& preview, QWidget* parent)
    : QDialog(parent), model_(preview) {
    // model_ keeps a reference to preview, so the preview has to outlive this dialog.
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(QStringLiteral("Import Preview"));
    // With CustomizeWindowHint and only the title hint, the title bar has no close button; the
    // dialog is left through its buttons or by Escape, which rejects.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setText(
        preview.isEmpty()
            ? QStringLiteral("The import changes nothing in your lists.")
            : QStringLiteral("The import has read the file. This is what it changes in your lists; "
                             "nothing is kept until you commit it."));
    Tree1 = new QTreeView(this);
    Tree1->setObjectName(QStringLiteral("Tree1"));
    Tree1->setModel(&model_);
    Tree1->setUniformRowHeights(true); // (tens of thousands of rows)
    Tree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree1->setSelectionMode(QAbstractItemView::SingleSelection);
    Tree1->header()->setSectionResizeMode(QHeaderView::Interactive);
    Tree1->header()->setStretchLastSection(true);
    Tree1->setColumnWidth(0, 170);
    // The lists that changed open at first, unless they are long; the others stay closed.
    for (int l = 0; l < ImportPreview::ListCount; ++l) {
        const auto& counts = preview.counts(static_cast<ImportPreview::List>(l));
        qint64 entries = 0;
        for (int k = 0; k < ImportPreview::ActivitiesReplaced; ++k)
            entries += counts[static_cast<size_t>(k)];
        // hasChildren comes first, so a list with no change stays closed however small its total.
        if (model_.hasChildren(model_.index(l, 0)) && entries <= kOpenAtMost)
            Tree1->expand(model_.index(l, 0));
    }
    Check1 = new QCheckBox(QStringLiteral("&Show this summary before every import"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    // The setting changes as soon as the box is toggled, not on Commit, so Cancel does not undo
    // it.
    connect(Check1, &QCheckBox::toggled, this, [](bool on) { interchange::setImportPreviewWanted(on); });

    const char* captions[] = {"&Commit", "Cancel"};
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Check1);
    buttons->addStretch();
    for (size_t i = 0; i < Button.size(); ++i) {
        Button[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        // With auto-default off on every button, only Commit, set below, answers Enter.
        Button[i]->setAutoDefault(false);
        buttons->addWidget(Button[i]);
    }
    Button[0]->setDefault(true);
    connect(Button[0], &QPushButton::clicked, this, &QDialog::accept);
    connect(Button[1], &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Tree1, 1);
    layout->addLayout(buttons);
    resize(640, 440);
    CWinPos::Center(this);
}

// ---------------------------------------------------------------------------------------------
// ExportCheckWindow

ExportCheckWindow::ExportCheckWindow(const ExportCheck& check, size_t activityCount, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ExportCheck"));
    setWindowTitle(QStringLiteral("Check Before Export"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    // Both counts come from the caller: the flagged activities and all the activities about to be
    // exported.
    Label1->setText(QStringLiteral("%1 of the %2 activities to export look wrong. Once exported they become "
                                   "part of invoices in Halvern Accounts.")
                        .arg(check.flagged().size())
                        .arg(activityCount));
    const QStringList headers{QStringLiteral("Date"),
                              QStringLiteral("Name"),
                              QStringLiteral("Customer:Job"),
                              QStringLiteral("Service"),
                              QStringLiteral("Duration"),
                              QStringLiteral("Note"),
                              QStringLiteral("What looks wrong")};
    // One row per flagged activity, in the order check.flagged() gives them.
    Grid1 =
        new QTableWidget(static_cast<int>(check.flagged().size()), static_cast<int>(headers.size()), this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setHorizontalHeaderLabels(headers);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->verticalHeader()->hide();
    Grid1->horizontalHeader()->setStretchLastSection(true);
    int row = 0;
    for (const ExportCheck::Flagged& f : check.flagged()) {
        const interchange::ExportActivity& a = f.activity;
        // A null note shows as empty; simplified folds line breaks and runs of spaces into single
        // spaces, so a note fits on its row.
        const QString note = a.note.isNull() ? QString() : a.note.toString().simplified();
        // The cells follow the order of the headers above; a change to one needs the same change
        // to the other.
        const QStringList cells{platform::formatShortDate(a.userDate),
                                a.name.toString(),
                                a.custJob.toString(),
                                a.serviceItem.toString(),
                                interchange::ExportDurationText(a.roundedDuration),
                                note,
                                check.reasonTexts(f.reasons).join(QStringLiteral("; "))};
        for (int c = 0; c < cells.size(); ++c)
            Grid1->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
    // Only the first six columns get a width; the last stretches to the table's edge.
    const int widths[] = {80, 120, 140, 100, 64, 140};
    for (int c = 0; c < 6; ++c)
        Grid1->setColumnWidth(c, widths[c]);

    const char* captions[] = {"Export &Anyway", "&Go Back to the Time Activity Log", "Cancel"};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (size_t i = 0; i < Button.size(); ++i) {
        Button[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        Button[i]->setAutoDefault(false);
        buttons->addWidget(Button[i]);
        // The button's index is taken as the Answer, so the captions must stay in the enum's
        // order: ExportAnyway, GoBack, Cancel. Escape rejects without setting ReturnVal, which
        // keeps its initial Cancel.
        connect(Button[i], &QPushButton::clicked, this, [this, i] {
            ReturnVal = static_cast<Answer>(i);
            if (ReturnVal == Cancel)
                reject();
            else
                accept();
        });
    }
    // Enter goes back to the log rather than exporting.
    Button[1]->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttons);
    resize(900, 360);
    CWinPos::Center(this);
}

ExportCheckWindow::Answer CheckBeforeExport(const std::vector<interchange::ExportActivity>& rows,
                                            QWidget* parent) {
    ExportCheck check;
    check.Run(rows);
    // Nothing flagged: no window is made and the export goes on.
    if (check.isEmpty())
        return ExportCheckWindow::ExportAnyway;
    ExportCheckWindow window(check, rows.size(), parent);
    window.exec();
    if (window.ReturnVal == ExportCheckWindow::GoBack) {
        // 0 stands for no date yet: flagged days of 45010 and then 45002 give first = 45002 and
        // last = 45010.
        double first = 0, last = 0;
        for (const ExportCheck::Flagged& f : check.flagged()) {
            const double day = f.activity.userDate;
            first = first == 0 ? day : std::min(first, day);
            last = std::max(last, day);
        }
        // Once the export dialog has gone, so that the log is the window the user works in.
        QTimer::singleShot(0, QCoreApplication::instance(), [ids = check.activityIds(), first, last] {
            Windows::instance().showInActivityLog(ids, first, last);
        });
    }
    // The caller gets ExportAnyway, GoBack or Cancel; on GoBack the log is shown only later, from
    // the event loop.
    return window.ReturnVal;
}
