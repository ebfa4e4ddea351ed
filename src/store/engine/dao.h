#pragma once

// The database engine of timer files: workspaces, databases, recordsets, stored queries and fields,
// with the operations and error numbers the rest of the program relies on, over SQLite.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace dao {

// Error numbers the callers test, and the others the engine raises.
enum ErrorNumber {
    errNoCurrentIndex = 3019,
    errNoCurrentRecord = 3021,
    errDuplicateKey = 3022,
    errFileNotFound = 3024,
    errDiskFull = 3026,
    errReadOnly = 3027,
    errUpdateWithoutEdit = 3020,
    errDiskIO = 3043,
    errCannotOpen = 3051,
    errTooFewParameters = 3061,
    errCannotExecuteSelect = 3065,
    errSyntaxInExpression = 3075,
    errNoTransaction = 3034,
    errUnknownField = 3070,
    errInputTableNotFound = 3078,
    errNotValidBookmark = 3159,
    errFieldTooSmall = 3163,
    errFieldNotUpdatable = 3164,
    errRecordDeleted = 3167,
    errRecordLocked = 3188,
    errTargetExists = 3204,
    errNotSupported = 3251,
    errItemNotFound = 3265,
    errUnrecognizedFormat = 3343,
    errNumericOverflow = 3349,
    errOpenedExclusively = 3356,
    errObjectClosed = 3420,
    errConversion = 3421,
    errEngine = 3000,
};

class DbError : public std::exception {
public:
    // The description of errDiskFull, wherever it arose.
    static QString diskFullText();
    DbError(int number, QString description);
    int number() const { return number_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    std::string what_;
};

enum RecordsetType { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4 };
enum EditMode { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

enum class FieldType { Boolean, Integer, Long, Double, Date, Text, Memo, Binary };

struct FieldInfo {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;          // width of a text field; 0 for other types
    QVariant defaultValue; // null when the field has none
    bool autoIncrement = false;
};

struct IndexInfo {
    QString name;       // as the program names it ("PrimaryKey", "Name & Type")
    QStringList fields; // in key order
    bool unique = false;
    bool primary = false; // the index named "PrimaryKey"
};

struct TableDef {
    QString name;
    std::vector<FieldInfo> fields;
    std::vector<IndexInfo> indexes;
};

using Bookmark = qint64;

// The one order of texts in lists: the order of the name columns' indexes, of Seek on them, of
// the list queries' ORDER BY and of Sort on a recordset (case-insensitive for A-Z, ":" before
// every other character, other characters by code point). < 0, 0 or > 0.
int compareListText(QStringView a, QStringView b);

namespace detail {
class Connection;
class RecordsetImpl;
class QueryDefImpl;
class ReaderImpl;
} // namespace detail

// Reads the rows of a query or a table once, from the first to the last, straight from the
// database: nothing is copied but the value asked for. For large results shown in a model of
// the caller's own (the Time Activity Log's 100,000 rows):
//
//     dao::ForwardReader rows = query.OpenForwardOnly();
//     const int date = rows.column(QStringLiteral("UserDate"));
//     while (rows.next())
//         model.append(rows.toDouble(date), rows.toString(note), ...);
//
// Columns are numbered from 0 in the order of the result. A getter on a NULL value gives 0 or an
// empty text; isNull tells them apart. The reader holds its statement until it reaches the end
// or is closed (or the file closes); it does not see changes made after it started.
class ForwardReader {
public:
    ForwardReader() = default;
    bool isOpen() const;
    // Moves to the next row: false when there is none (the first call gives the first row).
    bool next();
    int columnCount() const;
    QString columnName(int column) const;
    QStringList columnNames() const;
    // The position of a column by name (any case), or -1.
    int column(const QString& name) const;
    bool isNull(int column) const;
    qint64 toInt(int column) const;
    double toDouble(int column) const;
    QString toString(int column) const;
    // The text as UTF-8, valid until the next call of next().
    QByteArrayView utf8(int column) const;
    // As a recordset field would give it, for the odd column a caller does not know the type of.
    QVariant value(int column) const;
    void close();

private:
    friend class Database;
    friend class QueryDef;
    friend class Statement;
    explicit ForwardReader(std::shared_ptr<detail::ReaderImpl> impl) : impl_(std::move(impl)) {}
    detail::ReaderImpl& impl() const;
    detail::ReaderImpl& row(int column) const;
    detail::ReaderImpl& checkedRow(int column) const;
    std::shared_ptr<detail::ReaderImpl> impl_;
};

// A statement of the caller's own SQL, prepared once and run many times with new values: for
// bulk work (a list import, copying an old file's rows) where going through a recordset row by
// row costs several times as much. Values are bound by position (?1, ?2, ...) and stay bound
// until bound again; text is never spliced into the SQL.
//
//     dao::Statement insert = db.prepare(QStringLiteral("INSERT INTO Classes (Name) VALUES (?1)"));
//     for (const QString& name : names) {
//         insert.bindText(1, name);
//         insert.exec();
//     }
//
// The tables a statement writes are known from its SQL: running it makes recordsets over those
// tables read them again, as their own writes would. A statement that changes the schema makes
// every recordset read again. Statements cannot begin or end transactions (the workspace holds
// those). Statements close with their file.
class Statement {
public:
    Statement() = default;
    bool isOpen() const;
    void bind(int index, const QVariant& value);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString& value);
    void bindUtf8(int index, QByteArrayView utf8);
    // Binds UTF-8 text without copying it: the statement keeps a reference to the array until the
    // value is bound again, and a later change to the caller's array does not reach it.
    void bindShared(int index, const QByteArray& utf8);
    void bindNull(int index);
    void clearBindings();
    // Runs the statement to its end (rows it gives are passed over) and returns the number of rows
    // it inserted, changed or deleted.
    int exec();
    // Runs the statement as exec() does, appending to keys the first column of every row it gives
    // (the keys an UPDATE ... RETURNING names) and every key the SQL function KeptKey(key, value)
    // is given while it runs. KeptKey answers its value: an UPDATE that sets a column to
    // KeptKey("ID", value) names exactly the rows it changed, each once, at a fraction of what
    // RETURNING costs (which stores its rows aside and reads every column of each).
    int exec(std::vector<qint64>& keys);
    // Runs a selection with the values bound now. Read the rows to the end or close the reader
    // before the statement runs again.
    ForwardReader query();
    // The key of the row the last exec inserted.
    qint64 lastInsertId() const;
    void close();

private:
    friend class Database;
    explicit Statement(std::shared_ptr<detail::ReaderImpl> impl) : impl_(std::move(impl)) {}
    detail::ReaderImpl& impl() const;
    int run(std::vector<qint64>* keys);
    std::shared_ptr<detail::ReaderImpl> impl_;
};

class Recordset;

// A field of the current record.
class Field {
public:
    QString Name() const;
    FieldType Type() const;
    int Size() const;
    QVariant Value() const;
    void setValue(const QVariant& value);

private:
    friend class Recordset;
    Field(std::shared_ptr<detail::RecordsetImpl> rs, int index) : rs_(std::move(rs)), index_(index) {}
    std::shared_ptr<detail::RecordsetImpl> rs_;
    int index_;
};

// A set of records: a table in index order (table type), an updatable set over a table (dynaset),
// or a read-only copy (snapshot). Copies of the handle refer to the same recordset.
class Recordset {
public:
    Recordset() = default;

