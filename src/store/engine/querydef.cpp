// Stored queries: kept inside the file with their SQL; parameters are named (":PNumDays") and
// always bound, never written into the text.

#include "store/engine/detail.h"

namespace dao {
namespace detail {

QueryDefImpl::~QueryDefImpl() {
    // Statements are finalized here as well, so a query that is never closed does not keep them
    // prepared.
    finalize();
}

void QueryDefImpl::finalize() {
    // Each statement is finalized and the list is emptied. open is cleared so that checkOpen
    // refuses later use, and a second call finds nothing left to finalize.
    for (sqlite3_stmt* stmt : statements)
        sqlite3_finalize(stmt);
    statements.clear();
    open = false;
}

void QueryDefImpl::checkOpen() const {
    // A query is usable only while it is open and its connection still has a database handle.
    if (!open || !conn || !conn->db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
}

void QueryDefImpl::bindAll(sqlite3_stmt* stmt) const {
    const int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        // The name drops its one-character prefix and is lowercased, the same way setParameter
        // keys values. A parameter with no stored value passes a default QVariant to bindValue.
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        bindValue(stmt, i, values.value(name.toLower()));
    }
}

void QueryDefImpl::checkParameters() const {
    // Counts the collected names that have no value set. An explicit null set through setParameter
    // counts as set.
    int missing = 0;
    for (const QString& p : std::as_const(parameterNames))
        if (!values.contains(p.toLower()))
            ++missing;
    if (missing > 0)
        raise(errTooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(missing));
}

} // namespace detail

using namespace detail;

QueryDef Database::QueryDefs(const QString& name) {
    auto& c = conn();
    QString stored, sql;
    if (!c.findQuery(name, &stored, &sql))
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
    auto qd = std::make_shared<QueryDefImpl>();
    qd->conn = conn_;
    qd->name = stored;
    qd->sql = sql;
    // A stored action may be several statements that run in order.
    const QByteArray utf8 = sql.toUtf8();
    // sqlite3_prepare_v2 moves tail past the statement it compiled, so the loop goes through the
    // text one statement at a time. The byte count keeps each step within utf8.
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(c.db, tail, static_cast<int>(end - tail), &stmt, &tail);
        if (rc != SQLITE_OK) {
            // Statements already prepared are finalized before the error is raised.
            qd->finalize();
            raiseSqlite(c.db, rc, QStringLiteral("Query '%1'").arg(stored));
        }
        if (!stmt)
            continue; // white space or a comment
        qd->statements.push_back(stmt);
        // Only names with a ':' prefix are collected. Each is kept once, compared
        // case-insensitively, in order of first appearance and with the spelling first seen.
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
            const char* raw = sqlite3_bind_parameter_name(stmt, i);
            if (!raw || raw[0] != ':')
                continue;
            const QString param = QString::fromUtf8(raw + 1);
            if (!qd->parameterNames.contains(param, Qt::CaseInsensitive))
                qd->parameterNames << param;
        }
    }
    // Text made only of white space or comments prepares no statement at all.
    if (qd->statements.empty())
        raise(errEngine, QStringLiteral("Query '%1' has no statement.").arg(stored));
    c.track(qd);
    return QueryDef(qd);
}

QueryDefImpl& QueryDef::impl() const {
    if (!impl_)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    // errObjectClosed is raised both for an empty handle and for a query that was closed or whose
    // connection is gone.
    impl_->checkOpen();
    return *impl_;
}

bool QueryDef::isOpen() const {
    // Unlike impl(), this answers without raising.
    return impl_ && impl_->open && impl_->conn && impl_->conn->db;
}
QString QueryDef::Name() const {
    return impl().name;
}
QString QueryDef::SQL() const {
    return impl().sql;
}
QStringList QueryDef::parameterNames() const {
    return impl().parameterNames;
}

QVariant QueryDef::Parameter(const QString& name) const {
    auto& q = impl();
    // Only names that appear in the SQL are accepted. An accepted name with no value set answers a
    // default QVariant.
    if (!q.parameterNames.contains(name, Qt::CaseInsensitive))
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
    return q.values.value(name.toLower());
}

void QueryDef::setParameter(const QString& name, const QVariant& value) {
    auto& q = impl();
    if (!q.parameterNames.contains(name, Qt::CaseInsensitive))
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
    // An invalid QVariant is stored as a null QVariant, so checkParameters counts the parameter as
    // given.
    q.values.insert(name.toLower(), value.isValid() ? value : QVariant::fromValue(nullptr));
}

