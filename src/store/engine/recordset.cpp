// Recordsets: navigation, fields, editing, bookmarks, Seek and FindFirst.

#include "store/engine/detail.h"

#include <algorithm>
#include <numeric>

namespace dao {
namespace detail {

namespace {

constexpr int kRowCacheLimit = 8192;

[[noreturn]] void noCurrentRecord() { raise(errNoCurrentRecord, QStringLiteral("No current record.")); }

int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    if (aText || bText)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// "Field", "[Field] DESC, Other ASC" -> field positions and directions.
std::vector<std::pair<int, bool>> parseSort(const QString& sort, const std::function<int(const QString&)>& fieldOf) {
    std::vector<std::pair<int, bool>> keys;
    for (QString part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool descending = false;
        if (part.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            part.chop(5);
        } else if (part.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            part.chop(4);
        }
        part = part.trimmed();
        if (part.startsWith(QLatin1Char('[')) && part.endsWith(QLatin1Char(']')))
            part = part.mid(1, part.size() - 2);
        const int field = fieldOf(part);
        if (field < 0)
            raise(errUnknownField, QStringLiteral("'%1' is not a valid field name in the sort order.").arg(part));
        keys.emplace_back(field, descending);
    }
    return keys;
}

} // namespace

int RowSet::positionOf(qint64 key) {
    if (!tableBacked)
        return key >= 0 && key < static_cast<qint64>(keys.size()) ? static_cast<int>(key) : -1;
    if (!positionsValid) {
        positions.clear();
        positions.reserve(static_cast<qsizetype>(keys.size()));
        for (int i = 0; i < static_cast<int>(keys.size()); ++i)
            positions.insert(keys[static_cast<size_t>(i)], i);
        positionsValid = true;
    }
    return positions.value(key, -1);
}

void RecordsetImpl::checkOpen() const {
    if (!open || !conn || !conn->db)
        raise(errObjectClosed, QStringLiteral("Object invalid or no longer set."));
}

void RecordsetImpl::loadKeys() {
    std::vector<qint64> keys;
    QString sql = QStringLiteral("SELECT rowid FROM ") + quoteIdent(set->schema->name);
    if (!set->orderFields.isEmpty()) {
        QStringList terms;
        for (const QString& f : std::as_const(set->orderFields)) {
            const bool descending = f.endsWith(QLatin1String(" DESC"));
            terms << quoteIdent(descending ? f.chopped(5) : f) + (descending ? QStringLiteral(" DESC") : QString());
        }
        sql += QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(',')) + QStringLiteral(",rowid");
    } else {
        sql += QStringLiteral(" ORDER BY rowid");
    }
    StmtUse q(conn->prepareCached(sql));
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(q.stmt, 0));
    if (rc != SQLITE_DONE)
        raiseSqlite(conn->db, rc);
    set->keys = std::move(keys);
    set->keysChanged();
    set->keysVersion = conn->writeVersion;
}

// A table-type recordset follows every change of its table; a dynaset keeps its records until
// it is queried again.
void RecordsetImpl::refreshKeys() {
    if (!set->tableType || set->keysVersion == conn->writeVersion)
        return;
    loadKeys();
    posStale = true;
}

void RecordsetImpl::ensurePosition() {
    refreshKeys();
    if (where != At || !posStale)
        return;
    const int found = set->positionOf(curKey);
    if (found >= 0) {
        pos = found;
    } else {
        // the record left the set: the next one has taken its place
        pos = std::clamp(pos, 0, count());
        currentDeleted = true;
    }
    posStale = false;
}

const std::vector<QVariant>& RecordsetImpl::row(qint64 key) {
    Q_ASSERT(set->tableBacked); // copied rows are read straight from the cells
    if (set->rowsVersion != conn->writeVersion) {
        set->rows.clear();
        set->columns.clear();
        set->rowsVersion = conn->writeVersion;
    }
    if (auto it = set->rows.constFind(key); it != set->rows.constEnd())
        return it.value();
    const auto& schema = *set->schema;
    StmtUse q(conn->prepareCached(QStringLiteral("SELECT ") + schema.selectList + QStringLiteral(" FROM ") +
                                  quoteIdent(schema.name) + QStringLiteral(" WHERE rowid = ?1")));
    sqlite3_bind_int64(q.stmt, 1, key);
    const int rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_DONE)
        raise(errRecordDeleted, QStringLiteral("Record is deleted."));
    if (rc != SQLITE_ROW)
        raiseSqlite(conn->db, rc);
    std::vector<QVariant> values;
    values.reserve(schema.fields.size());
    for (int c = 0; c < static_cast<int>(schema.fields.size()); ++c)
        values.push_back(readColumn(q.stmt, c, schema.fields[static_cast<size_t>(c)].type));
    if (set->rows.size() >= kRowCacheLimit)
        set->rows.clear();
    return set->rows.insert(key, std::move(values)).value();
}

