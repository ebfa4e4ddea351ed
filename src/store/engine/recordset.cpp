// Recordsets: navigation, fields, editing, bookmarks, Seek and FindFirst.

#include "store/engine/detail.h"

#include <algorithm>
#include <numeric>

namespace dao {
namespace detail {

namespace {

constexpr int kRowCacheLimit = 8192;

[[noreturn]] void noCurrentRecord() {
    raise(errNoCurrentRecord, QStringLiteral("No current record."));
}

// "Field", "[Field] DESC, Other ASC" -> field positions and directions.
SortKeys parseSort(const QString& sort, const std::function<int(const QString&)>& fieldOf) {
    SortKeys keys;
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
            raise(errUnknownField,
                  QStringLiteral("'%1' is not a valid field name in the sort order.").arg(part));
        keys.emplace_back(field, descending);
    }
    return keys;
}

QString orderClause(const QStringList& orderFields) {
    QStringList terms;
    for (const QString& f : orderFields) {
        const bool descending = f.endsWith(QLatin1String(" DESC"));
        terms << quoteIdent(descending ? f.chopped(5) : f) +
                     (descending ? QStringLiteral(" DESC") : QString());
    }
    terms << QStringLiteral("rowid");
    return QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
}

bool orderUses(const QStringList& orderFields, const QString& field) {
    for (const QString& f : orderFields) {
        const QString name = f.endsWith(QLatin1String(" DESC")) ? f.chopped(5) : f;
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    if (aText && bText)
        return compareListText(*static_cast<const QString*>(a.constData()),
                               *static_cast<const QString*>(b.constData()));
    if (aText || bText)
        return compareListText(a.toString(), b.toString());
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

quint64 nextSetSerial() {
    static quint64 serial = 0;
    return ++serial;
}

void sortCells(RowSet& set, const SortKeys& keys) {
    if (keys.empty())
        return;
    const size_t n = set.keys.size();
    // Each sort column is read once, not on every comparison.
    std::vector<std::vector<QVariant>> values;
    for (const auto& key : keys) {
        std::vector<QVariant> column;
        column.reserve(n);
        for (size_t row = 0; row < n; ++row)
            column.push_back(set.cells.at(row, key.first));
        values.push_back(std::move(column));
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const int c = compareValues(values[k][a], values[k][b]);
            if (c != 0)
                return keys[k].second ? c > 0 : c < 0;
        }
        return false;
    });
    set.cells.reorder(order);
}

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

// A dynaset keeps its records until it is queried again; a table-type set follows every change
// of its table, read again when a move needs it.
bool RecordsetImpl::keysFresh() const {
    if (!set->tableBacked)
        return true;
    if (!set->tableType)
        return set->keysLoaded;
    return set->keysLoaded && set->keysVersion == conn->tableVersion(set->changes);
}

void RecordsetImpl::ensureKeys() {
    if (!keysFresh())
        loadKeys();
}

void RecordsetImpl::loadKeys() {
    std::vector<qint64> keys;
    StmtUse q(conn->prepareCached(QStringLiteral("SELECT rowid FROM ") + quoteIdent(set->schema->name) +
                                  orderClause(set->orderFields)));
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(q.stmt, 0));
    if (rc != SQLITE_DONE)
        raiseSqlite(conn->db, rc);
    set->keys = std::move(keys);
    set->deleted.clear();
    set->keysLoaded = true;
    set->keysChanged();
    set->keysVersion = conn->tableVersion(set->changes);
}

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
    if (where != At || posGeneration == set->keysGeneration)
        return;
    const int found = set->positionOf(curKey);
    if (found >= 0) {
        pos = found;
    } else {
        // The record left the set: the one after it has taken its place.
        const int next = successorKey >= 0 ? set->positionOf(successorKey) : -1;
        if (next >= 0)
            pos = next;
        else if (successorKey == -2)
            pos = count(); // it was the last
        else
            pos = std::clamp(pos, 0, count());
        currentDeleted = true;
    }
    successorKey = -1;
    posGeneration = set->keysGeneration;
}

