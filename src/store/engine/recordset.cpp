// Recordsets: their rows and keys, navigation, fields and bookmarks. Editing is in recordsetedit.cpp;
// indexes, Seek and FindFirst in recordsetsearch.cpp; sorting in recordsetsort.cpp.

#include "store/engine/detail.h"

#include <algorithm>
#include <numeric>

namespace dao {
namespace detail {

namespace {

// Upper bound on the rows held in a set's row cache. When it is reached, cacheRow and row empty
// the whole cache rather than evicting single entries, so memory stays bounded and later reads
// simply query again.
constexpr int kRowCacheLimit = 8192;

// Marked noreturn so that callers need no return after calling it.
[[noreturn]] void noCurrentRecord() {
    raise(errNoCurrentRecord, QStringLiteral("No current record."));
}

} // namespace

// Each call returns a new number, starting at 1. fillFromStatement stamps each copied set with
// one, and bookmark puts it in the high 32 bits, so a bookmark from one read never matches a row
// of another.
quint64 nextSetSerial() {
    static quint64 serial = 0;
    return ++serial;
}

// For copied rows only the key's range is checked, and the key itself is returned as the position.
// For a table's rows the position comes from a key-to-position hash built from keys.
int RowSet::positionOf(qint64 key) {
    if (!tableBacked)
        return key >= 0 && key < static_cast<qint64>(keys.size()) ? static_cast<int>(key) : -1;
    // The hash is rebuilt only after positionsValid has been cleared. Since insert replaces, a
    // duplicate key would map to its last position.
    if (!positionsValid) {
        positions.clear();
        positions.reserve(static_cast<qsizetype>(keys.size()));
        for (int i = 0; i < static_cast<int>(keys.size()); ++i)
            positions.insert(keys[static_cast<size_t>(i)], i);
        positionsValid = true;
    }
    // A key that is not in the set gives -1.
    return positions.value(key, -1);
}

// A recordset is usable only while it is marked open and its connection still has a database
// handle.
void RecordsetImpl::checkOpen() const {
    if (!open || !conn || !conn->db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
}

// A dynaset keeps its records until it is queried again; a table-type set follows every change
// of its table, read again when a move needs it.
bool RecordsetImpl::keysFresh() const {
    if (!set->tableBacked)
        return true;
    if (!set->tableType)
        return set->keysLoaded;
    // keysVersion is recorded by loadKeys. Any change counted by the table's counter since then
    // makes the keys stale, and the next ensureKeys reloads them.
    return set->keysLoaded && set->keysVersion == conn->tableVersion(set->changes);
}

void RecordsetImpl::ensureKeys() {
    if (!keysFresh())
        loadKeys();
}

void RecordsetImpl::loadKeys() {
    // The rowids are gathered in a local vector in the order of orderFields, so a failing step
    // raises before the set's keys are touched.
    std::vector<qint64> keys;
    StmtUse q(conn->prepareCached(QStringLiteral("SELECT rowid FROM ") + quoteIdent(set->schema->name) +
                                  orderClause(set->orderFields)));
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(q.stmt, 0));
    if (rc != SQLITE_DONE)
        raiseSqlite(conn->db, rc);
    set->keys = std::move(keys);
    // Rows deleted through this set are absent from the reread keys, so their marks are dropped
    // with the old keys.
    set->deleted.clear();
    set->keysLoaded = true;
    set->keysChanged();
    set->keysVersion = conn->tableVersion(set->changes);
}

// Walks from position in the direction of step (+1 or -1) past keys deleted through the set, and
// may stop at -1 or count(). With keys [5,6,7] and 6 deleted, liveFrom(1, 1) gives 2 and
// liveFrom(1, -1) gives 0.
int RecordsetImpl::liveFrom(int position, int step) const {
    if (set->deleted.isEmpty())
        return position;
    const int n = count();
    while (position >= 0 && position < n && set->deleted.contains(set->keys[static_cast<size_t>(position)]))
        position += step;
    return position;
}

void RecordsetImpl::ensurePosition() {
    ensureKeys();
    // Only a current record needs its position worked out again, and only after the keys have
    // changed generation since pos was last set.
    if (where != At || posGeneration == set->keysGeneration)
        return;
    const int found = set->positionOf(curKey);
    if (found >= 0) {
        pos = found;
    } else {
        // The record left the set: the one after it has taken its place.
        const int next = successorKey >= 0 ? set->positionOf(successorKey) : -1;
        // successorKey is a key when the following record is known, -2 when the record was the
        // last one, and -1 when nothing is known; in that last case the old position is clamped
        // into the new range.
        if (next >= 0)
            pos = next;
        else if (successorKey == -2)
            pos = count(); // it was the last
        else
            pos = std::clamp(pos, 0, count());
        // The record left the set without being in set->deleted, so MoveNext steps onto pos itself
        // instead of pos + 1.
        currentDeleted = true;
    }
    // The successor is used up, and recording the generation makes later calls return early until
    // the keys change again.
    successorKey = -1;
    posGeneration = set->keysGeneration;
}

bool RecordsetImpl::isEmpty() {
    // A stale table-type set answers with a one-row query instead of loading every key.
    if (set->tableType && !keysFresh()) {
        StmtUse q(conn->prepareCached(QStringLiteral("SELECT 1 FROM ") + quoteIdent(set->schema->name) +
                                      QStringLiteral(" LIMIT 1")));
        const int rc = sqlite3_step(q.stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            raiseSqlite(conn->db, rc);
        // A first step that returns SQLITE_DONE means the table has no rows.
        return rc == SQLITE_DONE;
    }
    return set->liveCount() == 0;
}

void RecordsetImpl::cacheRow(qint64 key, std::vector<QVariant> values) {
    // Cached rows belong to one table version; any counted change to the table drops them all
    // before the new row is stored.
    const quint64 version = conn->tableVersion(set->changes);
    if (set->rowsVersion != version) {
        set->rows.clear();
        set->rowsVersion = version;
    }
    if (set->rows.size() >= kRowCacheLimit)
        set->rows.clear();
    set->rows.insert(key, std::move(values));
}

// The returned reference points into the set's row hash, so it is valid only until the next
// cacheRow or row call that inserts or clears entries. Callers should copy what they need first.
const std::vector<QVariant>& RecordsetImpl::row(qint64 key) {
    Q_ASSERT(set->tableBacked); // copied rows are read straight from the cells
    const quint64 version = conn->tableVersion(set->changes);
    if (set->rowsVersion != version) {
        set->rows.clear();
        set->rowsVersion = version;
    }
    if (auto it = set->rows.constFind(key); it != set->rows.constEnd())
        return it.value();
    const auto& schema = *set->schema;
    StmtUse q(conn->prepareCached(QStringLiteral("SELECT ") + schema.selectList + QStringLiteral(" FROM ") +
                                  quoteIdent(schema.name) + QStringLiteral(" WHERE rowid = ?1")));
    sqlite3_bind_int64(q.stmt, 1, key);
    const int rc = sqlite3_step(q.stmt);
    // No row under this rowid means the record was removed from the table after the keys were
    // read.
    if (rc == SQLITE_DONE)
        raise(errRecordDeleted, QStringLiteral("Record is deleted."));
    if (rc != SQLITE_ROW)
        raiseSqlite(conn->db, rc);
    std::vector<QVariant> values;
    values.reserve(schema.fields.size());
    // Columns are read by position in the schema's field order, which assumes selectList names the
    // fields in that same order.
    for (int c = 0; c < static_cast<int>(schema.fields.size()); ++c)
        values.push_back(readColumn(q.stmt, c, schema.fields[static_cast<size_t>(c)].type));
    if (set->rows.size() >= kRowCacheLimit)
        set->rows.clear();
    return set->rows.insert(key, std::move(values)).value();
}

QVariant RecordsetImpl::fieldValue(int index) {
    // During AddNew or Edit the edit buffer is read, whether or not there is a current record.
    if (editMode != dbEditNone)
        return buffer[static_cast<size_t>(index)];
    if (where != At)
        noCurrentRecord();
    if (deletedHere())
        raise(errRecordDeleted, QStringLiteral("Record is deleted."));
    // For copied rows the key is the row number in the cells, so no query is needed.
    if (!set->tableBacked)
        return set->cells.at(static_cast<size_t>(curKey), index);
    return row(curKey)[static_cast<size_t>(index)];
}

// Builds a whole column in key order and caches it by field index. Copied sets use version 0, so
// only a change of key generation drops them, while a table-backed set also drops them on any
// table change. The reference returned points into the hash and is valid only until the cache is
// cleared.
const std::vector<QVariant>& RecordsetImpl::searchColumn(int index) {
    const quint64 version = set->tableBacked ? conn->tableVersion(set->changes) : 0;
    if (set->columnsGeneration != set->keysGeneration || set->columnsVersion != version) {
        set->columns.clear();
        set->columnsGeneration = set->keysGeneration;
        set->columnsVersion = version;
    }
    auto it = set->columns.find(index);
    if (it != set->columns.end())
        return it.value();
    std::vector<QVariant> column;
    column.reserve(set->keys.size());
    if (!set->tableBacked) {
        for (const qint64 key : set->keys)
            column.push_back(set->cells.at(static_cast<size_t>(key), index));
    } else {
        QHash<qint64, QVariant> byKey;
        byKey.reserve(static_cast<qsizetype>(set->keys.size()));
        const auto& field = fields[static_cast<size_t>(index)];
        // One pass over the table fills a rowid-to-value hash, which is then read in the set's own
        // order; a key missing from the table yields an invalid QVariant.
        StmtUse q(conn->prepareCached(QStringLiteral("SELECT rowid, ") + quoteIdent(field.name) +
                                      QStringLiteral(" FROM ") + quoteIdent(set->schema->name)));
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
            byKey.insert(sqlite3_column_int64(q.stmt, 0), readColumn(q.stmt, 1, field.type));
        if (rc != SQLITE_DONE)
            raiseSqlite(conn->db, rc);
        for (const qint64 key : set->keys)
            column.push_back(byKey.value(key));
    }
    return set->columns.insert(index, std::move(column)).value();
}

void RecordsetImpl::setFieldValue(int index, const QVariant& value) {
    // Values can only be set between AddNew or Edit and Update; an auto-increment field is never
    // writable.
    if (editMode == dbEditNone)
        raise(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const FieldInfo& f = fields.at(static_cast<size_t>(index));
    if (f.autoIncrement)
        raise(errFieldNotUpdatable, QStringLiteral("Field '%1' cannot be updated.").arg(f.name));
    // The converted value is kept in the buffer, and dirty marks which fields Update has to write.
    buffer[static_cast<size_t>(index)] = convertForField(f, value);
    dirty[static_cast<size_t>(index)] = true;
}

int RecordsetImpl::findField(const QString& fieldName) const {
    return names->find(fieldName);
}

void RecordsetImpl::releaseLock() {
    // Only an edit in progress holds a record lock. It is keyed by the table and editKey, and
    // released for this recordset as its holder.
    if (editMode == dbEditInProgress && conn && set->schema)
        conn->unlockRecord(set->schema->key, editKey, this);
}

// Moving off a record gives up an edit in progress, as the engine always has.
void RecordsetImpl::leaveRecord() {
    releaseLock();
    editMode = dbEditNone;
}

// The current record, about to be edited or deleted. Its position is not needed for that.
void RecordsetImpl::requireChangeableRecord() {
    // The read-only check comes first, so a read-only set keeps any edit state it has. After that
    // the edit is always abandoned, even when the record then proves missing or deleted.
    if (!updatable())
        raise(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    leaveRecord();
    if (where != At)
        noCurrentRecord();
    if (deletedHere())
        raise(errRecordDeleted, QStringLiteral("Record is deleted."));
}

// The first record, read through the order's index when the keys are not at hand.
void RecordsetImpl::placeFirst() {
    // With fresh keys, the first live position is taken; an empty set gives -1, so the recordset
    // goes Before.
    if (keysFresh()) {
        placeAt(set->liveCount() == 0 ? -1 : liveFrom(0, 1));
        return;
    }
    // Otherwise one row is read through the same ORDER BY, without loading every key.
    StmtUse q(conn->prepareCached(QStringLiteral("SELECT rowid FROM ") + quoteIdent(set->schema->name) +
                                  orderClause(set->orderFields) + QStringLiteral(" LIMIT 1")));
    const int rc = sqlite3_step(q.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raiseSqlite(conn->db, rc);
    currentDeleted = false;
    successorKey = -1;
    if (rc == SQLITE_DONE) {
        where = Before;
        pos = -1;
        posGeneration = 0;
        return;
    }
    where = At;
    curKey = sqlite3_column_int64(q.stmt, 0);
    pos = 0;
    posGeneration = 0; // worked out when a move needs it
}

// Out-of-range positions become Before (-1) or After (count()). Each placement records the key
// generation and clears the deleted flag and successor.
void RecordsetImpl::placeAt(int position) {
    if (position < 0) {
        where = Before;
        pos = -1;
    } else if (position >= count()) {
        where = After;
        pos = count();
    } else {
        where = At;
        pos = position;
        curKey = set->keys[static_cast<size_t>(position)];
    }
    posGeneration = set->keysGeneration;
    currentDeleted = false;
    successorKey = -1;
}

// Reads every row of a prepared statement into a copied set. The row numbers 0..n-1 become its
// keys, and each search cache is emptied. FieldInfo entries are made only when fields is empty;
// otherwise the caller's types are used.
void fillFromStatement(sqlite3_stmt* stmt, RowSet& set, std::vector<FieldInfo>& fields,
                       const RowSet* sizeHint) {
    const int columns = sqlite3_column_count(stmt);
    if (fields.empty()) {
        for (int c = 0; c < columns; ++c) {
            FieldInfo f;
            f.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            const char* declared = sqlite3_column_decltype(stmt, c);
            // Columns computed by the query take the type of their first value.
            f.type = declared ? fieldTypeFromDecl(QString::fromUtf8(declared), &f.size) : FieldType::Memo;
            // The "dynamic" default value marks a computed column whose type is still open; it is
            // read back below and removed once the read ends.
            f.defaultValue = declared ? QVariant() : QVariant(QStringLiteral("dynamic"));
            fields.push_back(f);
        }
    }
    set.cells.reset(columns);
    set.keys.clear();
    set.textLookups.clear();
    set.textScans.clear();
    set.likeByValues.clear();
    set.likeChecked.clear();
    set.numberLookups.clear();
    set.numberScans.clear();
    set.serial = nextSetSerial();
    if (sizeHint && sizeHint->cells.columns() == columns) {
        set.cells.reserveLike(sizeHint->cells);
        // Reserves from an earlier read of the same shape with about 1/16 headroom: for 1600 keys,
        // 1600 + 100 + 64 = 1764.
        set.keys.reserve(sizeHint->keys.size() + sizeHint->keys.size() / 16 + 64);
    }
    // The types read from here on, and the computed columns still waiting for a value.
    std::vector<FieldType> types(static_cast<size_t>(columns));
    std::vector<int> untyped;
    for (int c = 0; c < columns; ++c) {
        types[static_cast<size_t>(c)] = fields[static_cast<size_t>(c)].type;
        // Any column whose defaultValue is set, as the marker above sets it, waits for its first
        // non-null value to fix its type.
        if (fields[static_cast<size_t>(c)].defaultValue.isValid())
            untyped.push_back(c);
    }
    int rc;
    qint64 rowNumber = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!untyped.empty()) {
            // Earlier rows of a waiting column were all null, so appending them under the
            // placeholder type loses nothing. A column that sees only nulls keeps Memo.
            std::erase_if(untyped, [&](int c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                    return false;
                auto& f = fields[static_cast<size_t>(c)];
                f.type = dynamicType(stmt, c);
                f.defaultValue = QVariant();
                types[static_cast<size_t>(c)] = f.type;
                return true;
            });
        }
        for (int c = 0; c < columns; ++c)
            set.cells.appendColumn(stmt, c, types[static_cast<size_t>(c)]);
        set.keys.push_back(rowNumber++);
    }
    if (rc != SQLITE_DONE)
        raiseSqlite(sqlite3_db_handle(stmt), rc);
    // The marker is cleared from every field, typed or not.
    for (auto& f : fields)
        f.defaultValue = QVariant();
    set.keysLoaded = true;
}

std::shared_ptr<RecordsetImpl> makeRecordset(const std::shared_ptr<Connection>& conn, const QString& name,
                                             int type, std::shared_ptr<RowSet> set,
                                             std::vector<FieldInfo> fields,
                                             std::shared_ptr<const FieldNames> names) {
    auto rs = std::make_shared<RecordsetImpl>();
    rs->conn = conn;
    rs->name = name;
    rs->type = type;
    rs->set = std::move(set);
    rs->fields = std::move(fields);
    // A given names table is shared; otherwise one is built from the fields.
    rs->names = names ? std::move(names) : FieldNames::of(rs->fields);
    // A dynaset loads its keys now, which fixes its membership until Requery. A table-type set
    // loads them only when a move needs them.
    if (rs->set->tableBacked && !rs->set->tableType && !rs->set->keysLoaded)
        rs->loadKeys();
    rs->placeFirst();
    conn->track(rs);
    return rs;
}

std::shared_ptr<RowSet> tableRowSet(Connection& conn, const std::shared_ptr<const TableSchema>& schema,
                                    bool tableType) {
    auto set = std::make_shared<RowSet>();
    set->tableBacked = true;
    set->tableType = tableType;
    set->schema = schema;
    // The counter is shared per table through the connection, so every set on that table sees the
    // same versions.
    set->changes = conn.tableCounter(schema->key);
    return set;
}

// Runs a copied set's statement again (with its parameters) and applies its sorts in turn.
std::shared_ptr<RowSet> rereadCopy(Connection& conn, const RowSet& old, std::vector<FieldInfo>& fields) {
    // Parameters are bound by name with a leading ':'. A parameter the statement does not use
    // (index 0) is skipped. The old set serves as a size hint, and its sorts are applied again in
    // the order they were recorded.
    auto set = std::make_shared<RowSet>();
    set->sql = old.sql;
    set->parameters = old.parameters;
    set->sorts = old.sorts;
    StmtUse q(conn.prepareCached(set->sql));
    for (const auto& [name, value] : set->parameters) {
        const int index =
            sqlite3_bind_parameter_index(q.stmt, (QLatin1Char(':') + name).toUtf8().constData());
        if (index > 0)
            bindValue(q.stmt, index, value);
    }
    // The mark is taken just before the rows are read; RequeryIfChanged compares the connection's
    // changes against it.
    set->readAt = conn.readMark();
    fillFromStatement(q.stmt, *set, fields, &old);
    for (const auto& keys : set->sorts)
        sortCells(*set, keys);
    return set;
}

std::shared_ptr<RecordsetImpl> openQuery(const std::shared_ptr<QueryDefImpl>& qd, int type);

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Database::OpenRecordset

Recordset Database::OpenRecordset(const QString& name, int type) {
    // Only table, dynaset and snapshot are accepted.
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot)
        raise(errNotSupported, QStringLiteral("Invalid recordset type %1.").arg(type));
    auto& c = conn();
    // Tables are looked up before stored queries, so a table hides a query of the same name.
    if (auto schema = c.table(name)) {
        // A snapshot of a table is a copied set read once in rowid order. The fields copy lets the
        // fill adjust types without touching the schema.
        if (type == dbOpenSnapshot) {
            auto set = std::make_shared<RowSet>();
            set->sql = QStringLiteral("SELECT ") + schema->selectList + QStringLiteral(" FROM ") +
                       quoteIdent(schema->name) + QStringLiteral(" ORDER BY rowid");
            StmtUse q(c.prepareCached(set->sql));
            std::vector<FieldInfo> fields = schema->fields;
            set->readAt = c.readMark();
            fillFromStatement(q.stmt, *set, fields);
            return Recordset(makeRecordset(conn_, schema->name, type, set, schema->fields, schema->names));
        }
        // Tables and dynasets share a table-backed set; only dbOpenTable makes it follow every
        // change of the table.
        return Recordset(makeRecordset(conn_, schema->name, type,
                                       tableRowSet(*conn_, schema, type == dbOpenTable), schema->fields,
                                       schema->names));
    }
    QString stored, sql;
    if (c.findQuery(name, &stored, &sql)) {
        if (type == dbOpenTable)
            raise(errNotSupported, QStringLiteral("A query cannot be opened as a table: '%1'.").arg(name));
        QueryDef qd = QueryDefs(name);
        // The recordset is returned after the temporary QueryDef has been closed.
        Recordset rs = qd.OpenRecordset(type);
        qd.Close();
        return rs;
    }
    raise(errInputTableNotFound,
          QStringLiteral("The database engine cannot find the input table or query '%1'. "
                         "Make sure it exists and that its name is spelled correctly.")
              .arg(name));
}

// ---------------------------------------------------------------------------------------------
// Recordset

RecordsetImpl& Recordset::impl() const {
    if (!impl_)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
    impl_->checkOpen();
    return *impl_;
}

// Unlike impl, this only reports and never raises.
bool Recordset::isOpen() const {
    return impl_ && impl_->open && impl_->conn && impl_->conn->db;
}
int Recordset::Type() const {
    return impl().type;
}
QString Recordset::Name() const {
    return impl().name;
}

// Closing abandons any edit. After that, every call through impl raises errObjectClosed; closing
// an empty handle does nothing.
void Recordset::Close() {
    if (!impl_)
        return;
    impl_->leaveRecord();
    impl_->open = false;
}

void Recordset::MoveFirst() {
    auto& r = impl();
    // Any edit is abandoned before the emptiness check, so it is lost even when the move then
    // raises.
    r.leaveRecord();
    if (r.isEmpty())
        noCurrentRecord();
    r.placeFirst();
}

void Recordset::MoveLast() {
    auto& r = impl();
    r.leaveRecord();
    // The last record needs the whole order, so the keys are loaded here.
    r.ensureKeys();
    if (r.set->liveCount() == 0)
        noCurrentRecord();
    r.placeAt(r.liveFrom(r.count() - 1, -1));
}

void Recordset::MoveNext() {
    auto& r = impl();
    r.leaveRecord();
    r.ensurePosition();
    if (r.where == RecordsetImpl::At && r.deletedHere()) {
        // A record deleted through this set keeps its place; one that left the set has given it
        // to the record after it.
        r.placeAt(r.liveFrom(r.set->deleted.contains(r.curKey) ? r.pos + 1 : r.pos, 1));
        return;
    }
    // Moving on from After, or in an empty set, raises. Moving on from the last record reaches
    // After through placeAt(count()).
    if (r.where == RecordsetImpl::After || r.set->liveCount() == 0)
        noCurrentRecord();
    // From Before the first live record is taken. With keys [10,11,12] and pos 0, liveFrom(1, 1)
    // gives 1, which is key 11.
    r.placeAt(r.liveFrom(r.where == RecordsetImpl::Before ? 0 : r.pos + 1, 1));
}

void Recordset::MovePrevious() {
    auto& r = impl();
    r.leaveRecord();
    r.ensurePosition();
    if (r.where == RecordsetImpl::At && r.deletedHere()) {
        // At position 0 this gives liveFrom(-1, -1) = -1, so the recordset goes Before.
        r.placeAt(r.liveFrom(r.pos - 1, -1)); // the record before the deleted one, or the start
        return;
    }
    if (r.where == RecordsetImpl::Before || r.set->liveCount() == 0)
        noCurrentRecord();
    r.placeAt(r.liveFrom(r.where == RecordsetImpl::After ? r.count() - 1 : r.pos - 1, -1));
}

// Before a non-empty set this is false; at a deleted record, or at Before, it is true only when
// the set is empty.
bool Recordset::eof() const {
    auto& r = impl();
    if (r.where == RecordsetImpl::After)
        return true;
    if (r.where == RecordsetImpl::At && !r.deletedHere())
        return false;
    return r.isEmpty();
}

bool Recordset::bof() const {
    auto& r = impl();
    if (r.where == RecordsetImpl::Before)
        return true;
    if (r.where == RecordsetImpl::At && !r.deletedHere())
        return false;
    return r.isEmpty();
}

int Recordset::AbsolutePosition() const {
    auto& r = impl();
    r.ensurePosition();
    if (r.where != RecordsetImpl::At || r.deletedHere())
        return -1;
    // Counts only live records before the current one. With keys [a,b,c,d] and b deleted, d at pos
    // 3 reports 2.
    int position = r.pos;
    for (const qint64 key : std::as_const(r.set->deleted)) {
        const int at = r.set->positionOf(key);
        if (at >= 0 && at < r.pos)
            --position;
    }
    return position;
}

void Recordset::setAbsolutePosition(int position) {
    auto& r = impl();
    r.leaveRecord();
    r.ensureKeys();
    // The position counts live records only.
    if (position < 0 || position >= r.set->liveCount())
        raise(errNoCurrentRecord, QStringLiteral("No record at position %1.").arg(position));
    if (r.set->deleted.isEmpty()) {
        r.placeAt(position);
        return;
    }
    // Walks live records one at a time. With b deleted from [a,b,c,d], position 1 goes 0 → 2,
    // which is c.
    int raw = r.liveFrom(0, 1);
    for (int i = 0; i < position; ++i)
        raw = r.liveFrom(raw + 1, 1);
    r.placeAt(raw);
}

int Recordset::RecordCount() const {
    auto& r = impl();
    // A stale table-type set is counted with count(*) instead of loading every key.
    if (r.set->tableType && !r.keysFresh()) {
        StmtUse q(
            r.conn->prepareCached(QStringLiteral("SELECT count(*) FROM ") + quoteIdent(r.set->schema->name)));
        const int rc = sqlite3_step(q.stmt);
        if (rc != SQLITE_ROW)
            raiseSqlite(r.conn->db, rc);
        return sqlite3_column_int(q.stmt, 0);
    }
    return r.set->liveCount();
}

int Recordset::fieldCount() const {
    return static_cast<int>(impl().fields.size());
}

Field Recordset::Fields(const QString& name) const {
    const int index = impl().findField(name);
    if (index < 0)
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
    // A Field holds the shared implementation and an index, so it reads whatever record is current
    // when it is used.
    return Field(impl_, index);
}

Field Recordset::Fields(int index) const {
    if (index < 0 || index >= fieldCount())
        raise(errItemNotFound, QStringLiteral("Item %1 not found in this collection.").arg(index));
    return Field(impl_, index);
}

QVariant Recordset::value(const QString& name) const {
    auto& r = impl();
    const int index = r.findField(name);
    if (index < 0)
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
    return r.fieldValue(index);
}

QVariant Recordset::valueAt(int position, int field) const {
    auto& r = impl();
    r.ensureKeys();
    // The position is counted over all keys, including deleted ones, and a bad position or field
    // raises errNoCurrentRecord. A table row that is gone raises errRecordDeleted from row.
    if (position < 0 || position >= r.count() || field < 0 || field >= static_cast<int>(r.fields.size()))
        raise(errNoCurrentRecord, QStringLiteral("No current record."));
    const qint64 key = r.set->keys[static_cast<size_t>(position)];
    if (!r.set->tableBacked)
        return r.set->cells.at(static_cast<size_t>(key), field);
    return r.row(key)[static_cast<size_t>(field)];
}

QByteArray Recordset::textAt(int position, int field) const {
    auto& r = impl();
    r.ensureKeys();
    // A copied cell may hand back its stored text directly; anything else goes through valueAt and
    // its string form.
    if (!r.set->tableBacked && position >= 0 && position < r.count() && field >= 0 &&
        field < r.set->cells.columns()) {
        if (const auto text =
                r.set->cells.textAt(static_cast<size_t>(r.set->keys[static_cast<size_t>(position)]), field))
            return *text;
    }
    return valueAt(position, field).toString().toUtf8();
}

void Recordset::setValue(const QString& name, const QVariant& value) {
    auto& r = impl();
    const int index = r.findField(name);
    if (index < 0)
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
    r.setFieldValue(index, value);
}

FieldInfo Recordset::fieldInfo(int index) const {
    // std::vector::at throws std::out_of_range on a bad index rather than a DbError.
    return impl().fields.at(static_cast<size_t>(index));
}

// Bookmarks of a table's records are their keys; those of copied rows carry the set they belong
// to, so that a bookmark of one result never lands on a row of another.
Bookmark Recordset::bookmark() const {
    auto& r = impl();
    if (r.where != RecordsetImpl::At || r.deletedHere())
        noCurrentRecord();
    // A table bookmark is the rowid itself.
    if (r.set->tableBacked)
        return r.curKey;
    // With serial 3 and row 5, the bookmark is 3 × 2^32 + 5.
    return static_cast<Bookmark>((r.set->serial << 32) | static_cast<quint64>(r.curKey));
}

void Recordset::setBookmark(Bookmark mark) {
    auto& r = impl();
    r.leaveRecord();
    qint64 key = mark;
    // Keys deleted through the set, and any key whose row cannot be read, turn into
    // errNotValidBookmark. A successful read also leaves the row cached.
    if (r.set->tableBacked) {
        if (r.set->deleted.contains(mark))
            raise(errNotValidBookmark, QStringLiteral("Not a valid bookmark."));
        try {
            r.row(mark);
        } catch (const DbError&) {
            raise(errNotValidBookmark, QStringLiteral("Not a valid bookmark."));
        }
    } else {
        // The low 32 bits are the row and the high bits the set's serial, which must be this
        // set's.
        key = static_cast<qint64>(static_cast<quint64>(mark) & 0xffffffffULL);
        if ((static_cast<quint64>(mark) >> 32) != r.set->serial || r.set->positionOf(key) < 0)
            raise(errNotValidBookmark, QStringLiteral("Not a valid bookmark."));
    }
    r.where = RecordsetImpl::At;
    r.curKey = key;
    // The position is left for ensurePosition to find when a move needs it.
    r.posGeneration = 0;
    r.currentDeleted = false;
    r.successorKey = -1;
}

Bookmark Recordset::LastModified() const {
    auto& r = impl();
    // A negative value means no record has been added or changed through this set.
    if (r.lastModified < 0)
        noCurrentRecord();
    return r.lastModified;
}

Recordset Recordset::Clone() const {
    auto& r = impl();
    // The clone shares the same set, so bookmarks work in both until either one calls Requery.
    // makeRecordset places it first, and it is then moved Before.
    auto clone = makeRecordset(r.conn, r.name, r.type, r.set, r.fields, r.names);
    clone->indexName = r.indexName;
    clone->sort = r.sort;
    clone->placeAt(-1); // a clone starts with no current record
    return Recordset(clone);
}

// The records are read again into a set of this recordset's own: clones keep theirs, so that
// none of their bookmarks comes to point at another row.
void Recordset::Requery() {
    auto& r = impl();
    r.leaveRecord();
    // The new table set keeps the order. A dynaset reloads its keys at once, while a table-type
    // set loads them when a move needs them.
    if (r.set->tableBacked) {
        auto set = tableRowSet(*r.conn, r.set->schema, r.set->tableType);
        set->orderFields = r.set->orderFields;
        r.set = set;
        if (!r.set->tableType)
            r.loadKeys();
    } else if (!r.set->sql.isEmpty()) {
        // A copied set with no statement keeps its rows and is only moved back to the first
        // record.
        r.set = rereadCopy(*r.conn, *r.set, r.fields);
    }
    r.placeFirst();
}

void Recordset::RequeryIfChanged() {
    auto& r = impl();
    const RowSet& set = *r.set;
    // Only a copied set with a statement, no change since its read, and no now( call in its SQL
    // (case-insensitive) skips the reread and just moves to its first record.
    if (set.tableBacked || set.sql.isEmpty() || !r.conn->unchangedSince(set.readAt) ||
        set.sql.contains(QLatin1String("now("), Qt::CaseInsensitive)) {
        Requery();
        return;
    }
    r.leaveRecord();
    r.placeFirst();
}

// ---------------------------------------------------------------------------------------------
// Field

QString Field::Name() const {
    // The metadata accessors skip checkOpen, so name, type and size stay readable after Close;
    // Value and setValue check it.
    return rs_->fields.at(static_cast<size_t>(index_)).name;
}
FieldType Field::Type() const {
    return rs_->fields.at(static_cast<size_t>(index_)).type;
}
int Field::Size() const {
    return rs_->fields.at(static_cast<size_t>(index_)).size;
}

QVariant Field::Value() const {
    rs_->checkOpen();
    return rs_->fieldValue(index_);
}

void Field::setValue(const QVariant& value) {
    rs_->checkOpen();
    rs_->setFieldValue(index_, value);
}

} // namespace dao