QVariant RecordsetImpl::fieldValue(int index) {
    if (editMode != dbEditNone)
        return buffer[static_cast<size_t>(index)];
    if (where != At)
        noCurrentRecord();
    if (currentDeleted)
        raise(errRecordDeleted, QStringLiteral("Record is deleted."));
    if (!set->tableBacked)
        return set->cells[static_cast<size_t>(curKey * set->columnCount + index)];
    return row(curKey)[static_cast<size_t>(index)];
}

const std::vector<QVariant>& RecordsetImpl::searchColumn(int index) {
    if (set->rowsVersion != conn->writeVersion) {
        set->rows.clear();
        set->columns.clear();
        set->rowsVersion = conn->writeVersion;
    }
    if (set->columnsGeneration != set->keysGeneration) {
        set->columns.clear();
        set->columnsGeneration = set->keysGeneration;
    }
    auto it = set->columns.find(index);
    if (it != set->columns.end())
        return it.value();
    std::vector<QVariant> column;
    column.reserve(set->keys.size());
    if (!set->tableBacked) {
        for (const qint64 key : set->keys)
            column.push_back(set->cells[static_cast<size_t>(key * set->columnCount + index)]);
    } else {
        QHash<qint64, QVariant> byKey;
        byKey.reserve(static_cast<qsizetype>(set->keys.size()));
        const auto& field = fields[static_cast<size_t>(index)];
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
    if (editMode == dbEditNone)
        raise(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const FieldInfo& f = fields.at(static_cast<size_t>(index));
    if (f.autoIncrement)
        raise(errFieldNotUpdatable, QStringLiteral("Field '%1' cannot be updated.").arg(f.name));
    buffer[static_cast<size_t>(index)] = convertForField(f, value);
    dirty[static_cast<size_t>(index)] = true;
}

int RecordsetImpl::findField(const QString& fieldName) const {
    const int exact = fieldExact.value(fieldName, -1);
    return exact >= 0 ? exact : fieldIndex.value(fieldName.toLower(), -1);
}

void RecordsetImpl::releaseLock() {
    if (editMode == dbEditInProgress && conn && set->schema)
        conn->unlockRecord(set->schema->name, editKey, this);
}

// Moving off a record gives up an edit in progress, as the engine always has.
void RecordsetImpl::leaveRecord() {
    releaseLock();
    editMode = dbEditNone;
}

// The current record, about to be edited or deleted.
void RecordsetImpl::requireChangeableRecord() {
    if (!updatable())
        raise(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    leaveRecord();
    ensurePosition();
    if (where != At)
        noCurrentRecord();
    if (currentDeleted)
        raise(errRecordDeleted, QStringLiteral("Record is deleted."));
}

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
    posStale = false;
    currentDeleted = false;
}

void fillFromStatement(sqlite3_stmt* stmt, RowSet& set, std::vector<FieldInfo>& fields) {
    const int columns = sqlite3_column_count(stmt);
    if (fields.empty()) {
        for (int c = 0; c < columns; ++c) {
            FieldInfo f;
            f.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            const char* declared = sqlite3_column_decltype(stmt, c);
            // Columns computed by the query take the type of their first value.
            f.type = declared ? fieldTypeFromDecl(QString::fromUtf8(declared), &f.size) : FieldType::Memo;
            f.defaultValue = declared ? QVariant() : QVariant(QStringLiteral("dynamic"));
            fields.push_back(f);
        }
    }
    set.columnCount = columns;
    set.cells.clear();
    set.keys.clear();
    int rc;
    qint64 rowNumber = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            auto& f = fields[static_cast<size_t>(c)];
            if (f.defaultValue.isValid() && sqlite3_column_type(stmt, c) != SQLITE_NULL) {
                f.type = dynamicType(stmt, c);
                f.defaultValue = QVariant();
            }
            set.cells.push_back(readColumn(stmt, c, f.type));
        }
        set.keys.push_back(rowNumber++);
    }
    if (rc != SQLITE_DONE)
        raiseSqlite(sqlite3_db_handle(stmt), rc);
    for (auto& f : fields)
        f.defaultValue = QVariant();
}