    bool isOpen() const;
    int Type() const;
    QString Name() const;
    void Close();

    // Navigation. AbsolutePosition counts from 0 and is -1 with no current record.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    bool eof() const;
    bool bof() const;
    int AbsolutePosition() const;
    void setAbsolutePosition(int position);
    int RecordCount() const;

    // Fields of the current record, by name or position (0 is the first field).
    int fieldCount() const;
    Field Fields(const QString& name) const;
    Field Fields(int index) const;
    FieldInfo fieldInfo(int index) const;
    QVariant value(const QString& name) const;
    // A field of the row at position (from 0), without moving the current record: for a list that
    // shows rows without stepping through them. textAt gives a text field as UTF-8; for copied rows
    // (queries and snapshots) it refers to the set's own bytes, valid until the set is read again.
    QVariant valueAt(int position, int field) const;
    QByteArray textAt(int position, int field) const;
    void setValue(const QString& name, const QVariant& value);

    // Editing.
    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    int EditMode() const;

    Bookmark bookmark() const;
    void setBookmark(Bookmark bookmark);
    Bookmark LastModified() const;
    Recordset Clone() const;
    void Requery();
    // Requery, unless the copied rows cannot have changed since they were read: the file is held
    // by this process alone and nothing has been written to it through its connection since
    // (rows, the schema, a rollback), it is still the day the rows were read (the stored queries'
    // Today()), and the query asks nothing else of the clock (Now()). Then the rows are kept and
    // the first record becomes current, as after a Requery.
    void RequeryIfChanged();

    // Table type only: the current index by name, and an exact lookup on it.
    QString Index() const;
    void setIndex(const QString& name);
    void Seek(const QString& comparison, const QVariant& key1, const QVariant& key2 = QVariant());

    // Criteria: Field = 12, Field = 'text' (quotes doubled), Field Like "prefix*".
    void FindFirst(const QString& criteria);
    void FindNext(const QString& criteria);
    bool NoMatch() const;

