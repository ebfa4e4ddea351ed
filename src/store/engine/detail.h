#pragma once

// Inner workings of the engine, shared by its source files only.

#include "store/engine/dao.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace dao::detail {

[[noreturn]] void raise(int number, const QString& description);
[[noreturn]] void raiseSqlite(sqlite3* db, int rc, const QString& context = QString());
int errorNumberFor(int sqliteCode);
// The number for what SQLite refused on db, with an I/O error caused by a full disk taken as one.
// Read before anything else runs on db: the cause is that of its last failed call.
int errorNumberOf(sqlite3* db, int sqliteCode);
// The description of errDiskFull.
inline QString diskFullText() {
    return DbError::diskFullText();
}

// Opens a file exclusively, as the engine holds every timer file; raises 3356 when another holds it.
sqlite3* openExclusive(const QString& path);
// Opens a file to read only, shared with other readers; raises 3356 when another holds it exclusively.
sqlite3* openForReading(const QString& path);

// A raw connection that closes itself.
struct Handle {
    sqlite3* db = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (db)
            sqlite3_close_v2(db);
    }
};

// A double-quoted SQL identifier; used only with names read back from the file's own schema.
QString quoteIdent(const QString& name);

FieldType fieldTypeFromDecl(const QString& declared, int* size);

// One value of a statement's current row as a field of the given type reads it, without a QVariant
// on the way: copied rows store it as it is, readers make a QVariant of it. Every reading of a
// value goes through readCell, so that all give the same values of the same types.
struct Cell {
    enum Kind : quint8 { Null, Int, Int64, Double, Text, Bytes };
    Kind kind = Null;
    // Text read from bytes, or text in a column of another type: copied rows keep it as the
    // QString it gives (its UTF-8 made whole), as they always have.
    bool converted = false;
    // An integer's or a double's bits; the length of a text or of bytes.
    quint64 bits = 0;
    // A text's or bytes' data, held by SQLite until the statement moves on (null when empty).
    const char* data = nullptr;
    QVariant toVariant() const;
};
// The engine's connections have no mutexes, so a column's value may be read through the value
// itself: one call into SQLite per column instead of one per question asked of it.
Cell readCell(sqlite3_value* value, FieldType type);
QVariant readColumn(sqlite3_stmt* stmt, int column, FieldType type);
// The type a column without a declared one takes from its value.
FieldType dynamicType(sqlite3_value* value);
inline FieldType dynamicType(sqlite3_stmt* stmt, int column) {
    return dynamicType(sqlite3_column_value(stmt, column));
}
// Converts a value for a field of the given type; raises 3163, 3349 or 3421 when it does not fit.
QVariant convertForField(const FieldInfo& field, const QVariant& value);
// Binds a converted field value, or a parameter value of any type.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);

// Resets a statement from the cache when it goes out of scope.
class StmtUse {
public:
    explicit StmtUse(sqlite3_stmt* s) : stmt(s) {}
    ~StmtUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    StmtUse(const StmtUse&) = delete;
    StmtUse& operator=(const StmtUse&) = delete;
    sqlite3_stmt* stmt;
};

// Positions of fields by name, as spelled and in lower case: made once per table and shared by
// every recordset over it, and once per query result.
struct FieldNames {
    QHash<QString, int> exact;
    QHash<QString, int> lower;
    static std::shared_ptr<const FieldNames> of(const std::vector<FieldInfo>& fields);
    int find(const QString& name) const;
};

struct TableSchema {
    QString name;
    std::vector<FieldInfo> fields;
    std::shared_ptr<const FieldNames> names;
    QHash<QString, int> fieldIndex; // lower-case name -> position
    // Read when first asked for (Connection::indexes): most sets never use an index by name.
    mutable std::optional<std::vector<IndexInfo>> indexes;
    int rowidField = -1;             // the AutoNumber field, when the table has one
    QString selectList;              // "f1","f2",...
    QString key;                     // lower-case name, for change tracking
    std::vector<QString> collations; // per field, as declared ("NOCASE", "LISTORDER", "BINARY")

    int findField(const QString& name) const { return fieldIndex.value(name.toLower(), -1); }
};

class RecordsetImpl;
class QueryDefImpl;