bool RecordsetImpl::isEmpty() {
    if (set->tableType && !keysFresh()) {
        StmtUse q(conn->prepareCached(QStringLiteral("SELECT 1 FROM ") + quoteIdent(set->schema->name) +
                                      QStringLiteral(" LIMIT 1")));
        const int rc = sqlite3_step(q.stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            raiseSqlite(conn->db, rc);
        return rc == SQLITE_DONE;
    }
    return set->liveCount() == 0;
}

void RecordsetImpl::cacheRow(qint64 key, std::vector<QVariant> values) {
    const quint64 version = conn->tableVersion(set->changes);
    if (set->rowsVersion != version) {
        set->rows.clear();
        set->rowsVersion = version;
    }
    if (set->rows.size() >= kRowCacheLimit)
        set->rows.clear();
    set->rows.insert(key, std::move(values));
}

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
    if (deletedHere())
        raise(errRecordDeleted, QStringLiteral("Record is deleted."));
    if (!set->tableBacked)
        return set->cells.at(static_cast<size_t>(curKey), index);
    return row(curKey)[static_cast<size_t>(index)];
}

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
        conn->unlockRecord(set->schema->key, editKey, this);
}

// Moving off a record gives up an edit in progress, as the engine always has.
void RecordsetImpl::leaveRecord() {
    releaseLock();
    editMode = dbEditNone;
}

// The current record, about to be edited or deleted. Its position is not needed for that.
void RecordsetImpl::requireChangeableRecord() {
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
    if (keysFresh()) {
        placeAt(set->liveCount() == 0 ? -1 : liveFrom(0, 1));
        return;
    }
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
    set.cells.reset(columns);
    set.keys.clear();
    set.lookups.clear();
    set.serial = nextSetSerial();
    int rc;
    qint64 rowNumber = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            auto& f = fields[static_cast<size_t>(c)];
            if (f.defaultValue.isValid() && sqlite3_column_type(stmt, c) != SQLITE_NULL) {
                f.type = dynamicType(stmt, c);
                f.defaultValue = QVariant();
            }
            set.cells.appendColumn(stmt, c, f.type);
        }
        set.keys.push_back(rowNumber++);
    }
    if (rc != SQLITE_DONE)
        raiseSqlite(sqlite3_db_handle(stmt), rc);
    for (auto& f : fields)
        f.defaultValue = QVariant();
    set.keysLoaded = true;
}

std::shared_ptr<RecordsetImpl> makeRecordset(const std::shared_ptr<Connection>& conn, const QString& name,
                                             int type, std::shared_ptr<RowSet> set,
                                             std::vector<FieldInfo> fields) {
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
    set->changes = conn.tableCounter(schema->key);
    return set;
}

// Runs a copied set's statement again (with its parameters) and applies its sorts in turn.
std::shared_ptr<RowSet> rereadCopy(Connection& conn, const RowSet& old, std::vector<FieldInfo>& fields) {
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
    fillFromStatement(q.stmt, *set, fields);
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
        return Recordset(makeRecordset(conn_, schema->name, type,
                                       tableRowSet(*conn_, schema, type == dbOpenTable), schema->fields));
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

bool Recordset::isOpen() const {
    return impl_ && impl_->open && impl_->conn && impl_->conn->db;
}
int Recordset::Type() const {
    return impl().type;
}
QString Recordset::Name() const {
    return impl().name;
}

void Recordset::Close() {
    if (!impl_)
        return;
    impl_->leaveRecord();
    impl_->open = false;
}

void Recordset::MoveFirst() {
    auto& r = impl();
    r.leaveRecord();
    if (r.isEmpty())
        noCurrentRecord();
    r.placeFirst();
}

void Recordset::MoveLast() {
    auto& r = impl();
    r.leaveRecord();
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
    if (r.where == RecordsetImpl::After || r.set->liveCount() == 0)
        noCurrentRecord();
    r.placeAt(r.liveFrom(r.where == RecordsetImpl::Before ? 0 : r.pos + 1, 1));
}

void Recordset::MovePrevious() {
    auto& r = impl();
    r.leaveRecord();
    r.ensurePosition();
    if (r.where == RecordsetImpl::At && r.deletedHere()) {
        r.placeAt(r.liveFrom(r.pos - 1, -1)); // the record before the deleted one, or the start
        return;
    }
    if (r.where == RecordsetImpl::Before || r.set->liveCount() == 0)
        noCurrentRecord();
    r.placeAt(r.liveFrom(r.where == RecordsetImpl::After ? r.count() - 1 : r.pos - 1, -1));
}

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
    if (position < 0 || position >= r.set->liveCount())
        raise(errNoCurrentRecord, QStringLiteral("No record at position %1.").arg(position));
    if (r.set->deleted.isEmpty()) {
        r.placeAt(position);
        return;
    }
    int raw = r.liveFrom(0, 1);
    for (int i = 0; i < position; ++i)
        raw = r.liveFrom(raw + 1, 1);
    r.placeAt(raw);
}

