// Open files, the workspace and its transactions, and the schema as the file describes it.

#include "store/engine/detail.h"

#include "platform/oledate.h"
#include "store/engine/collation.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <new>

namespace dao {
namespace detail {

namespace {

QByteArray& vfsSetting() {
    static QByteArray name;
    return name;
}

void todayFunction(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_double(context, platform::oleToday());
}

void nowFunction(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_double(context, platform::oleNow());
}

// KeptKey(key, value): the value, the key kept for the Statement::exec(keys) that runs it.
void keptKeyFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto* connection = static_cast<Connection*>(sqlite3_user_data(context));
    if (connection->keptKeys) {
        try {
            connection->keptKeys->push_back(sqlite3_value_int64(arguments[0]));
        } catch (const std::bad_alloc&) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    sqlite3_result_value(context, arguments[1]);
}

QVariant parseDefault(const FieldInfo& field, const QString& text) {
    if (text.isEmpty() || text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2).trimmed();
    QVariant raw;
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
        raw = t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    } else {
        bool ok = false;
        const qint64 whole = t.toLongLong(&ok);
        if (ok)
            raw = whole;
        else
            raw = t.toDouble(&ok);
        if (!ok)
            return {};
    }
    try {
        return convertForField(field, raw);
    } catch (const DbError&) {
        return {};
    }
}

int listCollationExtension(sqlite3* db, char**, const sqlite3_api_routines*) {
    return registerListCollation(db);
}

// Every connection of the process knows the list order, including ones opened straight through
// SQLite (tests and benchmarks filling files): a timer file's name columns and indexes need it.
// Before that first use of SQLite, its counting of memory in use is turned off: nothing reads the
// counts, and keeping them takes a lock on every allocation.
const bool listCollationForAll = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return sqlite3_auto_extension(reinterpret_cast<void (*)()>(&listCollationExtension)) == SQLITE_OK;
}();

} // namespace

const QByteArray& vfsName() {
    return vfsSetting();
}

Connection::Connection(sqlite3* handle, QString filePath) : db(handle), path(std::move(filePath)) {
    Q_UNUSED(listCollationForAll);
    registerListCollation(db);
    sqlite3_create_function(db, "Today", 0, SQLITE_UTF8, nullptr, todayFunction, nullptr, nullptr);
    sqlite3_create_function(db, "Now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr);
    sqlite3_create_function(db, "KeptKey", 2, SQLITE_UTF8, this, keptKeyFunction, nullptr, nullptr);
}

Connection::~Connection() {
    close();
}

sqlite3_stmt* Connection::prepareCached(const QString& sql) {
    if (!db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    if (auto it = stmtCache_.constFind(sql); it != stmtCache_.constEnd())
        return it.value();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), static_cast<int>(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        raiseSqlite(db, rc);
    stmtCache_.insert(sql, stmt);
    return stmt;
}

void Connection::exec(const QString& sql) {
    if (!db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raiseSqlite(db, rc);
}

std::shared_ptr<const TableSchema> Connection::table(const QString& name) {
    const QString key = name.toLower();
    if (auto it = schemas_.constFind(key); it != schemas_.constEnd())
        return it.value();

    QString storedName;
    {
        StmtUse q(prepareCached(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")));
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(q.stmt, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(q.stmt);
        if (rc == SQLITE_DONE)
            return nullptr;
        if (rc != SQLITE_ROW)
            raiseSqlite(db, rc);
        storedName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0)));
    }

    auto schema = std::make_shared<TableSchema>();
    schema->name = storedName;
    schema->key = storedName.toLower();
    {
        StmtUse q(prepareCached(
            QStringLiteral("SELECT name, type, dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid")));
        const QByteArray utf8 = storedName.toUtf8();
        sqlite3_bind_text(q.stmt, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
            FieldInfo f;
            f.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0)));
            const QString declared =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 1)));
            f.type = fieldTypeFromDecl(declared, &f.size);
            const bool pk = sqlite3_column_int(q.stmt, 3) == 1;
            if (pk && declared.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
                f.autoIncrement = true;
                f.type = FieldType::Long;
                schema->rowidField = static_cast<int>(schema->fields.size());
            }
            if (sqlite3_column_type(q.stmt, 2) != SQLITE_NULL)
                f.defaultValue = parseDefault(
                    f, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 2))));
            const char* collation = nullptr;
            sqlite3_table_column_metadata(db, "main", storedName.toUtf8().constData(),
                                          f.name.toUtf8().constData(), nullptr, &collation, nullptr, nullptr,
                                          nullptr);
            schema->collations.push_back(collation ? QString::fromUtf8(collation).toUpper()
                                                   : QStringLiteral("BINARY"));
            schema->fieldIndex.insert(f.name.toLower(), static_cast<int>(schema->fields.size()));
            if (!schema->selectList.isEmpty())
                schema->selectList += QLatin1Char(',');
            schema->selectList += quoteIdent(f.name);
            schema->fields.push_back(std::move(f));
        }
        if (rc != SQLITE_DONE)
            raiseSqlite(db, rc);
    }
    schema->names = FieldNames::of(schema->fields);
    schemas_.insert(key, schema);
    return schema;
}