class ReaderImpl;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(sqlite3* db, QString path);
    ~Connection();

    sqlite3* db = nullptr;
    QString path;
    int savepoints = 0; // transaction levels of the workspace held by this file

    // A prepared statement from the cache; the caller wraps it in a StmtUse.
    sqlite3_stmt* prepareCached(const QString& sql);
    void exec(const QString& sql);

    std::shared_ptr<const TableSchema> table(const QString& name);
    // The indexes of a table this connection described, read the first time they are asked for.
    const std::vector<IndexInfo>& indexes(const TableSchema& schema);
    const IndexInfo* findIndex(const TableSchema& schema, const QString& indexName);
    // Before the schema changes: the tables described so far read their indexes as they are now.
    void readIndexesOfDescribedTables();
    bool hasQueryTable();
    // The stored query's name as stored, and its SQL; false when there is none.
    bool findQuery(const QString& name, QString* storedName, QString* sql);

    void track(const std::shared_ptr<RecordsetImpl>& rs);
    void track(const std::shared_ptr<QueryDefImpl>& qd);
    void track(const std::shared_ptr<ReaderImpl>& reader);
    void closeObjects();
    void close();

    // Changes are counted per table, so that what a recordset has read of one table stays good
    // while other tables change. A change of unknown reach (a stored action, a rollback) moves
    // every table on.
    quint64 tableVersion(const QString& key) const {
        const auto it = tableChanges_.find(key);
        return epoch_ + (it == tableChanges_.end() ? 0 : it->second);
    }
    void tableChanged(const QString& key) { ++tableChanges_[key]; }
    // The change count of one table, where it stays for the life of the connection: a set over the
    // table keeps it, so that its checks on every move and write need no lookup by name.
    quint64* tableCounter(const QString& key) { return &tableChanges_[key]; }
    quint64 tableVersion(const quint64* counter) const { return epoch_ + (counter ? *counter : 0); }
    // After the schema changed under the engine: table descriptions are read again.
    // What a copied set's rows were read at, so that reading them again can be told to be needless.
    struct ReadMark {
        qint64 changes = -1; // rows written through the connection so far
        quint64 epoch = 0;   // changes of unknown reach (a rollback, the schema)
        double day = 0;      // the program's today
    };
    ReadMark readMark() const;
    bool unchangedSince(const ReadMark& mark) const;
    void forgetSchemas() {
        schemas_.clear();
        queryTableSeen_ = false;
    }
    void changed() { ++epoch_; }
    // Raises 3026 when SQLite gave up the workspace's transaction by itself (a full disk): a
    // write now would be kept on its own instead of with the rest.
    void checkTransactionAlive();
    // After a transaction ended without a commit: puts the file on the disk back as it was before
    // the transaction, with no journal left beside it (see the definition).
    void settleJournal();
    bool rollbackUnfinished = false;
    // Where KeptKey(key, value) puts its keys while Statement::exec(keys) runs; otherwise null.
    std::vector<qint64>* keptKeys = nullptr;

    // Records being edited, so that a second edit of the same record is refused.
    bool lockRecord(const QString& tableKey, qint64 rowid, const void* owner);
    void unlockRecord(const QString& tableKey, qint64 rowid, const void* owner);

private:
    quint64 epoch_ = 1;
    std::map<QString, quint64> tableChanges_; // a map: its entries never move
    QHash<QString, sqlite3_stmt*> stmtCache_;
    QHash<QString, std::shared_ptr<const TableSchema>> schemas_;
    bool queryTableSeen_ = false;
    std::vector<std::weak_ptr<RecordsetImpl>> recordsets_;
    std::vector<std::weak_ptr<QueryDefImpl>> queryDefs_;
    std::vector<std::weak_ptr<ReaderImpl>> readers_;
    QHash<QPair<QString, qint64>, const void*> locks_;
};

using SortKeys = std::vector<std::pair<int, bool>>; // field position, descending