int Recordset::RecordCount() const {
    auto& r = impl();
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
    return impl().fields.at(static_cast<size_t>(index));
}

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
    if (!r.conn->lockRecord(r.set->schema->key, r.curKey, &r))
        raise(errRecordLocked, QStringLiteral("Could not update; the record is being edited elsewhere."));
    r.editMode = dbEditInProgress;
    r.editKey = r.curKey;
    r.dirty.assign(r.fields.size(), false);
}

void Recordset::Update() {
    auto& r = impl();
    if (r.editMode == dbEditNone)
        raise(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    r.conn->checkTransactionAlive();
    const auto& schema = *r.set->schema;
    std::vector<int> changed;
    for (int i = 0; i < static_cast<int>(r.dirty.size()); ++i)
        if (r.dirty[static_cast<size_t>(i)])
            changed.push_back(i);
    // Keys this set holds in order stay good through its own change when the change cannot move
    // a record in that order: then they need not be read again.
    const bool keysWereFresh = r.set->tableType && r.keysFresh();
    bool orderKept = true;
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
        ++*r.set->changes;
        r.lastModified = key;
        // A dynaset shows the records it added at its end; so does a table in key order, where
        // new keys are always the highest.
        if (!r.set->tableType || (keysWereFresh && r.set->orderFields.isEmpty())) {
            r.set->keys.push_back(key);
            if (r.set->positionsValid)
                r.set->positions.insert(key, static_cast<int>(r.set->keys.size()) - 1);
        } else {
            orderKept = false;
        }
    } else {
        if (!changed.empty()) {
            QByteArray mask(static_cast<qsizetype>(r.dirty.size()), '0');
            for (int i : changed) {
                mask[i] = '1';
                if (orderUses(r.set->orderFields, schema.fields[static_cast<size_t>(i)].name))
                    orderKept = false;
            }
            sqlite3_stmt*& cached = r.updateStatements[mask];
            if (!cached) {
                QStringList assignments;
                for (int i : changed)
                    assignments << quoteIdent(schema.fields[static_cast<size_t>(i)].name) +
                                       QStringLiteral(" = ?%1").arg(assignments.size() + 1);
                cached =
                    r.conn->prepareCached(QStringLiteral("UPDATE ") + quoteIdent(schema.name) +
                                          QStringLiteral(" SET ") + assignments.join(QLatin1Char(',')) +
                                          QStringLiteral(" WHERE rowid = ?%1").arg(assignments.size() + 1));
            }
            StmtUse q(cached);
            int n = 1;
            for (int i : changed)
                bindValue(q.stmt, n++, r.buffer[static_cast<size_t>(i)]);
            sqlite3_bind_int64(q.stmt, n, r.editKey);
            const int rc = sqlite3_step(q.stmt);
            if (rc != SQLITE_DONE)
                raiseSqlite(r.conn->db, rc);
            ++*r.set->changes;
        }
        r.lastModified = r.editKey;
        r.releaseLock();
    }
    if (keysWereFresh && orderKept)
        r.set->keysVersion = r.conn->tableVersion(r.set->changes);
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
    r.conn->checkTransactionAlive();
    const auto& schema = *r.set->schema;
    if (!r.conn->lockRecord(schema.key, r.curKey, &r))
        raise(errRecordLocked, QStringLiteral("Could not delete; the record is being edited elsewhere."));
    r.conn->unlockRecord(schema.key, r.curKey, &r);

    // Where the moves go on from: the record after this one in the set's order.
    const bool keysWereFresh = r.keysFresh();
    qint64 successor = -1;
    if (keysWereFresh) {
        r.ensurePosition();
        const int next = r.liveFrom(r.pos + 1, 1);
        successor = next < r.count() ? r.set->keys[static_cast<size_t>(next)] : -2;
    } else {
        // a table-type set whose keys are not at hand: ask its index
        const auto& current = r.row(r.curKey);
        QStringList columns, marks;
        for (const QString& f : std::as_const(r.set->orderFields)) {
            columns << quoteIdent(f);
            marks << QStringLiteral("?%1").arg(marks.size() + 1);
        }
        columns << QStringLiteral("rowid");
        marks << QStringLiteral("?%1").arg(marks.size() + 1);
        StmtUse q(r.conn->prepareCached(
            QStringLiteral("SELECT rowid FROM ") + quoteIdent(schema.name) + QStringLiteral(" WHERE (") +
            columns.join(QLatin1Char(',')) + QStringLiteral(") > (") + marks.join(QLatin1Char(',')) +
            QLatin1Char(')') + orderClause(r.set->orderFields) + QStringLiteral(" LIMIT 1")));
        int n = 1;
        for (const QString& f : std::as_const(r.set->orderFields))
            bindValue(q.stmt, n++, current[static_cast<size_t>(schema.findField(f))]);
        sqlite3_bind_int64(q.stmt, n, r.curKey);
        const int rc = sqlite3_step(q.stmt);
        if (rc == SQLITE_ROW)
            successor = sqlite3_column_int64(q.stmt, 0);
        else if (rc == SQLITE_DONE)
            successor = -2;
        else
            raiseSqlite(r.conn->db, rc);
    }

    StmtUse q(r.conn->prepareCached(QStringLiteral("DELETE FROM ") + quoteIdent(schema.name) +
                                    QStringLiteral(" WHERE rowid = ?1")));
    sqlite3_bind_int64(q.stmt, 1, r.curKey);
    const int rc = sqlite3_step(q.stmt);
    if (rc != SQLITE_DONE)
        raiseSqlite(r.conn->db, rc);
    ++*r.set->changes;
    // The record stays in the keys, skipped by every move, so that no position moves under a clone.
    r.set->deleted.insert(r.curKey);
    if (r.set->tableType && keysWereFresh)
        r.set->keysVersion = r.conn->tableVersion(r.set->changes);
    // The deleted record stays current until the next move, which goes to its neighbour.
    r.currentDeleted = true;
    r.successorKey = successor;
}

