// Recordsets: adding, editing and deleting records.

#include "store/engine/detail.h"

namespace dao {

using namespace detail;

void Recordset::AddNew() {
    auto& r = impl();
    if (!r.updatable())
        raise(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    // Called before editMode is set, so whatever record was current is left before the add begins.
    r.leaveRecord();
    r.editMode = dbEditAdd;
    r.buffer.clear();
    for (const auto& f : r.fields)
        r.buffer.push_back(f.defaultValue);
    // The dirty flags mark which buffer fields the caller has set; Update writes only those, so
    // every flag starts false.
    r.dirty.assign(r.fields.size(), false);
}

void Recordset::Edit() {
    auto& r = impl();
    r.requireChangeableRecord();
    // The current row is copied into the buffer before the lock is taken, so a failed lock still
    // leaves the buffer replaced but editMode unchanged.
    r.buffer = r.row(r.curKey);
    if (!r.conn->lockRecord(r.set->schema->key, r.curKey, &r))
        raise(errRecordLocked, QStringLiteral("Could not update; the record is being edited elsewhere."));
    r.editMode = dbEditInProgress;
    // editKey pins the record being edited, so Update writes to it even if curKey changes in
    // between.
    r.editKey = r.curKey;
    r.dirty.assign(r.fields.size(), false);
}

void Recordset::Update() {
    auto& r = impl();
    if (r.editMode == dbEditNone)
        raise(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    // Checked before any statement runs, so a write is never attempted on a dead transaction.
    r.conn->checkTransactionAlive();
    const auto& schema = *r.set->schema;
    std::vector<int> changed;
    // Indices are collected in field order; the same order numbers the placeholders and the bound
    // values, so the two always line up.
    for (int i = 0; i < static_cast<int>(r.dirty.size()); ++i)
        if (r.dirty[static_cast<size_t>(i)])
            changed.push_back(i);
    // Keys this set holds in order stay good through its own change when the change cannot move
    // a record in that order: then they need not be read again.
    const bool keysWereFresh = r.set->tableType && r.keysFresh();
    bool orderKept = true;
    if (r.editMode == dbEditAdd) {
        // One character per field, '1' where it is dirty: with four fields and fields 1 and 3 set,
        // the mask is "0101", and each distinct mask gets its own cached statement.
        QByteArray mask(static_cast<qsizetype>(r.dirty.size()), '0');
        for (int i : changed)
            mask[i] = '1';
        // A reference into the map, so the prepared statement assigned below is stored in the
        // cache.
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
        // The rowid of the new row becomes its key in the set.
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
            // The new key's place in an index order is unknown here, so the keys are not marked
            // current and are read again later.
            orderKept = false;
        }
    } else {
        // With nothing changed no statement runs, but the record still becomes lastModified and
        // its lock is released.
        if (!changed.empty()) {
            QByteArray mask(static_cast<qsizetype>(r.dirty.size()), '0');
            for (int i : changed) {
                mask[i] = '1';
                // Changing a field the set is ordered by can move the record, so the held keys
                // cannot be kept as current.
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
            // After the loop n is one past the last bound value, which is the rowid placeholder.
            sqlite3_bind_int64(q.stmt, n, r.editKey);
            const int rc = sqlite3_step(q.stmt);
            if (rc != SQLITE_DONE)
                raiseSqlite(r.conn->db, rc);
            ++*r.set->changes;
        }
        r.lastModified = r.editKey;
        r.releaseLock();
    }
    // Stamping the version after this change lets the keys count as current without reading them
    // again.
    if (keysWereFresh && orderKept)
        r.set->keysVersion = r.conn->tableVersion(r.set->changes);
    // Reset only after the write succeeds; if anything above raises, the edit is still pending.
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
    // Taken and at once released: this only checks that no other recordset holds the record's
    // lock.
    if (!r.conn->lockRecord(schema.key, r.curKey, &r))
        raise(errRecordLocked, QStringLiteral("Could not delete; the record is being edited elsewhere."));
    r.conn->unlockRecord(schema.key, r.curKey, &r);

    // Where the moves go on from: the record after this one in the set's order.
    const bool keysWereFresh = r.keysFresh();
    qint64 successor = -1;
    if (keysWereFresh) {
        r.ensurePosition();
        const int next = r.liveFrom(r.pos + 1, 1);
        // -2 marks that no record follows the deleted one.
        successor = next < r.count() ? r.set->keys[static_cast<size_t>(next)] : -2;
    } else {
        // a table-type set whose keys are not at hand: ask its index
        const auto& current = r.row(r.curKey);
        QStringList columns, marks;
        for (const QString& f : std::as_const(r.set->orderFields)) {
            columns << quoteIdent(f);
            marks << QStringLiteral("?%1").arg(marks.size() + 1);
        }
        // rowid is compared last as a tie-breaker, so records with equal order values still have a
        // strict next one: (a,b,rowid) > (?1,?2,?3).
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
    // For a table-type set whose keys were current, the keys stay valid after the delete and are
    // stamped with the new version.
    if (r.set->tableType && keysWereFresh)
        r.set->keysVersion = r.conn->tableVersion(r.set->changes);
    // The deleted record stays current until the next move, which goes to its neighbour.
    r.currentDeleted = true;
    // -1 when the successor was not found, -2 when no record follows.
    r.successorKey = successor;
}

int Recordset::EditMode() const {
    return impl().editMode;
}

} // namespace dao