    // Sort order ("Field", "[Field] DESC, Other") for a recordset opened from this one.
    QString Sort() const;
    void setSort(const QString& sort);
    Recordset OpenRecordset(int type = dbOpenDynaset) const;

private:
    friend class Database;
    friend class QueryDef;
    explicit Recordset(std::shared_ptr<detail::RecordsetImpl> impl) : impl_(std::move(impl)) {}
    detail::RecordsetImpl& impl() const;
    std::shared_ptr<detail::RecordsetImpl> impl_;
};

// A stored query: its parameters are set by name, then it is opened or executed.
class QueryDef {
public:
    QueryDef() = default;
    bool isOpen() const;
    QString Name() const;
    QString SQL() const;
    QStringList parameterNames() const;
    QVariant Parameter(const QString& name) const;
    void setParameter(const QString& name, const QVariant& value);
    Recordset OpenRecordset(int type = dbOpenDynaset);
    // The rows of a selection, read once forward; parameters as set now.
    ForwardReader OpenForwardOnly();
    void Execute();
    int RecordsAffected() const;
    void Close();

private:
    friend class Database;
    explicit QueryDef(std::shared_ptr<detail::QueryDefImpl> impl) : impl_(std::move(impl)) {}
    detail::QueryDefImpl& impl() const;
    std::shared_ptr<detail::QueryDefImpl> impl_;
};

// An open timer file. Copies of the handle refer to the same open file.
class Database {
public:
    Database() = default;
    bool isOpen() const;
    QString Name() const;

    Recordset OpenRecordset(const QString& name, int type = dbOpenDynaset);
    // A table (in key order) or a stored query without parameters, read once forward.
    ForwardReader OpenForwardOnly(const QString& name);
    // A statement of the caller's own SQL (one statement), prepared for running many times.
    Statement prepare(const QString& sql);
    // Rows inserted, changed or deleted through this file since it was opened, by every way of
    // writing: a caller can tell whether anything was written between two points of its own.
    qint64 TotalChanges();
    QueryDef QueryDefs(const QString& name);
    bool hasQueryDef(const QString& name);
    QStringList queryDefNames();

    QStringList tableNames();
    TableDef TableDefs(const QString& name);

    // Closes every open recordset and stored query, then the file.
    void Close();
    void closeAllObjects();

    // True when a transaction given up on a failed write (a full disk) could not be rolled back on
    // the disk: the file is right only beside its journal, until it is next opened.
    bool RollbackUnfinished() const;

private:
    friend class Workspace;
    explicit Database(std::shared_ptr<detail::Connection> c) : conn_(std::move(c)) {}
    detail::Connection& conn() const;
    std::shared_ptr<detail::Connection> conn_;
};

// The default workspace: opens databases and keeps one transaction across all of them.
class Workspace {
public:
    // Timer files are opened exclusively. readOnly opens a file to read only, shared with other
    // readers (the template, which an installed program may not write); any write then fails.
    Database OpenDatabase(const QString& path, bool exclusive = true, bool readOnly = false);
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int transactionDepth() const;
    void Close();
};

// Holds one level of the default workspace's transaction for as long as it lives: begun when it
// is made, kept by commit(), rolled back when it goes out of scope uncommitted (an exception, an
// early return, a cancel). A failed commit has already given the whole transaction up.
//
//     dao::Transaction transaction;
//     ... writes ...
//     transaction.commit();
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool isActive() const;

private:
    int level_ = 0; // the workspace depth this guard's level sits above
    bool active_ = false;
};

namespace DBEngine {
Workspace& Workspaces(int index = 0);
// A complete compacted copy of a closed file under a new name. sourceReadOnly reads the source
// without taking it exclusively, for a source the user may not write (the installed template).
void CompactDatabase(const QString& source, const QString& target, bool sourceReadOnly = false);
// What a repair did. damagedCopy is where the damaged original now lies, beside the rebuilt
// file; it is empty when the file was sound and nothing had to be rebuilt.
struct RepairReport {
    QString damagedCopy;
    qint64 rowsKept = 0;
    qint64 rowsUnreadable = 0; // cells that could not be read whole, or fit no table
    qint64 rowsUnplaced = 0;   // sound rows whose table could not be told
};
// Makes a damaged file usable again: every row that can still be read goes back, under its own
// key, into a fresh copy of the template (its tables, indexes, stored queries and fixed rows).
// Raises an error, leaving the file as it was, when nothing of a database can be found in it.
RepairReport RepairDatabase(const QString& path, const QString& templatePath);
// Whether RepairDatabase has anything to work with in a file that does not open: the file says it
// is a database, or pages of one can still be read from it. A text file is neither.
bool IsRepairable(const QString& path, const QString& templatePath);
// The whole number in a field of a table's first row (by key), read straight from the pages of a
// file that is not open, under the shared lock SQLite itself takes, without reading the file's
// schema into SQLite (which costs as much as all the rest of opening a small file). nullopt
// whenever it cannot be read so (the file held by another opener, damaged or unusual, the field
// missing, empty or not a whole number): opening the file and reading the field then gives the
// answer or the error.
std::optional<qint64> PeekFirstInteger(const QString& path, const QString& table, const QString& field);
// Lets finished statements give up the read locks they hold.
void Idle();
// Tests only: the SQLite VFS that files are opened through ("" for the default one).
void setVfs(const QByteArray& name);
} // namespace DBEngine

} // namespace dao