int Recordset::EditMode() const {
    return impl().editMode;
}

// Bookmarks of a table's records are their keys; those of copied rows carry the set they belong
// to, so that a bookmark of one result never lands on a row of another.
Bookmark Recordset::bookmark() const {
    auto& r = impl();
    if (r.where != RecordsetImpl::At || r.deletedHere())
        noCurrentRecord();
    if (r.set->tableBacked)
        return r.curKey;
    return static_cast<Bookmark>((r.set->serial << 32) | static_cast<quint64>(r.curKey));
}

void Recordset::setBookmark(Bookmark mark) {
    auto& r = impl();
    r.leaveRecord();
    qint64 key = mark;
    if (r.set->tableBacked) {
        if (r.set->deleted.contains(mark))
            raise(errNotValidBookmark, QStringLiteral("Not a valid bookmark."));
        try {
            r.row(mark);
        } catch (const DbError&) {
            raise(errNotValidBookmark, QStringLiteral("Not a valid bookmark."));
        }
    } else {
        key = static_cast<qint64>(static_cast<quint64>(mark) & 0xffffffffULL);
        if ((static_cast<quint64>(mark) >> 32) != r.set->serial || r.set->positionOf(key) < 0)
            raise(errNotValidBookmark, QStringLiteral("Not a valid bookmark."));
    }
    r.where = RecordsetImpl::At;
    r.curKey = key;
    r.posGeneration = 0;
    r.currentDeleted = false;
    r.successorKey = -1;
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
    clone->sort = r.sort;
    clone->placeAt(-1); // a clone starts with no current record
    return Recordset(clone);
}

// The records are read again into a set of this recordset's own: clones keep theirs, so that
// none of their bookmarks comes to point at another row.
void Recordset::Requery() {
    auto& r = impl();
    r.leaveRecord();
    if (r.set->tableBacked) {
        auto set = tableRowSet(*r.conn, r.set->schema, r.set->tableType);
        set->orderFields = r.set->orderFields;
        r.set = set;
        if (!r.set->tableType)
            r.loadKeys();
    } else if (!r.set->sql.isEmpty()) {
        r.set = rereadCopy(*r.conn, *r.set, r.fields);
    }
    r.placeFirst();
}

QString Recordset::Index() const {
    return impl().indexName;
}