std::shared_ptr<RecordsetImpl> makeRecordset(const std::shared_ptr<Connection>& conn, const QString& name, int type,
                                             std::shared_ptr<RowSet> set, std::vector<FieldInfo> fields) {
    auto rs = std::make_shared<RecordsetImpl>();
    rs->conn = conn;
    rs->name = name;
    rs->type = type;
    rs->set = std::move(set);
    rs->fields = std::move(fields);
    for (int i = 0; i < static_cast<int>(rs->fields.size()); ++i) {
        rs->fieldIndex.insert(rs->fields[static_cast<size_t>(i)].name.toLower(), i);
        rs->fieldExact.insert(rs->fields[static_cast<size_t>(i)].name, i);
    }
    if (rs->set->tableBacked && rs->set->keys.empty() && rs->set->keysVersion == 0)
        rs->loadKeys();
    rs->placeAt(rs->set->keys.empty() ? -1 : 0);
    conn->track(rs);
    return rs;
}

std::shared_ptr<RowSet> tableRowSet(const std::shared_ptr<const TableSchema>& schema, bool tableType) {
    auto set = std::make_shared<RowSet>();
    set->tableBacked = true;
    set->tableType = tableType;
    set->schema = schema;
    return set;
}

std::shared_ptr<RecordsetImpl> openQuery(const std::shared_ptr<QueryDefImpl>& qd, int type);

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Database::OpenRecordset