// The copied rows of a query or snapshot, kept compact: 9 bytes a cell (the value or where its text
// lies, and its kind), texts as UTF-8 in one buffer. A value is made when it is read. A list of
// 65,500 names so takes a fifth of the memory of a QVariant per cell.
class CellStore {
public:
    void reset(int columns);
    int columns() const { return columns_; }
    size_t cellCount() const { return kinds_.size(); }
    // Makes room for as many cells and text bytes as another store holds, and a few more (a set
    // read again usually comes back about the same size).
    void reserveLike(const CellStore& other);
    // Cells are added row by row, left to right.
    void append(const QVariant& value);
    void append(const Cell& cell);
    // A statement's column of its current row, as readColumn gives it for the type.
    void appendColumn(sqlite3_stmt* stmt, int column, FieldType type);
    void appendRow(const CellStore& from, size_t row);
    QVariant at(size_t row, int column) const;
    // A whole number's or a double's value, without making a QVariant; nothing for any other cell.
    std::optional<double> numberAt(size_t row, int column) const;
    // The first row from from on, before end, whose cell in column holds wanted as a whole number
    // or a double, or holds a text or bytes (which may read as a number); end when there is none.
    size_t findNumberOrText(int column, double wanted, size_t from, size_t end) const;
    // The first row from from on, before end, whose cell in column may hold a text that folds
    // (QString::toCaseFolded) to folded: a text whose letters up to its first one outside ASCII fold
    // to the start of folded (and, when it has none, to the whole of it), or a cell of another kind
    // that is not null (which reads as some text); end when there is none. Folding works letter by
    // letter and folds ASCII into ASCII, so no text it passes over can fold to folded.
    size_t findTextFoldingTo(int column, QStringView folded, size_t from, size_t end) const;
    // The first row from from on, before end, whose cell in column may start with a text that
    // compares without case, letter by letter, as prefix (folded letter by letter,
    // QChar::toCaseFolded): a text whose letters up to its first one outside ASCII fold to those of
    // the prefix, or a cell of another kind that is not null; end when there is none.
    size_t findTextStartingWith(int column, QStringView foldedPrefix, size_t from, size_t end) const;
    // Whether at most an eighth of the texts in column, among up to 256 rows spread over the first
    // rows, have letters outside ASCII.
    bool mostlyAscii(int column, size_t rows) const;
    // The UTF-8 bytes of a text cell, shared with the store; nothing for any other cell.
    std::optional<QByteArray> textAt(size_t row, int column) const;
    // Puts the rows in the given order (order[i] is the row that becomes row i).
    void reorder(const std::vector<size_t>& order);

private:
    using Kind = Cell::Kind;
    static constexpr Kind Null = Cell::Null, Int = Cell::Int, Int64 = Cell::Int64, Double = Cell::Double,
                          Text = Cell::Text, Bytes = Cell::Bytes;
    void push(Kind kind, quint64 bits) {
        values_.push_back(bits);
        kinds_.push_back(kind);
    }
    void appendBytes(Kind kind, const char* data, qsizetype length);
    // Where a text or byte cell's bytes lie; never null, also for an empty one.
    const char* bytesAt(quint64 bits) const {
        return (bits >> 32) == 0 ? "" : bytes_.data() + (bits & 0xffffffffu);
    }
    size_t cellIndex(size_t row, int column) const {
        return row * static_cast<size_t>(columns_) + static_cast<size_t>(column);
    }
    // An integer or a double's bits, or a text's offset (low half) and length (high half).
    std::vector<quint64> values_;
    std::vector<Kind> kinds_;
    std::vector<char> bytes_;
    int columns_ = 0;
};

// The records of a recordset, shared by its clones. For a table they are row ids: a table-type
// set reads them in index order when a move first needs them, a dynaset once when it opens. For
// a query or a snapshot they are the whole result, copied once.
struct RowSet {
    bool tableBacked = false;
    bool tableType = false;
    std::shared_ptr<const TableSchema> schema;
    quint64* changes = nullptr; // the table's change count (Connection::tableCounter)
    QStringList orderFields;    // table-backed order, field names with an optional " DESC"
    std::vector<qint64> keys;
    bool keysLoaded = false;
    quint64 keysVersion = 0;    // table version the keys of a table-type set were read at
    quint64 keysGeneration = 1; // moves on whenever keys are read again or rearranged
    // Records deleted through this set stay in keys, skipped by every move, so that positions of
    // the other records (and of clones) stay as they were.
    QSet<qint64> deleted;
    QHash<qint64, int> positions; // key -> index in keys, built when first needed
    bool positionsValid = false;

    // table-backed row cache
    QHash<qint64, std::vector<QVariant>> rows;
    quint64 rowsVersion = 0;
    // Single columns in the order of keys, for searching.
    QHash<int, std::vector<QVariant>> columns;
    quint64 columnsGeneration = 0;
    quint64 columnsVersion = 0;