const std::vector<IndexInfo>& Connection::indexes(const TableSchema& schema) {
    if (schema.indexes)
        return *schema.indexes;
    std::vector<IndexInfo> found;
    // Indexes are named "<table>.<index>" so that every table can have its own "PrimaryKey".
    StmtUse q(prepareCached(QStringLiteral("SELECT il.name, il.\"unique\", ii.name FROM "
                                           "pragma_index_list(?1) AS il, pragma_index_info(il.name) "
                                           "AS ii ORDER BY il.name, ii.seqno")));
    const QByteArray utf8 = schema.name.toUtf8();
    sqlite3_bind_text(q.stmt, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    const QString prefix = schema.name + QLatin1Char('.');
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
        const QString full = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0)));
        if (!full.startsWith(prefix))
            continue;
        const QString indexName = full.mid(prefix.size());
        const QString column =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 2)));
        if (found.empty() || found.back().name != indexName) {
            IndexInfo index;
            index.name = indexName;
            index.unique = sqlite3_column_int(q.stmt, 1) != 0;
            index.primary = indexName.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0;
            found.push_back(index);
        }
        found.back().fields << column;
    }
    if (rc != SQLITE_DONE)
        raiseSqlite(db, rc);
    schema.indexes = std::move(found);
    return *schema.indexes;
}

void Connection::readIndexesOfDescribedTables() {
    for (const auto& schema : std::as_const(schemas_))
        indexes(*schema);
}

const IndexInfo* Connection::findIndex(const TableSchema& schema, const QString& indexName) {
    for (const auto& index : indexes(schema))
        if (index.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &index;
    return nullptr;
}

std::shared_ptr<const FieldNames> FieldNames::of(const std::vector<FieldInfo>& fields) {
    auto names = std::make_shared<FieldNames>();
    names->exact.reserve(static_cast<qsizetype>(fields.size()));
    names->lower.reserve(static_cast<qsizetype>(fields.size()));
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        names->exact.insert(fields[static_cast<size_t>(i)].name, i);
        names->lower.insert(fields[static_cast<size_t>(i)].name.toLower(), i);
    }
    return names;
}

int FieldNames::find(const QString& name) const {
    const int position = exact.value(name, -1);
    return position >= 0 ? position : lower.value(name.toLower(), -1);
}

Connection::ReadMark Connection::readMark() const {
    return {sqlite3_total_changes64(db), epoch_, std::floor(platform::oleToday())};
}

bool Connection::unchangedSince(const ReadMark& mark) const {
    // A file opened shared may be written by another program at any time.
    return db && mark.changes >= 0 && sqlite3_db_readonly(db, "main") == 0 &&
           mark.changes == sqlite3_total_changes64(db) && mark.epoch == epoch_ &&
           mark.day == std::floor(platform::oleToday());
}

bool Connection::hasQueryTable() {
    // Once there, the table stays while the file is open (nothing drops it); a schema written
    // through the engine has it looked for again.
    if (queryTableSeen_)
        return true;
    StmtUse q(prepareCached(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'MSysQueries'")));
    const int rc = sqlite3_step(q.stmt);
    if (rc != SQLITE_ROW)
        raiseSqlite(db, rc);
    queryTableSeen_ = sqlite3_column_int(q.stmt, 0) != 0;
    return queryTableSeen_;
}

bool Connection::findQuery(const QString& name, QString* storedName, QString* sql) {
    if (!hasQueryTable())
        return false;
    StmtUse q(
        prepareCached(QStringLiteral("SELECT \"Name\", \"SQL\" FROM \"MSysQueries\" WHERE \"Name\" = ?1")));
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(q.stmt, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        raiseSqlite(db, rc);
    *storedName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0)));
    *sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 1)));
    return true;
}