void Recordset::setIndex(const QString& name) {
    auto& r = impl();
    if (!r.set->tableType)
        raise(errNotSupported, QStringLiteral("Operation is not supported for this type of object."));
    const IndexInfo* index = r.set->schema->findIndex(name);
    if (!index)
        raise(errItemNotFound, QStringLiteral("'%1' is not an index in this table.").arg(name));
    r.leaveRecord();
    // A table-type recordset in another order is a set of its own, whose keys are read when a
    // move first needs them. The same index again keeps the set it has.
    if (r.indexName != index->name || r.set->orderFields != index->fields) {
        auto set = tableRowSet(*r.conn, r.set->schema, true);
        set->orderFields = index->fields;
        r.set = set;
        r.indexName = index->name;
    }
    r.placeFirst();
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

    std::vector<QVariant> bound;
    for (size_t i = 0; i < keys.size(); ++i) {
        const QString& fieldName = index->fields[static_cast<qsizetype>(i)];
        FieldInfo f = r.set->schema->fields[static_cast<size_t>(r.set->schema->findField(fieldName))];
        f.size = 0; // a key longer than the field simply finds nothing
        bound.push_back(convertForField(f, keys[i]));
    }
    const auto& schema = *r.set->schema;
    // The statement is built once per index, comparison and number of keys: an import seeks several
    // times for every record it reads.
    const QString statementKey =
        r.indexName + QLatin1Char('\x1f') + op + QChar(u'0' + static_cast<char16_t>(keys.size()));
    sqlite3_stmt* statement = r.seekStatements.value(statementKey);
    if (!statement) {
        QStringList columns, marks;
        for (size_t i = 0; i < keys.size(); ++i) {
            columns << quoteIdent(index->fields[static_cast<qsizetype>(i)]);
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
            where = QLatin1Char('(') + columns.join(QLatin1Char(',')) + QStringLiteral(") ") + op +
                    QStringLiteral(" (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        QStringList order;
        for (const QString& f : index->fields)
            order << quoteIdent(f) + (descending ? QStringLiteral(" DESC") : QString());
        order << (descending ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
        // The found row comes with its key, for the fields read (or the Edit) that follow a Seek.
        statement = r.conn->prepareCached(QStringLiteral("SELECT rowid, ") + schema.selectList +
                                          QStringLiteral(" FROM ") + quoteIdent(schema.name) +
                                          QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") +
                                          order.join(QLatin1Char(',')) + QStringLiteral(" LIMIT 1"));
        r.seekStatements.insert(statementKey, statement);
    }
    StmtUse q(statement);
    for (size_t i = 0; i < bound.size(); ++i)
        bindValue(q.stmt, static_cast<int>(i) + 1, bound[i]);
    const int rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_ROW) {
        r.leaveRecord();
        r.where = RecordsetImpl::At;
        r.curKey = sqlite3_column_int64(q.stmt, 0);
        std::vector<QVariant> values;
        values.reserve(schema.fields.size());
        for (int f = 0; f < static_cast<int>(schema.fields.size()); ++f)
            values.push_back(readColumn(q.stmt, f + 1, schema.fields[static_cast<size_t>(f)].type));
        r.cacheRow(r.curKey, std::move(values));
        r.posGeneration = 0; // worked out when a move needs it
        r.currentDeleted = false;
        r.successorKey = -1;
        r.noMatch = false;
    } else if (rc == SQLITE_DONE) {
        r.noMatch = true;
    } else {
        raiseSqlite(r.conn->db, rc);
    }
}

namespace {

bool isAscii(const QString& text) {
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}

bool numericField(FieldType type) {
    return type == FieldType::Long || type == FieldType::Integer || type == FieldType::Boolean ||
           type == FieldType::Double || type == FieldType::Date;
}

// The records of a table that may match, found through SQL (and the table's indexes): null when
// the criterion is not one SQL answers exactly as the engine compares. Texts go to SQL only
// when they are plain ASCII and the column compares without case, as the engine does.
// Each is given to visit with the statement standing on its row: its key, then the table's fields.
bool sqlCandidates(RecordsetImpl& r, const Criterion& c,
                   const std::function<void(qint64, sqlite3_stmt*)>& visit) {
    const auto& schema = *r.set->schema;
    const FieldInfo& field = r.fields[static_cast<size_t>(c.field)];
    const QString& collation = schema.collations[static_cast<size_t>(c.field)];
    const bool caseless = collation == QLatin1String("NOCASE") || collation == QLatin1String("LISTORDER");
    int kind = 0;
    std::vector<QVariant> bound;
    if (c.op == Criterion::Equal && c.numeric && numericField(field.type)) {
        bound.push_back(c.value.toDouble());
    } else if (c.op == Criterion::Equal && !c.numeric && caseless && isAscii(c.text) &&
               (field.type == FieldType::Text || field.type == FieldType::Memo)) {
        kind = 1;
        bound.push_back(c.text);
    } else if (c.op == Criterion::Like && c.prefixOnly && !c.prefix.isEmpty() && caseless &&
               isAscii(c.prefix) && (field.type == FieldType::Text || field.type == FieldType::Memo)) {
        // every text that starts with the prefix sorts from the prefix up to the prefix followed by
        // the highest character
        kind = 2;
        bound.push_back(c.prefix);
        bound.push_back(c.prefix + QString::fromUcs4(U"\U0010FFFF", 1));
    } else {
        return false;
    }
    sqlite3_stmt*& cached = r.findStatements[c.field * 4 + kind];
    if (!cached) {
        const QString column = quoteIdent(field.name);
        const QString where = kind == 2
                                  ? column + QStringLiteral(" >= ?1 AND ") + column + QStringLiteral(" < ?2")
                                  : column + QStringLiteral(" = ?1");
        cached = r.conn->prepareCached(QStringLiteral("SELECT rowid, ") + schema.selectList +
                                       QStringLiteral(" FROM ") + quoteIdent(schema.name) +
                                       QStringLiteral(" WHERE ") + where);
    }
    StmtUse q(cached);
    for (size_t i = 0; i < bound.size(); ++i)
        bindValue(q.stmt, static_cast<int>(i) + 1, bound[i]);
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
        visit(sqlite3_column_int64(q.stmt, 0), q.stmt);
    if (rc != SQLITE_DONE)
        raiseSqlite(r.conn->db, rc);
    return true;
}

// Positions of copied rows whose value equals the criterion's, from a lookup built once per set.
const std::vector<int>* copiedCandidates(RecordsetImpl& r, const Criterion& c) {
    if (c.op != Criterion::Equal)
        return nullptr;
    auto& set = *r.set;
    const QString lookupName = QString::number(c.field) + (c.numeric ? QLatin1Char('n') : QLatin1Char('t'));
    auto it = set.lookups.find(lookupName);
    if (it == set.lookups.end()) {
        QHash<QString, std::vector<int>> lookup;
        const int n = static_cast<int>(set.keys.size());
        for (int i = 0; i < n; ++i) {
            const QVariant v = set.cells.at(static_cast<size_t>(i), c.field);
            if (v.isNull() || !v.isValid())
                continue;
            QString key;
            if (c.numeric) {
                bool ok = false;
                const double d =
                    v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
                if (!ok)
                    continue;
                key = QString::number(d == 0 ? 0.0 : d, 'g', 17);
            } else {
                key = v.toString().toCaseFolded();
            }
            lookup[key].push_back(i);
        }
        it = set.lookups.insert(lookupName, std::move(lookup));
    }
    static const std::vector<int> none;
    const double wanted = c.numeric ? c.value.toDouble() : 0.0;
    const QString key =
        c.numeric ? QString::number(wanted == 0 ? 0.0 : wanted, 'g', 17) : c.text.toCaseFolded();
    auto found = it.value().constFind(key);
    return found == it.value().constEnd() ? &none : &found.value();
}

void find(RecordsetImpl& r, const QString& criteria, bool next) {
    const Criterion c = parseCriterion(criteria, [&r](const QString& name) { return r.findField(name); });
    r.leaveRecord();
    // where the search starts
    r.ensurePosition();
    int from = 0;
    if (next) {
        if (r.where == RecordsetImpl::At)
            from = r.deletedHere() && !r.set->deleted.contains(r.curKey) ? r.pos : r.pos + 1;
        else if (r.where == RecordsetImpl::After)
            from = r.count();
    }
    auto place = [&r](int position) {
        r.placeAt(position);
        r.noMatch = false;
    };

    if (r.set->tableBacked) {
        int best = -1;
        std::vector<QVariant> bestRow;
        const auto& fields = r.set->schema->fields;
        const bool answered = sqlCandidates(r, c, [&](qint64 key, sqlite3_stmt* stmt) {
            const int at = r.set->positionOf(key);
            if (at < from || (best >= 0 && at >= best) || r.set->deleted.contains(key))
                return;
            if (!matches(c, readColumn(stmt, c.field + 1, fields[static_cast<size_t>(c.field)].type)))
                return;
            best = at;
            // the row as the cache keeps it: an Edit of the found record reads nothing again
            bestRow.clear();
            for (int f = 0; f < static_cast<int>(fields.size()); ++f)
                bestRow.push_back(readColumn(stmt, f + 1, fields[static_cast<size_t>(f)].type));
        });
        if (answered) {
            if (best < 0) {
                r.noMatch = true; // the current record stays where it was
                return;
            }
            r.cacheRow(r.set->keys[static_cast<size_t>(best)], std::move(bestRow));
            return place(best);
        }
    } else if (const auto* positions = copiedCandidates(r, c)) {
        for (auto it = std::lower_bound(positions->begin(), positions->end(), from); it != positions->end();
             ++it)
            if (matches(c, r.set->cells.at(static_cast<size_t>(*it), c.field)))
                return place(*it);
        r.noMatch = true;
        return;
    }

    const auto& column = r.searchColumn(c.field);
    const int n = static_cast<int>(column.size());
    for (int i = std::max(from, 0); i < n; ++i) {
        if (matches(c, column[static_cast<size_t>(i)]) &&
            !r.set->deleted.contains(r.set->keys[static_cast<size_t>(i)]))
            return place(i);
    }
    r.noMatch = true; // the current record stays where it was
}

} // namespace

void Recordset::FindFirst(const QString& criteria) {
    find(impl(), criteria, false);
}

void Recordset::FindNext(const QString& criteria) {
    find(impl(), criteria, true);
}

bool Recordset::NoMatch() const {
    return impl().noMatch;
}

QString Recordset::Sort() const {
    return impl().sort;
}

void Recordset::setSort(const QString& sort) {
    impl().sort = sort;
}

// A recordset in the order of Sort: over a table, a dynaset in that order read by SQL; otherwise
// a copy of the rows sorted in memory, in the same text order as SQL and the indexes. Either
// reads its rows again, and sorts them again, on Requery.
Recordset Recordset::OpenRecordset(int type) const {
    auto& r = impl();
    if (type == dbOpenTable)
        raise(errNotSupported, QStringLiteral("Operation is not supported for this type of object."));
    const auto sortKeys = parseSort(r.sort, [&r](const QString& name) { return r.findField(name); });
    if (r.set->tableBacked && type == dbOpenDynaset) {
        auto set = tableRowSet(*r.conn, r.set->schema, false);
        for (const auto& [field, descending] : sortKeys)
            set->orderFields << r.fields[static_cast<size_t>(field)].name +
                                    (descending ? QStringLiteral(" DESC") : QString());
        return Recordset(makeRecordset(r.conn, r.name, type, set, r.fields));
    }
    auto set = std::make_shared<RowSet>();
    const int columns = static_cast<int>(r.fields.size());
    set->cells.reset(columns);
    set->serial = nextSetSerial();
    if (r.set->tableBacked) {
        // the table's rows in this set's order, as a requery will read them
        set->sql = QStringLiteral("SELECT ") + r.set->schema->selectList + QStringLiteral(" FROM ") +
                   quoteIdent(r.set->schema->name) + orderClause(r.set->orderFields);
    } else {
        set->sql = r.set->sql;
        set->parameters = r.set->parameters;
        set->sorts = r.set->sorts;
    }
    set->sorts.push_back(sortKeys);
    // The rows this set holds now, in its order.
    qint64 k = 0;
    for (int i = 0; i < r.count(); ++i) {
        const qint64 key = r.set->keys[static_cast<size_t>(i)];
        if (r.set->deleted.contains(key))
            continue;
        if (r.set->tableBacked) {
            try {
                for (const auto& v : r.row(key))
                    set->cells.append(v);
            } catch (const DbError& e) {
                if (e.number() != errRecordDeleted)
                    throw;
                continue;
            }
        } else {
            set->cells.appendRow(r.set->cells, static_cast<size_t>(key));
        }
        set->keys.push_back(k++);
    }
    set->keysLoaded = true;
    sortCells(*set, sortKeys);
    return Recordset(makeRecordset(r.conn, r.name, dbOpenSnapshot, set, r.fields));
}

// ---------------------------------------------------------------------------------------------
// Field

QString Field::Name() const {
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