    // copied rows
    CellStore cells;
    quint64 serial = 0; // part of a copied set's bookmarks, so that another set's do not fit
    // Text equality lookups of FindFirst on copied rows, per column: (hash of the folded text,
    // position) in order of hash, then position. The texts are hashed as they fold (ASCII straight
    // from their bytes), and only the rows of the wanted hash are made into texts and compared.
    QHash<int, std::vector<std::pair<quint64, int>>> textLookups;
    // Text searches answered by reading a column through, per column, as numberScans.
    QHash<int, int> textScans;
    // Columns whose Like searches go through a column of values made once
    // (RecordsetImpl::searchColumn) rather than reading the cells through: those whose texts are
    // not mostly ASCII (seen at their first search), or whose reading through made values of many
    // rows.
    QSet<int> likeByValues;
    QSet<int> likeChecked; // columns whose texts have been looked at
    // Numeric equality lookups, per column: (value, position) in order of value, then position.
    // Made of numbers rather than their texts, so that a list of 65,500 IDs is indexed in a few
    // milliseconds when a window first looks an entry up by its ID.
    QHash<int, std::vector<std::pair<double, int>>> numberLookups;
    // Numeric searches answered by reading a column through, per column: a lookup is made for a
    // column once it has been read through about as many times as making the lookup costs.
    QHash<int, int> numberScans;

    // how to read the rows again: the statement, its parameters, then the sorts in turn
    Connection::ReadMark readAt; // when the copied rows were read
    QString sql;
    std::vector<std::pair<QString, QVariant>> parameters;
    std::vector<SortKeys> sorts;

    int positionOf(qint64 key);
    int liveCount() const { return static_cast<int>(keys.size() - static_cast<size_t>(deleted.size())); }
    void keysChanged() {
        positionsValid = false;
        ++keysGeneration;
    }
};

class RecordsetImpl {
public:
    std::shared_ptr<Connection> conn;
    bool open = true;
    int type = dbOpenDynaset;
    QString name;
    std::vector<FieldInfo> fields;
    std::shared_ptr<const FieldNames> names;
    std::shared_ptr<RowSet> set;
    QHash<QByteArray, sqlite3_stmt*> insertStatements; // by the set of fields given
    // Seek's statements by index, comparison and number of keys; owned by the connection's cache.
    QHash<QString, sqlite3_stmt*> seekStatements;
    QHash<QByteArray, sqlite3_stmt*> updateStatements; // by the set of fields changed
    QHash<int, sqlite3_stmt*> findStatements;          // by field and kind of criterion

    // Where the recordset stands. A record is held by its key; its position in the set is worked
    // out only when a move or AbsolutePosition needs it (after a Seek, a bookmark, or a change
    // the set could not follow).
    enum Where { Before, At, After } where = Before;
    qint64 curKey = -1;
    int pos = -1;
    quint64 posGeneration = 0; // the keys generation pos belongs to
    bool currentDeleted = false;
    qint64 successorKey = -1; // after a Delete whose position was not known: the record after it

    int editMode = dbEditNone;
    std::vector<QVariant> buffer;
    std::vector<bool> dirty;
    qint64 editKey = -1;
    Bookmark lastModified = -1;
    bool noMatch = false;
    QString indexName;
    QString sort;

    ~RecordsetImpl() { releaseLock(); }

    void checkOpen() const;
    bool keysFresh() const;
    void placeFirst();
    void ensureKeys();
    void loadKeys();
    void ensurePosition();
    void placeAt(int position);
    bool deletedHere() const {
        return currentDeleted || (where == At && !set->deleted.isEmpty() && set->deleted.contains(curKey));
    }
    // The first record not deleted at or after (step 1) or at or before (step -1) a position.
    int liveFrom(int position, int step) const;
    bool isEmpty();
    void requireChangeableRecord();
    int count() const { return static_cast<int>(set->keys.size()); }
    const std::vector<QVariant>& row(qint64 key);
    void cacheRow(qint64 key, std::vector<QVariant> values);
    QVariant fieldValue(int index);
    const std::vector<QVariant>& searchColumn(int index);
    void setFieldValue(int index, const QVariant& value);
    int findField(const QString& name) const;
    void leaveRecord();
    void releaseLock();
    bool updatable() const { return set->tableBacked && type != dbOpenSnapshot; }
};

class QueryDefImpl {
public:
    std::shared_ptr<Connection> conn;
    bool open = true;
    QString name;
    QString sql;
    std::vector<sqlite3_stmt*> statements;
    QStringList parameterNames;
    QHash<QString, QVariant> values; // lower-case name -> value
    int recordsAffected = 0;