void Connection::track(const std::shared_ptr<RecordsetImpl>& rs) {
    std::erase_if(recordsets_, [](const auto& w) { return w.expired(); });
    recordsets_.push_back(rs);
}

void Connection::track(const std::shared_ptr<QueryDefImpl>& qd) {
    std::erase_if(queryDefs_, [](const auto& w) { return w.expired(); });
    queryDefs_.push_back(qd);
}

void Connection::track(const std::shared_ptr<ReaderImpl>& reader) {
    std::erase_if(readers_, [](const auto& w) { return w.expired(); });
    readers_.push_back(reader);
}

void Connection::checkTransactionAlive() {
    if (savepoints > 0 && sqlite3_get_autocommit(db))
        raise(errDiskFull, QStringLiteral("The transaction was rolled back by the database engine; "
                                          "nothing was saved."));
}

// SQLite gives a transaction up by itself when a write fails (a full disk), and a rollback can
// fail the same way. Either leaves the file as far as it was written, grown and with pages of the
// transaction in it, beside a journal that puts it right the next time the file is read; in the
// exclusive locking mode the journal then stays until the file is closed. A copy of the file alone
// would be damaged: so the file is read at once, and if the journal is still there, read once in
// the normal locking mode, which ends with the journal gone, before the exclusive lock is taken
// again.
void Connection::settleJournal() {
    if (!db || !sqlite3_get_autocommit(db))
        return;
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal)) {
        rollbackUnfinished = false;
        return;
    }
    auto run = [this](const char* sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    run("SELECT count(*) FROM sqlite_master");
    if (QFileInfo::exists(journal) && run("PRAGMA locking_mode=NORMAL")) {
        run("SELECT count(*) FROM sqlite_master");
        run("PRAGMA locking_mode=EXCLUSIVE");
        if (run("BEGIN EXCLUSIVE"))
            run("COMMIT");
    }
    changed();
    rollbackUnfinished = QFileInfo::exists(journal);
}

void Connection::closeObjects() {
    for (auto& w : readers_)
        if (auto reader = w.lock())
            reader->close();
    readers_.clear();
    for (auto& w : queryDefs_)
        if (auto qd = w.lock())
            qd->finalize();
    queryDefs_.clear();
    for (auto& w : recordsets_)
        if (auto rs = w.lock()) {
            rs->releaseLock();
            rs->open = false;
        }
    recordsets_.clear();
    locks_.clear();
}

void Connection::close() {
    if (!db)
        return;
    closeObjects();
    for (sqlite3_stmt* stmt : std::as_const(stmtCache_))
        sqlite3_finalize(stmt);
    stmtCache_.clear();
    schemas_.clear();
    queryTableSeen_ = false;
    // An open transaction of the workspace is given up with the file.
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    db = nullptr;
    savepoints = 0;
}

// Tables are named by their lower-case key (TableSchema::key).
bool Connection::lockRecord(const QString& tableKey, qint64 rowid, const void* owner) {
    const auto key = qMakePair(tableKey, rowid);
    auto it = locks_.find(key);
    if (it != locks_.end() && it.value() != owner)
        return false;
    locks_.insert(key, owner);
    return true;
}

void Connection::unlockRecord(const QString& tableKey, qint64 rowid, const void* owner) {
    auto it = locks_.find(qMakePair(tableKey, rowid));
    if (it != locks_.end() && it.value() == owner)
        locks_.erase(it);
}

namespace {

void checkIsFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        raise(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    // SQLite would take an empty file for an empty database, and write one into it.
    if (info.size() == 0)
        raise(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
}

// Closes the half-open handle and raises the engine's error for what SQLite refused.
[[noreturn]] void failOpen(sqlite3* db, const QString& path, int code) {
    const int number = errorNumberFor(code);
    QString text;
    switch (number) {
    case errOpenedExclusively:
        text = QStringLiteral("The file '%1' is already opened exclusively by another user.").arg(path);
        break;
    case errUnrecognizedFormat:
        text = QStringLiteral("Unrecognized database format '%1'.").arg(path);
        break;
    case errReadOnly:
        text = QStringLiteral("The file '%1' is read-only or cannot be written.").arg(path);
        break;
    default:
        text = QStringLiteral("Cannot open the file '%1': %2")
                   .arg(path,
                        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code)));
        break;
    }
    sqlite3_close_v2(db);
    raise(number == errEngine ? errCannotOpen : number, text);
}

} // namespace

