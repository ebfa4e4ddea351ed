// Forward-only reading of a query's or a table's rows, straight from the statement.

#include "store/engine/detail.h"

#include <limits>

namespace dao {

namespace detail {

namespace {

// A reader whose statement is prepared and bound: its column names taken, and its connection told
// of it, which closes it with the file.
void startReading(const std::shared_ptr<ReaderImpl>& reader) {
    for (int c = 0; c < sqlite3_column_count(reader->stmt); ++c)
        reader->names << QString::fromUtf8(sqlite3_column_name(reader->stmt, c));
    reader->done = false;
    reader->conn->track(reader);
}

// A stored query read forward must be one statement that returns rows, with its parameters set.
void checkReadable(QueryDefImpl& q) {
    if (q.statements.size() != 1 || sqlite3_column_count(q.statements.front()) == 0)
        raise(errNotSupported, QStringLiteral("Query '%1' returns no records.").arg(q.name));
    q.checkParameters();
}

std::shared_ptr<ReaderImpl> prepareReader(const std::shared_ptr<Connection>& conn, const QString& sql,
                                          const std::function<void(sqlite3_stmt*)>& bind) {
    auto reader = std::make_shared<ReaderImpl>();
    reader->conn = conn;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(conn->db, utf8.constData(), static_cast<int>(utf8.size()), &reader->stmt, &tail);
    if (rc != SQLITE_OK)
        raiseSqlite(conn->db, rc);
    if (!reader->stmt || sqlite3_column_count(reader->stmt) == 0)
        raise(errNotSupported, QStringLiteral("The query returns no records."));
    if (bind)
        bind(reader->stmt);
    startReading(reader);
    return reader;
}

// The reader of a stored query that is closed once the reader is made: the query's own statement,
// prepared once, becomes the reader's (as prepareReader would prepare it again from the same text).
std::shared_ptr<ReaderImpl> takeReader(QueryDefImpl& q) {
    checkReadable(q);
    auto reader = std::make_shared<ReaderImpl>();
    reader->conn = q.conn;
    reader->stmt = q.statements.front();
    q.statements.clear();
    q.bindAll(reader->stmt);
    startReading(reader);
    return reader;
}

} // namespace

} // namespace detail

using namespace detail;

ForwardReader Database::OpenForwardOnly(const QString& name) {
    auto& c = conn();
    if (auto schema = c.table(name))
        return ForwardReader(prepareReader(conn_,
                                           QStringLiteral("SELECT ") + schema->selectList +
                                               QStringLiteral(" FROM ") + quoteIdent(schema->name) +
                                               QStringLiteral(" ORDER BY rowid"),
                                           {}));
    QueryDef qd = QueryDefs(name);
    ForwardReader reader(takeReader(qd.impl()));
    qd.Close();
    return reader;
}

ForwardReader QueryDef::OpenForwardOnly() {
    auto& q = impl();
    detail::checkReadable(q);
    // A statement of the reader's own, so that the query can be opened again while it reads.
    return ForwardReader(prepareReader(q.conn, q.sql, [&q](sqlite3_stmt* stmt) { q.bindAll(stmt); }));
}

ReaderImpl& ForwardReader::impl() const {
    if (!impl_)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    if (impl_->closed || (!impl_->done && (!impl_->conn || !impl_->conn->db || !impl_->stmt)))
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    return *impl_;
}

ReaderImpl& ForwardReader::row(int column) const {
    // At a row the reader is open (closing it, its statement or its file leaves the row): only
    // the column is checked.
    ReaderImpl* r = impl_.get();
    if (r && r->atRow && column >= 0 && column < r->names.size()) [[likely]]
        return *r;
    return checkedRow(column);
}

ReaderImpl& ForwardReader::checkedRow(int column) const {
    auto& r = impl();
    if (!r.atRow)
        raise(errNoCurrentRecord, QStringLiteral("No current record."));
    if (column < 0 || column >= r.names.size())
        raise(errItemNotFound, QStringLiteral("Item %1 not found in this collection.").arg(column));
    return r;
}

bool ForwardReader::isOpen() const {
    return impl_ && impl_->stmt && impl_->conn && impl_->conn->db;
}

bool ForwardReader::next() {
    auto& r = impl();
    if (r.done)
        return false;
    const int rc = sqlite3_step(r.stmt);
    if (rc == SQLITE_ROW) {
        if (!r.atRow) {
            // The run's first row: a statement prepared again since its columns were typed is
            // typed afresh.
            const int prepared = sqlite3_stmt_status(r.stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
            if (prepared != r.typesPrepared) {
                r.columnTypes.clear();
                r.typesPrepared = prepared;
            }
        }
        r.atRow = true;
        return true;
    }
    const int code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(r.conn->db);
    const int number = code == SQLITE_OK ? 0 : errorNumberOf(r.conn->db, code);
    const QString message =
        number == errDiskFull ? diskFullText() : QString::fromUtf8(sqlite3_errmsg(r.conn->db));
    if (r.reusable) { // a caller's statement stays, to run again
        sqlite3_reset(r.stmt);
        r.atRow = false;
        r.done = true;
    } else {
        r.finalize(); // the end gives the statement back at once
    }
    if (rc != SQLITE_DONE)
        raise(number, message);
    return false;
}

int ForwardReader::columnCount() const {
    return static_cast<int>(impl().names.size());
}

QString ForwardReader::columnName(int column) const {
    const auto& names = impl().names;
    if (column < 0 || column >= names.size())
        raise(errItemNotFound, QStringLiteral("Item %1 not found in this collection.").arg(column));
    return names[column];
}

QStringList ForwardReader::columnNames() const {
    return impl().names;
}

int ForwardReader::column(const QString& name) const {
    const auto& names = impl().names;
    for (int c = 0; c < names.size(); ++c)
        if (names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool ForwardReader::isNull(int column) const {
    return sqlite3_column_type(row(column).stmt, column) == SQLITE_NULL;
}

qint64 ForwardReader::toInt(int column) const {
    return sqlite3_column_int64(row(column).stmt, column);
}

double ForwardReader::toDouble(int column) const {
    return sqlite3_column_double(row(column).stmt, column);
}

QString ForwardReader::toString(int column) const {
    sqlite3_value* value = sqlite3_column_value(row(column).stmt, column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

QByteArrayView ForwardReader::utf8(int column) const {
    sqlite3_value* value = sqlite3_column_value(row(column).stmt, column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QByteArrayView(text, sqlite3_value_bytes(value)) : QByteArrayView();
}

QVariant ForwardReader::value(int column) const {
    ReaderImpl& r = row(column);
    sqlite3_value* value = sqlite3_column_value(r.stmt, column);
    auto& types = r.columnTypes;
    if (types.empty())
        types.resize(static_cast<size_t>(r.names.size()));
    ReaderImpl::ColumnType& known = types[static_cast<size_t>(column)];
    if (!known.known) {
        known.known = true;
        if (const char* declared = sqlite3_column_decltype(r.stmt, column)) {
            int size = 0;
            known.declared = true;
            known.type = fieldTypeFromDecl(QString::fromUtf8(declared), &size);
        }
    }
    // the same conversion as copied rows (CellStore::appendColumn)
    return readCell(value, known.declared ? known.type : dynamicType(value)).toVariant();
}

void ForwardReader::close() {
    if (!impl_)
        return;
    if (impl_->reusable) { // the rows of a caller's statement: the statement itself stays
        if (impl_->stmt)
            sqlite3_reset(impl_->stmt);
        impl_->atRow = false;
        impl_->done = true;
        return;
    }
    impl_->close();
}

} // namespace dao
