// The caller's own prepared statements, for bulk reading and writing.

#include "store/engine/detail.h"

#include <utility>

namespace dao {

namespace detail {

namespace {

// What a statement does, gathered while it is prepared: SQLite asks the authorizer about every
// table the statement (and any trigger it fires) would write.
struct StatementAccess {
    // Lower-cased names of the tables the statement writes, each kept once, in the order the
    // authorizer first reports them; prepare turns each one into the connection's change counter
    // for that table.
    QStringList writes;
    // Set when the statement creates, drops or alters any schema object, or attaches or detaches a
    // database.
    bool schema = false;
    // Set when the statement would begin, end or save a transaction; prepare then refuses the
    // statement.
    bool transaction = false;
};

// SQLite calls this authorizer while it prepares a statement. It records what the statement would
// do and allows it, except for transactions and savepoints, which it denies so the statement
// cannot be prepared. Table names arrive in the first argument and are lower-cased, so "Orders"
// and "orders" count as one table.
int noteAccess(void* data, int action, const char* first, const char*, const char*, const char*) {
    auto* access = static_cast<StatementAccess*>(data);
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (first) {
            const QString key = QString::fromUtf8(first).toLower();
            if (!access->writes.contains(key))
                access->writes << key;
        }
        break;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        access->transaction = true;
        return SQLITE_DENY;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        access->schema = true;
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

} // namespace

} // namespace detail

using namespace detail;

// The authorizer is installed only around sqlite3_prepare_v3. The checks then run in order:
// transaction, SQLite error, empty SQL, then trailing text. The statement is prepared as
// persistent, and each written table is tied to a counter before the statement is returned.
Statement Database::prepare(const QString& sql) {
    auto& c = conn();
    if (!c.db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    auto impl = std::make_shared<ReaderImpl>();
    impl->conn = conn_;
    impl->reusable = true;
    // Done with no reader running, so the first bind does not reset anything.
    impl->done = true;
    StatementAccess access;
    // The authorizer writes into the stack-local access. It is removed right after preparing and
    // before any raise, so that a later prepare on this connection never writes through a dangling
    // pointer.
    sqlite3_set_authorizer(c.db, noteAccess, &access);
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(c.db, utf8.constData(), static_cast<int>(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &impl->stmt, &tail);
    sqlite3_set_authorizer(c.db, nullptr, nullptr);
    // This is checked before rc. A denied transaction makes the prepare itself fail, and this
    // turns that failure into errNotSupported with a clearer message.
    if (access.transaction)
        raise(errNotSupported, QStringLiteral("Transactions are begun and ended by the workspace."));
    if (rc != SQLITE_OK)
        raiseSqlite(c.db, rc);
    // SQL holding only whitespace or comments prepares without error but yields no statement.
    if (!impl->stmt)
        raise(errNotSupported, QStringLiteral("The statement is empty."));
    // The tail points just past the first statement. For example, "SELECT 1;  " passes, but
    // "SELECT 1; SELECT 2" is refused.
    if (tail && !QByteArrayView(tail).trimmed().isEmpty())
        raise(errNotSupported, QStringLiteral("Only one statement can be prepared at a time."));
    // Each successful run of the statement bumps these counters once (see run).
    for (const QString& table : std::as_const(access.writes))
        impl->writes.push_back(c.tableCounter(table));
    impl->writesSchema = access.schema;
    for (int col = 0; col < sqlite3_column_count(impl->stmt); ++col)
        impl->names << QString::fromUtf8(sqlite3_column_name(impl->stmt, col));
    c.track(impl);
    return Statement(std::move(impl));
}

qint64 Database::TotalChanges() {
    auto& c = conn();
    if (!c.db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    return sqlite3_total_changes64(c.db);
}

ReaderImpl& Statement::impl() const {
    // Raises for a statement that was never prepared or has been closed, and for one whose
    // connection has closed; isOpen makes the same test without raising.
    if (!impl_ || impl_->closed || !impl_->stmt || !impl_->conn || !impl_->conn->db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    return *impl_;
}

bool Statement::isOpen() const {
    return impl_ && !impl_->closed && impl_->stmt && impl_->conn && impl_->conn->db;
}

namespace {

// Binding while rows of an earlier run are still being read would change them under the reader.
sqlite3_stmt* forBinding(ReaderImpl& s) {
    // A reader from query() that is still going (done false) is ended here by resetting the
    // statement. Every bind, clear and run passes through this first.
    if (!s.done) {
        sqlite3_reset(s.stmt);
        s.atRow = false;
        s.done = true;
    }
    return s.stmt;
}

void checkBind(ReaderImpl& s, int index, int rc) {
    // SQLITE_RANGE means the index lies outside 1 to the parameter count, so it is reported as a
    // missing item rather than an engine error.
    if (rc == SQLITE_RANGE)
        raise(errItemNotFound, QStringLiteral("Item %1 not found in this collection.").arg(index));
    if (rc != SQLITE_OK)
        raiseSqlite(s.conn->db, rc);
}

} // namespace

void Statement::bind(int index, const QVariant& value) {
    auto& s = impl();
    // The range is checked here because bindValue reports failures through raiseSqlite, which
    // would not give errItemNotFound.
    if (index < 1 || index > sqlite3_bind_parameter_count(s.stmt))
        raise(errItemNotFound, QStringLiteral("Item %1 not found in this collection.").arg(index));
    bindValue(forBinding(s), index, value);
}

void Statement::bindInt(int index, qint64 value) {
    auto& s = impl();
    checkBind(s, index, sqlite3_bind_int64(forBinding(s), index, value));
}

void Statement::bindDouble(int index, double value) {
    auto& s = impl();
    checkBind(s, index, sqlite3_bind_double(forBinding(s), index, value));
}

void Statement::bindText(int index, const QString& value) {
    bindShared(index, value.toUtf8());
}

void Statement::bindUtf8(int index, QByteArrayView utf8) {
    auto& s = impl();
    // An empty text is a text, not NULL: give SQLite a pointer either way.
    checkBind(s, index,
              sqlite3_bind_text(forBinding(s), index, utf8.data() ? utf8.data() : "",
                                static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

void Statement::bindShared(int index, const QByteArray& utf8) {
    // An array over someone else's bytes (fromRawData) owns nothing to hold on to: copied.
    if (utf8.isEmpty() || utf8.capacity() == 0) {
        bindUtf8(index, utf8);
        return;
    }
    auto& s = impl();
    sqlite3_stmt* stmt = forBinding(s);
    if (index < 1 || index > sqlite3_bind_parameter_count(stmt))
        raise(errItemNotFound, QStringLiteral("Item %1 not found in this collection.").arg(index));
    // boundTexts holds one slot per parameter, and slot index-1 keeps alive the bytes bound
    // SQLITE_STATIC to parameter index.
    if (s.boundTexts.size() < static_cast<size_t>(index))
        s.boundTexts.resize(static_cast<size_t>(index));
    // The statement's own reference keeps these bytes as they are: a change to the caller's
    // array copies it first. The text bound before is let go only once SQLite has the new one.
    QByteArray keep = utf8;
    checkBind(s, index,
              sqlite3_bind_text(stmt, index, keep.constData(), static_cast<int>(keep.size()), SQLITE_STATIC));
    // This is reached only if the bind succeeded; assigning here releases the previous text for
    // this slot. If checkBind raises, keep is destroyed and the old text stays bound and kept.
    s.boundTexts[static_cast<size_t>(index - 1)] = std::move(keep);
}

void Statement::bindNull(int index) {
    auto& s = impl();
    checkBind(s, index, sqlite3_bind_null(forBinding(s), index));
}

void Statement::clearBindings() {
    auto& s = impl();
    sqlite3_clear_bindings(forBinding(s));
    // The texts are dropped only after SQLite has set every parameter to NULL, so no static
    // binding still points at them.
    s.boundTexts.clear();
}

int Statement::exec() {
    return run(nullptr);
}

int Statement::exec(std::vector<qint64>& keys) {
    return run(&keys);
}

// Steps the statement to its end, then resets it and updates the counters, and only then raises on
// failure. For a write it returns the rows changed by the last insert, update or delete; it
// returns 0 for a read.
int Statement::run(std::vector<qint64>* keys) {
    auto& s = impl();
    Connection& c = *s.conn;
    sqlite3_stmt* stmt = forBinding(s);
    const bool writes = !sqlite3_stmt_readonly(stmt);
    if (writes)
        c.checkTransactionAlive();
    // The tables described so far keep the indexes they had when described.
    if (s.writesSchema)
        c.readIndexesOfDescribedTables();
    int rc;
    {
        // KeptKey's keys go to this run's list, and to no other's once it ends.
        struct Keeping {
            Connection& c;
            std::vector<qint64>* const outer;
            ~Keeping() { c.keptKeys = outer; }
        } keeping{c, std::exchange(c.keptKeys, keys)};
        // With keys, the first column of each row is collected, e.g. one key per inserted row from
        // a writing statement that returns rows.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            if (keys && sqlite3_column_count(stmt) > 0)
                keys->push_back(sqlite3_column_int64(stmt, 0));
    }
    // The code and message are read before the reset below, so they describe the step that failed.
    const int code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(c.db);
    const int number = code == SQLITE_OK ? 0 : errorNumberOf(c.db, code);
    const QString message = code == SQLITE_OK       ? QString()
                            : number == errDiskFull ? diskFullText()
                                                    : QString::fromUtf8(sqlite3_errmsg(c.db));
    sqlite3_reset(stmt);
    if (writes) {
        s.lastInsertId = sqlite3_last_insert_rowid(c.db);
        // A schema change drops the cached schemas and marks the connection changed; a successful
        // plain write instead bumps each written table's counter once per run.
        if (s.writesSchema) {
            c.forgetSchemas();
            c.changed();
        } else if (code != SQLITE_OK) {
            // A failed write may have taken the whole transaction back with it.
            c.changed();
        } else {
            for (quint64* changes : s.writes)
                ++*changes;
        }
    }
    if (code != SQLITE_OK)
        raise(number, message);
    return writes ? sqlite3_changes(c.db) : 0;
}

ForwardReader Statement::query() {
    auto& s = impl();
    sqlite3_stmt* stmt = forBinding(s);
    // Only a read-only statement with result columns may be queried. Marking it not done makes the
    // next bind reset it and end the reader that shares impl_.
    if (sqlite3_column_count(stmt) == 0)
        raise(errNotSupported, QStringLiteral("The statement returns no records."));
    if (!sqlite3_stmt_readonly(stmt))
        raise(errNotSupported, QStringLiteral("A statement that writes is run with exec()."));
    s.done = false;
    s.atRow = false;
    return ForwardReader(impl_);
}

qint64 Statement::lastInsertId() const {
    return impl().lastInsertId;
}

void Statement::close() {
    // Does nothing for a statement that was never prepared.
    if (impl_)
        impl_->close();
}

} // namespace dao