// Opens a file for this process alone. SQLite takes its locks lazily, so the exclusive lock is taken
// at once by an empty exclusive transaction, and held from then on by the exclusive locking mode.
sqlite3* openExclusive(const QString& path) {
    checkIsFile(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             engineVfsName());
    if (rc != SQLITE_OK)
        failOpen(db, path, rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 0);
    if ((rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr)) != SQLITE_OK)
        failOpen(db, path, rc);
    if ((rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr)) != SQLITE_OK)
        failOpen(db, path, rc);
    // Reading the schema proves the file is a database at all.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        failOpen(db, path, rc);
    }
    if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK)
        failOpen(db, path, rc);
    if (sqlite3_db_readonly(db, "main") == 1)
        failOpen(db, path, SQLITE_READONLY);
    if ((rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr)) != SQLITE_OK)
        failOpen(db, path, rc);
    return db;
}

// Opens a file to read only, shared with other readers: a shared lock is held only while a read
// runs. Nothing is ever written, so a file the user may not write (an installed template) opens.
sqlite3* openForReading(const QString& path) {
    checkIsFile(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             engineVfsName());
    if (rc != SQLITE_OK)
        failOpen(db, path, rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 0);
    // Proves the file is a database, and that no other program holds it exclusively.
    if ((rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)) != SQLITE_OK)
        failOpen(db, path, rc);
    return db;
}

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Workspace

namespace {

struct WorkspaceState {
    std::vector<std::weak_ptr<Connection>> connections;
    int depth = 0;