Recordset QueryDef::OpenRecordset(int type) {
    auto& q = impl();
    if (type == dbOpenTable)
        raise(errNotSupported, QStringLiteral("A query cannot be opened as a table: '%1'.").arg(q.name));
    // Only a single statement that yields columns can back a recordset.
    if (q.statements.size() != 1 || sqlite3_column_count(q.statements.front()) == 0)
        raise(errNotSupported, QStringLiteral("Query '%1' returns no records.").arg(q.name));
    q.checkParameters();

    sqlite3_stmt* stmt = q.statements.front();
    auto set = std::make_shared<RowSet>();
    set->sql = q.sql;
    // The recordset keeps each parameter's name and value in parameterNames order.
    for (const QString& p : std::as_const(q.parameterNames))
        set->parameters.emplace_back(p, q.values.value(p.toLower()));
    std::vector<FieldInfo> fields;
    try {
        q.bindAll(stmt);
        set->readAt = q.conn->readMark();
        fillFromStatement(stmt, *set, fields);
    } catch (...) {
        // The statement is reset on failure as well as on success, so later calls can bind and
        // step it again.
        sqlite3_reset(stmt);
        throw;
    }
    sqlite3_reset(stmt);
    // Query results are read-only, whichever type was asked for.
    return Recordset(makeRecordset(q.conn, q.name, type, set, std::move(fields)));
}

void QueryDef::Execute() {
    auto& q = impl();
    // This check runs before any statement does, so an action that contains a select changes
    // nothing.
    for (sqlite3_stmt* stmt : q.statements)
        if (sqlite3_column_count(stmt) > 0)
            raise(errCannotExecuteSelect,
                  QStringLiteral("Cannot execute a select query ('%1').").arg(q.name));
    q.checkParameters();

    q.conn->checkTransactionAlive();
    // All statements of the query take effect together or not at all.
    sqlite3* db = q.conn->db;
    // (a transaction of its own when none is open: an outer savepoint would copy every changed page
    // to a sub-journal too)
    const bool own = sqlite3_get_autocommit(db) != 0;
    // Inside a transaction a savepoint wraps the statements. ROLLBACK TO leaves the savepoint in
    // place, so RELEASE must follow it.
    const char* undo = own ? "ROLLBACK" : "ROLLBACK TO query_execute; RELEASE query_execute";
    int rc = sqlite3_exec(db, own ? "BEGIN" : "SAVEPOINT query_execute", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raiseSqlite(db, rc);
    int affected = 0;
    for (sqlite3_stmt* stmt : q.statements) {
        try {
            q.bindAll(stmt);
        } catch (...) {
            sqlite3_reset(stmt);
            sqlite3_exec(db, undo, nullptr, nullptr, nullptr);
            throw;
        }
        rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            const int failed = rc;
            // The undo runs only when a transaction is still open, since a failed step can end the
            // transaction on its own.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, undo, nullptr, nullptr, nullptr);
            // The connection is told of the change even when the step failed, before the error is
            // raised.
            q.conn->changed();
            raiseSqlite(db, failed, QStringLiteral("Query '%1'").arg(q.name));
        }
        // sqlite3_changes counts the rows of the last statement only, so the sum gives the rows
        // that all statements changed.
        affected += sqlite3_changes(db);
    }
    rc = sqlite3_exec(db, own ? "COMMIT" : "RELEASE query_execute", nullptr, nullptr, nullptr);
    q.conn->changed();
    if (rc != SQLITE_OK) {
        // The error code is taken before the rollback, which would replace it.
        const int code = sqlite3_extended_errcode(db);
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, own ? "ROLLBACK" : "ROLLBACK TO query_execute; RELEASE query_execute", nullptr,
                         nullptr, nullptr);
        raiseSqlite(db, code);
    }
    // The count is set only after a successful commit, so a failed Execute leaves the previous
    // count in place.
    q.recordsAffected = affected;
}

int QueryDef::RecordsAffected() const {
    return impl().recordsAffected;
}

void QueryDef::Close() {
    // After Close, every call made through impl() raises errObjectClosed. An empty handle is left
    // as it is.
    if (impl_)
        impl_->finalize();
}

} // namespace dao