Recordset Database::OpenRecordset(const QString& name, int type) {
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot)
        raise(errNotSupported, QStringLiteral("Invalid recordset type %1.").arg(type));
    auto& c = conn();
    if (auto schema = c.table(name)) {
        if (type == dbOpenSnapshot) {
            auto set = std::make_shared<RowSet>();
            set->sql = QStringLiteral("SELECT ") + schema->selectList + QStringLiteral(" FROM ") +
                       quoteIdent(schema->name) + QStringLiteral(" ORDER BY rowid");
            StmtUse q(c.prepareCached(set->sql));
            std::vector<FieldInfo> fields = schema->fields;
            fillFromStatement(q.stmt, *set, fields);
            return Recordset(makeRecordset(conn_, schema->name, type, set, schema->fields));
        }
        return Recordset(makeRecordset(conn_, schema->name, type, tableRowSet(schema, type == dbOpenTable),
                                       schema->fields));
    }
    QString stored, sql;
    if (c.findQuery(name, &stored, &sql)) {
        if (type == dbOpenTable)
            raise(errNotSupported, QStringLiteral("A query cannot be opened as a table: '%1'.").arg(name));
        QueryDef qd = QueryDefs(name);
        Recordset rs = qd.OpenRecordset(type);
        qd.Close();
        return rs;
    }
    raise(errInputTableNotFound, QStringLiteral("The database engine cannot find the input table or query '%1'. "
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

bool Recordset::isOpen() const { return impl_ && impl_->open && impl_->conn && impl_->conn->db; }
int Recordset::Type() const { return impl().type; }
QString Recordset::Name() const { return impl().name; }

void Recordset::Close() {
    if (!impl_)
        return;
    impl_->leaveRecord();
    impl_->open = false;
}

void Recordset::MoveFirst() {
    auto& r = impl();
    r.leaveRecord();
    r.refreshKeys();
    if (r.count() == 0)
        noCurrentRecord();
    r.placeAt(0);
}

void Recordset::MoveLast() {
    auto& r = impl();
    r.leaveRecord();
    r.refreshKeys();
    if (r.count() == 0)
        noCurrentRecord();
    r.placeAt(r.count() - 1);
}

void Recordset::MoveNext() {
    auto& r = impl();
    r.leaveRecord();
    r.ensurePosition();
    if (r.where == RecordsetImpl::At && r.currentDeleted) {
        r.placeAt(r.pos); // the record after the deleted one, or the end
        return;
    }
    if (r.where == RecordsetImpl::After || r.count() == 0)
        noCurrentRecord();
    r.placeAt(r.where == RecordsetImpl::Before ? 0 : r.pos + 1);
}

void Recordset::MovePrevious() {
    auto& r = impl();
    r.leaveRecord();
    r.ensurePosition();
    if (r.where == RecordsetImpl::At && r.currentDeleted) {
        r.placeAt(r.pos - 1); // the record before the deleted one, or the start
        return;
    }
    if (r.where == RecordsetImpl::Before || r.count() == 0)
        noCurrentRecord();
    r.placeAt(r.where == RecordsetImpl::After ? r.count() - 1 : r.pos - 1);
}

bool Recordset::eof() const {
    auto& r = impl();
    r.ensurePosition();
    return r.count() == 0 || r.where == RecordsetImpl::After;
}

bool Recordset::bof() const {
    auto& r = impl();
    r.ensurePosition();
    return r.count() == 0 || r.where == RecordsetImpl::Before;
}

int Recordset::AbsolutePosition() const {
    auto& r = impl();
    r.ensurePosition();
    return r.where == RecordsetImpl::At && !r.currentDeleted ? r.pos : -1;
}

void Recordset::setAbsolutePosition(int position) {
    auto& r = impl();
    r.leaveRecord();
    r.refreshKeys();
    if (position < 0 || position >= r.count())
        raise(errNoCurrentRecord, QStringLiteral("No record at position %1.").arg(position));
    r.placeAt(position);
}

int Recordset::RecordCount() const {
    auto& r = impl();
    r.refreshKeys();
    return r.count();
}

int Recordset::fieldCount() const { return static_cast<int>(impl().fields.size()); }

Field Recordset::Fields(const QString& name) const {
    const int index = impl().findField(name);
    if (index < 0)
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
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

void Recordset::setValue(const QString& name, const QVariant& value) {
    auto& r = impl();
    const int index = r.findField(name);
    if (index < 0)
        raise(errItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
    r.setFieldValue(index, value);
}

FieldInfo Recordset::fieldInfo(int index) const { return impl().fields.at(static_cast<size_t>(index)); }

void Recordset::AddNew() {
    auto& r = impl();
    if (!r.updatable())
        raise(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    r.leaveRecord();
    r.editMode = dbEditAdd;
    r.buffer.clear();
    for (const auto& f : r.fields)
        r.buffer.push_back(f.defaultValue);
    r.dirty.assign(r.fields.size(), false);
}

void Recordset::Edit() {
    auto& r = impl();
    r.requireChangeableRecord();
    r.buffer = r.row(r.curKey);
    if (!r.conn->lockRecord(r.set->schema->name, r.curKey, &r))
        raise(errRecordLocked, QStringLiteral("Could not update; the record is being edited elsewhere."));
    r.editMode = dbEditInProgress;
    r.editKey = r.curKey;
    r.dirty.assign(r.fields.size(), false);
}

void Recordset::Update() {
    auto& r = impl();
    if (r.editMode == dbEditNone)
        raise(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const auto& schema = *r.set->schema;
    std::vector<int> changed;
    for (int i = 0; i < static_cast<int>(r.dirty.size()); ++i)
        if (r.dirty[static_cast<size_t>(i)])
            changed.push_back(i);
    if (r.editMode == dbEditAdd) {
        QByteArray mask(static_cast<qsizetype>(r.dirty.size()), '0');
        for (int i : changed)
            mask[i] = '1';
        sqlite3_stmt*& cached = r.insertStatements[mask];
        if (!cached) {
        QString sql = QStringLiteral("INSERT INTO ") + quoteIdent(schema.name);
        // Fields left alone take the table's defaults.
        if (changed.empty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (int i : changed) {
                names << quoteIdent(schema.fields[static_cast<size_t>(i)].name);
                marks << QStringLiteral("?%1").arg(marks.size() + 1);
            }
            sql += QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                   marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        cached = r.conn->prepareCached(sql);
        }
        StmtUse q(cached);
        int n = 1;
        for (int i : changed)
            bindValue(q.stmt, n++, r.buffer[static_cast<size_t>(i)]);
        const int rc = sqlite3_step(q.stmt);
        if (rc != SQLITE_DONE)
            raiseSqlite(r.conn->db, rc);
        const qint64 key = sqlite3_last_insert_rowid(r.conn->db);
        r.conn->changed();
        r.lastModified = key;
        if (!r.set->tableType) {
            // A dynaset shows the records it added at its end.
            r.set->keys.push_back(key);
            const bool positionsKept = r.set->positionsValid;
            r.set->keysChanged();
            if (positionsKept) {
                r.set->positions.insert(key, static_cast<int>(r.set->keys.size()) - 1);
                r.set->positionsValid = true;
            }
        }
        if (r.where == RecordsetImpl::At)
            r.posStale = true;
    } else {
        if (!changed.empty()) {
            QStringList assignments;
            for (int i : changed)
                assignments << quoteIdent(schema.fields[static_cast<size_t>(i)].name) +
                                   QStringLiteral(" = ?%1").arg(assignments.size() + 1);
            StmtUse q(r.conn->prepareCached(QStringLiteral("UPDATE ") + quoteIdent(schema.name) +
                                            QStringLiteral(" SET ") + assignments.join(QLatin1Char(',')) +
                                            QStringLiteral(" WHERE rowid = ?%1").arg(assignments.size() + 1)));
            int n = 1;
            for (int i : changed)
                bindValue(q.stmt, n++, r.buffer[static_cast<size_t>(i)]);
            sqlite3_bind_int64(q.stmt, n, r.editKey);
            const int rc = sqlite3_step(q.stmt);
            if (rc != SQLITE_DONE)
                raiseSqlite(r.conn->db, rc);
            r.conn->changed();
            if (r.set->tableType && r.where == RecordsetImpl::At)
                r.posStale = true; // the record may have moved in index order
        }
        r.lastModified = r.editKey;
        r.releaseLock();
    }
    r.editMode = dbEditNone;
}

void Recordset::CancelUpdate() {
    auto& r = impl();
    if (r.editMode == dbEditNone)
        raise(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    r.leaveRecord();
}

void Recordset::Delete() {
    auto& r = impl();
    r.requireChangeableRecord();
    const QString& table = r.set->schema->name;
    if (!r.conn->lockRecord(table, r.curKey, &r))
        raise(errRecordLocked, QStringLiteral("Could not delete; the record is being edited elsewhere."));
    r.conn->unlockRecord(table, r.curKey, &r);
    StmtUse q(r.conn->prepareCached(QStringLiteral("DELETE FROM ") + quoteIdent(table) +
                                    QStringLiteral(" WHERE rowid = ?1")));
    sqlite3_bind_int64(q.stmt, 1, r.curKey);
    const int rc = sqlite3_step(q.stmt);
    if (rc != SQLITE_DONE)
        raiseSqlite(r.conn->db, rc);
    r.conn->changed();
    if (!r.set->tableType) {
        r.set->keys.erase(r.set->keys.begin() + r.pos);
        r.set->keysChanged();
    }
    // The deleted record stays current until the next move, which goes to its neighbour.
    r.currentDeleted = true;
    r.posStale = r.set->tableType;
}

int Recordset::EditMode() const { return impl().editMode; }

Bookmark Recordset::bookmark() const {
    auto& r = impl();
    if (r.where != RecordsetImpl::At || r.currentDeleted)
        noCurrentRecord();
    return r.curKey;
}

void Recordset::setBookmark(Bookmark mark) {
    auto& r = impl();
    r.leaveRecord();
    if (r.set->tableBacked) {
        try {
            r.row(mark);
        } catch (const DbError&) {
            raise(errNotValidBookmark, QStringLiteral("Not a valid bookmark."));
        }
    } else if (r.set->positionOf(mark) < 0) {
        raise(errNotValidBookmark, QStringLiteral("Not a valid bookmark."));
    }
    r.where = RecordsetImpl::At;
    r.curKey = mark;
    r.posStale = true;
    r.currentDeleted = false;
}

Bookmark Recordset::LastModified() const {
    auto& r = impl();
    if (r.lastModified < 0)
        noCurrentRecord();
    return r.lastModified;
}

Recordset Recordset::Clone() const {
    auto& r = impl();
    auto clone = makeRecordset(r.conn, r.name, r.type, r.set, r.fields);
    clone->indexName = r.indexName;
    clone->placeAt(-1); // a clone starts with no current record
    return Recordset(clone);
}

void Recordset::Requery() {
    auto& r = impl();
    r.leaveRecord();
    if (r.set->tableBacked) {
        r.loadKeys();
    } else if (!r.set->sql.isEmpty()) {
        StmtUse q(r.conn->prepareCached(r.set->sql));
        for (const auto& [name, value] : r.set->parameters) {
            const int index = sqlite3_bind_parameter_index(q.stmt, (QLatin1Char(':') + name).toUtf8().constData());
            if (index > 0)
                bindValue(q.stmt, index, value);
        }
        fillFromStatement(q.stmt, *r.set, r.fields);
        r.set->keysChanged();
    }
    r.placeAt(r.count() == 0 ? -1 : 0);
}

QString Recordset::Index() const { return impl().indexName; }

void Recordset::setIndex(const QString& name) {
    auto& r = impl();
    if (!r.set->tableType)
        raise(errNotSupported, QStringLiteral("Operation is not supported for this type of object."));
    const IndexInfo* index = r.set->schema->findIndex(name);
    if (!index)
        raise(errItemNotFound, QStringLiteral("'%1' is not an index in this table.").arg(name));
    r.leaveRecord();
    // A table-type recordset in another order is a set of its own.
    auto set = tableRowSet(r.set->schema, true);
    set->orderFields = index->fields;
    r.set = set;
    r.indexName = index->name;
    r.loadKeys();
    r.placeAt(r.count() == 0 ? -1 : 0);
}

void Recordset::Seek(const QString& comparison, const QVariant& key1, const QVariant& key2) {
    auto& r = impl();
    if (!r.set->tableType)
        raise(errNotSupported, QStringLiteral("Operation is not supported for this type of object."));
    if (r.indexName.isEmpty())
        raise(errNoCurrentIndex, QStringLiteral("Operation invalid without a current index."));
    const IndexInfo* index = r.set->schema->findIndex(r.indexName);
    const QString op = comparison.trimmed();
    static const QStringList allowed{QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"),
                                     QStringLiteral("<="), QStringLiteral("<")};
    if (!allowed.contains(op))
        raise(errNotSupported, QStringLiteral("Seek takes =, >=, >, <= or <, not '%1'.").arg(comparison));
    std::vector<QVariant> keys{key1};
    if (key2.isValid())
        keys.push_back(key2);
    if (static_cast<qsizetype>(keys.size()) > index->fields.size())
        raise(errNotSupported, QStringLiteral("More key values than the index has fields."));

    QStringList columns, marks;
    std::vector<QVariant> bound;
    for (size_t i = 0; i < keys.size(); ++i) {
        const QString& fieldName = index->fields[static_cast<qsizetype>(i)];
        FieldInfo f = r.set->schema->fields[static_cast<size_t>(r.set->schema->findField(fieldName))];
        f.size = 0; // a key longer than the field simply finds nothing
        bound.push_back(convertForField(f, keys[i]));
        columns << quoteIdent(fieldName);
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    const bool descending = op.startsWith(QLatin1Char('<'));
    QString where;
    if (op == QLatin1String("=")) {
        QStringList terms;
        for (qsizetype i = 0; i < columns.size(); ++i)
            terms << columns[i] + QStringLiteral(" = ") + marks[i];
        where = terms.join(QStringLiteral(" AND "));
    } else {
        where = QLatin1Char('(') + columns.join(QLatin1Char(',')) + QStringLiteral(") ") + op + QStringLiteral(" (") +
                marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    QStringList order;
    for (const QString& f : index->fields)
        order << quoteIdent(f) + (descending ? QStringLiteral(" DESC") : QString());
    order << (descending ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    StmtUse q(r.conn->prepareCached(QStringLiteral("SELECT rowid FROM ") + quoteIdent(r.set->schema->name) +
                                    QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") +
                                    order.join(QLatin1Char(',')) + QStringLiteral(" LIMIT 1")));
    for (size_t i = 0; i < bound.size(); ++i)
        bindValue(q.stmt, static_cast<int>(i) + 1, bound[i]);
    const int rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_ROW) {
        r.leaveRecord();
        r.where = RecordsetImpl::At;
        r.curKey = sqlite3_column_int64(q.stmt, 0);
        r.posStale = true;
        r.currentDeleted = false;
        r.noMatch = false;
    } else if (rc == SQLITE_DONE) {
        r.noMatch = true;
    } else {
        raiseSqlite(r.conn->db, rc);
    }
}

namespace {

void find(RecordsetImpl& r, const QString& criteria, int from) {
    const Criterion c = parseCriterion(criteria, [&r](const QString& name) { return r.findField(name); });
    r.leaveRecord();
    r.refreshKeys();
    const auto& column = r.searchColumn(c.field);
    const int n = static_cast<int>(column.size());
    for (int i = std::max(from, 0); i < n; ++i) {
        if (matches(c, column[static_cast<size_t>(i)])) {
            r.placeAt(i);
            r.noMatch = false;
            return;
        }
    }
    r.noMatch = true; // the current record stays where it was
}

} // namespace

void Recordset::FindFirst(const QString& criteria) { find(impl(), criteria, 0); }

void Recordset::FindNext(const QString& criteria) {
    auto& r = impl();
    r.ensurePosition();
    int from = 0;
    if (r.where == RecordsetImpl::At)
        from = r.currentDeleted ? r.pos : r.pos + 1;
    else if (r.where == RecordsetImpl::After)
        from = r.count();
    find(r, criteria, from);
}

bool Recordset::NoMatch() const { return impl().noMatch; }

QString Recordset::Sort() const { return impl().sort; }

void Recordset::setSort(const QString& sort) { impl().sort = sort; }

Recordset Recordset::OpenRecordset(int type) const {
    auto& r = impl();
    if (type == dbOpenTable)
        raise(errNotSupported, QStringLiteral("Operation is not supported for this type of object."));
    const auto sortKeys = parseSort(r.sort, [&r](const QString& name) { return r.findField(name); });
    if (r.set->tableBacked && type == dbOpenDynaset) {
        auto set = tableRowSet(r.set->schema, false);
        for (const auto& [field, descending] : sortKeys)
            set->orderFields << r.fields[static_cast<size_t>(field)].name + (descending ? QStringLiteral(" DESC") : QString());
        return Recordset(makeRecordset(r.conn, r.name, type, set, r.fields));
    }
    // A copy of the rows in the asked order.
    auto set = std::make_shared<RowSet>();
    const int n = r.count();
    const int columns = static_cast<int>(r.fields.size());
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const qint64 key = r.set->keys[static_cast<size_t>(i)];
        if (r.set->tableBacked) {
            try {
                rows.push_back(r.row(key));
            } catch (const DbError& e) {
                if (e.number() != errRecordDeleted)
                    throw;
            }
        } else {
            rows.emplace_back(r.set->cells.begin() + key * columns, r.set->cells.begin() + (key + 1) * columns);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [&sortKeys](const auto& a, const auto& b) {
        for (const auto& [field, descending] : sortKeys) {
            const int c = compareValues(a[static_cast<size_t>(field)], b[static_cast<size_t>(field)]);
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
    set->columnCount = columns;
    qint64 k = 0;
    for (auto& row : rows) {
        for (auto& v : row)
            set->cells.push_back(std::move(v));
        set->keys.push_back(k++);
    }
    return Recordset(makeRecordset(r.conn, r.name, dbOpenSnapshot == type ? type : dbOpenSnapshot, set, r.fields));
}

// ---------------------------------------------------------------------------------------------
// Field

QString Field::Name() const { return rs_->fields.at(static_cast<size_t>(index_)).name; }
FieldType Field::Type() const { return rs_->fields.at(static_cast<size_t>(index_)).type; }
int Field::Size() const { return rs_->fields.at(static_cast<size_t>(index_)).size; }

QVariant Field::Value() const {
    rs_->checkOpen();
    return rs_->fieldValue(index_);
}

void Field::setValue(const QVariant& value) {
    rs_->checkOpen();
    rs_->setFieldValue(index_, value);
}

} // namespace dao