    ~QueryDefImpl();
    void finalize();
    void checkOpen() const;
    void bindAll(sqlite3_stmt* stmt) const;
    void checkParameters() const;
};

// Builds the records of a copied result from a statement whose parameters are bound. sizeHint,
// when given, is an earlier reading of the same rows: room for about as many is made at once.
void fillFromStatement(sqlite3_stmt* stmt, RowSet& set, std::vector<FieldInfo>& fields,
                       const RowSet* sizeHint = nullptr);
// Sorts copied rows in place, stably, in list order for texts.
void sortCells(RowSet& set, const SortKeys& keys);
int compareValues(const QVariant& a, const QVariant& b);
quint64 nextSetSerial();
// "Field", "[Field] DESC, Other ASC" -> field positions and directions.
SortKeys parseSort(const QString& sort, const std::function<int(const QString&)>& fieldOf);
// " ORDER BY" the fields of an order ("Name" or "Name DESC"), then rowid.
QString orderClause(const QStringList& orderFields);
// Whether an order sorts by the field.
bool orderUses(const QStringList& orderFields, const QString& field);
// The rows of a table, read as moves need them: a table-type set, or a dynaset over the table.
std::shared_ptr<RowSet> tableRowSet(Connection& conn, const std::shared_ptr<const TableSchema>& schema,
                                    bool tableType);

// A forward-only reading of a statement's rows.
class ReaderImpl {
public:
    std::shared_ptr<Connection> conn;
    sqlite3_stmt* stmt = nullptr;
    bool atRow = false;
    bool done = false;
    bool closed = false; // by the caller or with the file: using it now is an error
    QStringList names;
    // A caller's statement (dao::Statement) is kept at the end of its rows, to run again.
    bool reusable = false;
    bool writesSchema = false;
    std::vector<quint64*> writes; // change counts of the tables it writes (Connection::tableCounter)
    // Texts bound without a copy: SQLite reads them where they are until they are bound again.
    std::vector<QByteArray> boundTexts;
    qint64 lastInsertId = 0;
    // The type of each column value() has read: the declared one, worked out on the column's
    // first value (working it out from the declaration is far dearer than reading a value), or
    // none for a column without a declaration, typed by each value. The types hold for every run
    // of the statement until SQLite prepares it again (after a change of the schema, as a run
    // begins), when its declarations may change: typesPrepared is how often it had been prepared
    // again when they were worked out.
    struct ColumnType {
        bool known = false;
        bool declared = false;
        FieldType type = FieldType::Memo;
    };
    std::vector<ColumnType> columnTypes;
    int typesPrepared = 0;
    ~ReaderImpl() { finalize(); }
    void close() {
        finalize();
        closed = true;
    }
    void finalize() {
        if (stmt)
            sqlite3_finalize(stmt);
        stmt = nullptr;
        atRow = false;
        done = true;
    }
};
std::shared_ptr<RecordsetImpl> makeRecordset(const std::shared_ptr<Connection>& conn, const QString& name,
                                             int type, std::shared_ptr<RowSet> set,
                                             std::vector<FieldInfo> fields,
                                             std::shared_ptr<const FieldNames> names = nullptr);

// Criteria of FindFirst.
struct Criterion {
    int field = -1;
    enum Op { Equal, NotEqual, Like } op = Equal;
    QVariant value; // a number (double) or a text
    bool numeric = false;
    QString text;            // the value as text
    bool prefixOnly = false; // a Like pattern that is plain text and a final "*"
    QString prefix;
};
Criterion parseCriterion(const QString& text, const std::function<int(const QString&)>& fieldOf);
bool matches(const Criterion& c, const QVariant& value);
// Jet-style pattern: * ? # [list] [!list], case-insensitive.
bool likeMatch(const QString& text, const QString& pattern);
bool validLikePattern(const QString& pattern);

const QByteArray& vfsName();
// The name of the engine's file system over the one vfsName() chooses (causevfs.cpp): every file the
// engine opens goes through it, so that the cause of a refused write is known.
const char* engineVfsName();
// The cause (an errno) of the thread's last write, sync or truncation that the file system refused
// with this code; 0 when the last refusal was of another kind.
int refusalCause(int sqliteCode);

} // namespace dao::detail
