#pragma once

// The rows of the Time Activity Log: one read of a range's activities kept in a row struct each,
// the names of the lists' entries read once per entry into one pool of texts, sorted in memory by
// a column. In a sort by another column than the date, a large range's first screen of rows is
// picked out of the sort before the rest is put in order, and shown first.

#include "store/engine/dao.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ActivityLogModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Grid positions; position 3 and those past Class are kept empty and hidden.
    enum Column {
        Date = 0,
        CustomerJob = 1,
        Service = 2,
        Unused = 3,
        Duration = 4,
        Billable = 5,
        Export = 6,
        Class = 7,
        ColumnCount
    };

    explicit ActivityLogModel(QObject* parent = nullptr);
    ~ActivityLogModel() override;

    // Replaces the rows with the activities of the whole days firstDay through lastDay (date
    // values), in the current sort, and totals their rounded durations in the same pass. With
    // firstRows and firstRowsShown given, the first firstRows rows are in the model before the
    // rest, and firstRowsShown is called then (to paint them). In the query's order (or by date)
    // the rest are read after them and follow as inserted rows before load returns. In any other
    // sort every row is read and totalled first, the first rows are the top of the sort, and the
    // rest are put in order and inserted after them when the event loop next runs (or at
    // finishLoad): the rows shown first keep their places.
    void load(dao::Database& db, double firstDay, double lastDay, int firstRows = 0,
              const std::function<void()>& firstRowsShown = {});
    // Whether a load's rows past its first screen are still to come.
    bool loading() const { return pending_ != nullptr; }
    // Brings in the rows a load still holds back, in order, at once.
    void finishLoad();
    // The statement load reads the activities with, bound to the whole days firstDay through
    // lastDay: their IDs, date, entries' IDs, rounded minutes, billable status and export mark, in
    // the log's order; the names are read per list afterwards.
    static dao::Statement rowsQuery(dao::Database& db, double firstDay, double lastDay);
    // The days of all activities: the last, and the first that has a day part (a date on day 0 is
    // a time alone); nothing when there are no activities.
    struct Days {
        std::optional<double> first;
        double last = 0;
    };
    static std::optional<Days> allDays(dao::Database& db);
    // From the next load on, only the activities with these IDs (all of them when empty).
    void setOnly(const std::vector<qint32>& activityIds);
    // A list whose rows use more entries than this is read whole rather than entry by entry.
    static void setLookupLimit(size_t entries);
    // A sorted load reads the whole table, rather than through the date's index, when its range
    // holds a third of the activities and at least this many.
    static void setScanAtLeast(qint64 activities);
    bool showsOnly() const { return !only_.isEmpty(); }
    void clear();
    // Sorts ascending by a column (stable over the query's order); -1 is the query's own order.
    void sortByColumn(int column);
    int sortColumn() const { return sortColumn_; }

    qint32 activityId(int row) const;
    qint32 custJobId(int row) const;
    QString custJob(int row) const;
    // The sum of the rows' durations (each rounded to the minute), a date-time value from day 0.
    double totalDuration() const { return static_cast<double>(totalMinutes_) / 1440.0; }
    qint64 totalMinutes() const { return totalMinutes_; }
    // The grid row of an activity, -1 when it is not among the rows (the rows still to come
    // are brought in to look).
    int rowOfActivity(qint32 activityId);

    // The data field shown at a position ("UserDate", "Customer/Job", ...), empty for hidden ones.
    static QString fieldName(int column);
    // The caption's string number and the default width in twips of a shown position.
    static int captionNumber(int column);
    static int defaultWidth(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Bytes held by the rows and the text pool (for the benchmark's memory figure).
    size_t memoryUsed() const;

private:
    struct Row {
        double userDate = 0;
        qint32 minutes = 0; // the duration rounded to the minute
        qint32 activityId = 0;
        qint32 custJobId = 0;
        qint32 custJob = 0; // indexes into texts_
        qint32 service = 0;
        qint32 billable = 0;
        qint32 klass = 0;
        bool exported = false;
    };

    // A list whose entries' names some rows' member holds, as IDs until they are resolved.
    struct ListNames {
        QString table, key, field;
        qint32 Row::*member;
        QHash<qint32, qint32>* textOf; // entry ID -> index of its name in texts_
    };
    // The four lists' entries seen so far in a load.
    struct Lookups {
        QHash<qint32, qint32> custJobs, services, classes, billables;
        ListNames lists[4];
        Lookups();
        // The list of a text column, nullptr for the others.
        const ListNames* listOf(int column) const;
    };
    // A load in another sort than the date's whose first screen alone is shown.
    struct Pending;

    // Replaces the entry IDs in the list's member of the given rows (indexes into rows_) with the
    // index of the entry's name, reading only the names earlier rows did not.
    void resolveNames(dao::Database& db, const ListNames& list, const std::vector<qint32>& which);
    void resolveNames(dao::Database& db, const ListNames& list, size_t firstRow);
    // Reads the names of a sort's list in list order as far as the first firstRows rows in that
    // order need (and the entries it holds), giving each row a key that places those rows; false
    // when the list is better read whole at once.
    bool readSortTop(dao::Database& db, const ListNames& list, size_t firstRows, Pending& pending);
    // A row's creation time as the query's order ranks it: kind 0 none, 1 a number.
    struct Tie {
        double createTime;
        qint32 kind;
    };
    // Reads the range into rows_ (for loadSorted): in the query's order, answering nothing, or in
    // the table's, answering each row's creation time.
    std::vector<Tie> readRows(dao::Database& db, double firstDay, double lastDay);
    // Whether row a comes before row b in the query's order (by index when ties is empty).
    bool queryBefore(const std::vector<Tie>& ties, qint32 a, qint32 b) const;
    // Puts rows_ read with these ties in the query's order; answers each old row's new index.
    std::vector<qint32> putInQueryOrder(const std::vector<Tie>& ties);
    // load in a sort by another column than the date.
    void loadSorted(dao::Database& db, double firstDay, double lastDay, size_t firstRows,
                    const std::function<void()>& firstRowsShown);
    // Each row's place in the current sort before ties, which the query's order breaks.
    std::vector<qint32> sortKeys() const;
    void dropPending();
    const Row& at(int row) const { return rows_[order_[static_cast<size_t>(row)]]; }
    // Ranks of the pool's texts in the list order, computed for a sort by a text column.
    std::vector<qint32> textRanks(qint32 Row::*member) const;
    void applySort();

    std::vector<Row> rows_; // in the query's order
    static size_t lookupLimit_;
    static qint64 scanAtLeast_;
    std::vector<qint32> order_; // grid row -> index into rows_
    std::vector<QString> texts_;
    // Ranges [first, second) of texts_ that hold a list's names in the list's order.
    std::vector<std::pair<qint32, qint32>> orderedRuns_;
    int sortColumn_ = -1;
    QSet<qint32> only_;
    qint64 totalMinutes_ = 0;
    std::unique_ptr<Pending> pending_;
    QTimer finishTimer_;
};