    std::vector<std::shared_ptr<Connection>> live() {
        std::erase_if(connections, [](const auto& w) {
            auto c = w.lock();
            return !c || !c->db;
        });
        std::vector<std::shared_ptr<Connection>> result;
        for (auto& w : connections)
            result.push_back(w.lock());
        return result;
    }
};

WorkspaceState& workspaceState() {
    static WorkspaceState state;
    return state;
}

QString savepointName(int level) {
    return QStringLiteral("trans_%1").arg(level);
}

// The outermost level is a plain transaction and the inner ones savepoints: an outer savepoint
// would make SQLite copy every page it changes to a sub-journal as well.
void openLevel(Connection& conn, int level) {
    conn.exec(level == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT ") + savepointName(level));
}

int releaseLevel(Connection& conn, int level) {
    const QByteArray sql =
        (level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepointName(level)).toUtf8();
    return sqlite3_exec(conn.db, sql.constData(), nullptr, nullptr, nullptr);
}

void undoLevel(Connection& conn, int level) {
    if (sqlite3_get_autocommit(conn.db))
        return; // SQLite gave the transaction up already
    if (level > 0) {
        const QString name = savepointName(level);
        if (sqlite3_exec(conn.db, (QStringLiteral("ROLLBACK TO ") + name).toUtf8().constData(), nullptr,
                         nullptr, nullptr) == SQLITE_OK) {
            sqlite3_exec(conn.db, (QStringLiteral("RELEASE ") + name).toUtf8().constData(), nullptr, nullptr,
                         nullptr);
            return;
        }
    }
    sqlite3_exec(conn.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace

Database Workspace::OpenDatabase(const QString& path, bool exclusive, bool readOnly) {
    Q_UNUSED(exclusive); // a file opened to be written is always opened for this process alone
    auto conn = std::make_shared<Connection>(readOnly ? openForReading(path) : openExclusive(path), path);
    auto& state = workspaceState();
    // A file opened inside a transaction takes part in it.
    for (int level = 0; level < state.depth; ++level) {
        openLevel(*conn, level);
        ++conn->savepoints;
    }
    state.connections.push_back(conn);
    return Database(conn);
}

namespace {

// Gives up every level of the workspace's transaction on every file, after SQLite refused part
// of it: what is left of the transaction cannot be kept on its own.
void abandonTransaction(WorkspaceState& state, const std::vector<std::shared_ptr<Connection>>& conns) {
    for (auto& c : conns) {
        if (!sqlite3_get_autocommit(c->db))
            sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
        c->savepoints = 0;
        c->changed();
        c->settleJournal();
    }
    state.depth = 0;
}

} // namespace

void Workspace::BeginTrans() {
    auto& state = workspaceState();
    const auto conns = state.live();
    for (size_t i = 0; i < conns.size(); ++i) {
        try {
            conns[i]->checkTransactionAlive();
            openLevel(*conns[i], state.depth);
        } catch (...) {
            // the files that took the new level give it back: the depth stays as it was
            for (size_t k = 0; k < i; ++k) {
                undoLevel(*conns[k], state.depth);
                --conns[k]->savepoints;
            }
            throw;
        }
        ++conns[i]->savepoints;
    }
    ++state.depth;
}

void Workspace::CommitTrans() {
    auto& state = workspaceState();
    if (state.depth == 0)
        raise(errNoTransaction, QStringLiteral("You tried to commit or roll back a transaction without "
                                               "first beginning a transaction."));
    const int level = state.depth - 1;
    const auto conns = state.live();
    // A full disk makes SQLite give up the whole transaction by itself: that is not a commit.
    for (auto& conn : conns)
        if (conn->savepoints > level && sqlite3_get_autocommit(conn->db)) {
            abandonTransaction(state, conns);
            raise(errDiskFull, QStringLiteral("The transaction was rolled back by the database engine; "
                                              "nothing was saved."));
        }
    for (auto& conn : conns) {
        if (conn->savepoints <= level)
            continue;
        const int rc = releaseLevel(*conn, level);
        if (rc != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(conn->db);
            const int number = errorNumberOf(conn->db, code);
            const QString message = QString::fromUtf8(sqlite3_errmsg(conn->db));
            abandonTransaction(state, conns);
            raise(number, (number == errDiskFull ? diskFullText() : message) +
                              QStringLiteral(" The transaction was rolled back."));
        }
        --conn->savepoints;
    }
    state.depth = level;
}

void Workspace::Rollback() {
    auto& state = workspaceState();
    if (state.depth == 0)
        raise(errNoTransaction, QStringLiteral("You tried to commit or roll back a transaction without "
                                               "first beginning a transaction."));
    const int level = state.depth - 1;
    state.depth = level;
    for (auto& conn : state.live()) {
        if (conn->savepoints <= level)
            continue;
        // After SQLite rolled the whole transaction back there is nothing left to undo here; the
        // outer levels still count, so that their commit reports the loss.
        undoLevel(*conn, level);
        conn->savepoints = level;
        conn->changed();
        if (level == 0)
            conn->settleJournal();
    }
}

int Workspace::transactionDepth() const {
    return workspaceState().depth;
}

void Workspace::Close() {
    auto& state = workspaceState();
    for (auto& conn : state.live())
        conn->close();
    state.connections.clear();
    state.depth = 0;
}

// ---------------------------------------------------------------------------------------------
// Database

Connection& Database::conn() const {
    if (!conn_ || !conn_->db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    return *conn_;
}

bool Database::isOpen() const {
    return conn_ && conn_->db;
}

bool Database::RollbackUnfinished() const {
    return conn_ && conn_->rollbackUnfinished;
}

QString Database::Name() const {
    return conn().path;
}

void Database::Close() {
    if (conn_)
        conn_->close();
    conn_.reset();
}

void Database::closeAllObjects() {
    if (conn_)
        conn_->closeObjects();
}

QStringList Database::tableNames() {
    QStringList names;
    StmtUse q(conn().prepareCached(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY name")));
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0)));
    if (rc != SQLITE_DONE)
        raiseSqlite(conn().db, rc);
    return names;
}

TableDef Database::TableDefs(const QString& name) {
    auto schema = conn().table(name);
    if (!schema)
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
    return TableDef{schema->name, schema->fields, conn().indexes(*schema)};
}

QStringList Database::queryDefNames() {
    QStringList names;
    if (!conn().hasQueryTable())
        return names;
    StmtUse q(conn().prepareCached(QStringLiteral("SELECT \"Name\" FROM \"MSysQueries\" ORDER BY \"Name\"")));
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0)));
    if (rc != SQLITE_DONE)
        raiseSqlite(conn().db, rc);
    return names;
}

bool Database::hasQueryDef(const QString& name) {
    QString stored, sql;
    return conn().findQuery(name, &stored, &sql);
}

// ---------------------------------------------------------------------------------------------
// DBEngine

namespace DBEngine {

Workspace& Workspaces(int) {
    static Workspace workspace;
    return workspace;
}

void Idle() {
    // Inside a transaction the locks stay until it ends: resetting statements frees none.
    WorkspaceState& state = workspaceState();
    if (state.depth > 0)
        return;
    for (auto& conn : state.live()) {
        if (!sqlite3_get_autocommit(conn->db))
            continue;
        sqlite3_stmt* stmt = nullptr;
        while ((stmt = sqlite3_next_stmt(conn->db, stmt)) != nullptr)
            if (sqlite3_stmt_busy(stmt))
                sqlite3_reset(stmt);
    }
}

void setVfs(const QByteArray& name) {
    vfsSetting() = name;
}

} // namespace DBEngine

} // namespace dao
