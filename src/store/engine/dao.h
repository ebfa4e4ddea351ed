#pragma once

// The database engine of timer files: workspaces, databases, recordsets, stored queries and fields,
// with the operations and error numbers the rest of the program relies on, over SQLite.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <memory>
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
    QString name;        // as the program names it ("PrimaryKey", "Name & Type")
    QStringList fields;  // in key order
    bool unique = false;
    bool primary = false; // the index named "PrimaryKey"
};

struct TableDef {
    QString name;
    std::vector<FieldInfo> fields;
    std::vector<IndexInfo> indexes;
};

using Bookmark = qint64;

namespace detail {
class Connection;
class RecordsetImpl;
class QueryDefImpl;
} // namespace detail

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
    QueryDef QueryDefs(const QString& name);
    bool hasQueryDef(const QString& name);
    QStringList queryDefNames();

    QStringList tableNames();
    TableDef TableDefs(const QString& name);

    // Closes every open recordset and stored query, then the file.
    void Close();
    void closeAllObjects();

private:
    friend class Workspace;
    explicit Database(std::shared_ptr<detail::Connection> c) : conn_(std::move(c)) {}
    detail::Connection& conn() const;
    std::shared_ptr<detail::Connection> conn_;
};

// The default workspace: opens databases and keeps one transaction across all of them.
class Workspace {
public:
    Database OpenDatabase(const QString& path, bool exclusive = true);
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int transactionDepth() const;
    void Close();
};

namespace DBEngine {
Workspace& Workspaces(int index = 0);
// A complete compacted copy of a closed file under a new name.
void CompactDatabase(const QString& source, const QString& target);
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
// Lets finished statements give up the read locks they hold.
void Idle();
// Tests only: the SQLite VFS that files are opened through ("" for the default one).
void setVfs(const QByteArray& name);
} // namespace DBEngine

} // namespace dao
