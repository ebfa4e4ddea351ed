// Recordsets: indexes and Seek, FindFirst and FindNext, and sorted copies.

#include "store/engine/detail.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dao {

using namespace detail;

QString Recordset::Index() const {
    return impl().indexName;
}

void Recordset::setIndex(const QString& name) {
    auto& r = impl();
    if (!r.set->tableType)
        raise(errNotSupported, QStringLiteral("Operation is not supported for this type of object."));
    const IndexInfo* index = r.conn->findIndex(*r.set->schema, name);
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
    const IndexInfo* index = r.conn->findIndex(*r.set->schema, r.indexName);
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

// A copied cell's value as a number compares it: nothing for a null, a text that is no number,
// or a value that is not a number at all (NaN, which no order can hold).
std::optional<double> numberOf(const CellStore& cells, size_t row, int column) {
    std::optional<double> number = cells.numberAt(row, column);
    if (!number) {
        const QVariant v = cells.at(row, column);
        if (v.isNull() || !v.isValid())
            return std::nullopt;
        bool ok = false;
        const double d =
            v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        number = d;
    }
    if (std::isnan(*number))
        return std::nullopt;
    return number;
}

// A hash of a case-folded text (FNV-1a over its UTF-16 units).
quint64 foldedHash(QStringView folded) {
    quint64 hash = 14695981039346656037ull;
    for (const QChar ch : folded) {
        hash ^= ch.unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

// The hash of the folded text a copied cell reads as; nothing for a null. A text of ASCII alone is
// hashed from its bytes, lower-cased as they are, which is what folding it gives.
std::optional<quint64> foldedHashOf(const CellStore& cells, size_t row, int column) {
    if (const std::optional<QByteArray> bytes = cells.textAt(row, column)) {
        quint64 hash = 14695981039346656037ull;
        bool ascii = true;
        for (const char byte : *bytes) {
            if (static_cast<unsigned char>(byte) >= 0x80) {
                ascii = false;
                break;
            }
            hash ^= static_cast<quint64>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            hash *= 1099511628211ull;
        }
        if (ascii)
            return hash;
    }
    const QVariant v = cells.at(row, column);
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return foldedHash(v.toString().toCaseFolded());
}

// Searches of one column of copied rows answered by reading the column through before a lookup is
// made for it: a read through of numbers costs about a thirtieth of sorting the column (a read
// through of texts, which compares their ASCII letters in place until the first that differs, still
// less of hashing them all), so a window that looks up one entry per list each time it is shown
// makes no lookup, and a column searched again and again pays at most about twice what the lookup
// alone would cost.
constexpr int kScansBeforeLookup = 32;

// Visits, in ascending order from position from, the positions of copied rows whose value equals
// the criterion's, from a lookup built once per set, until visit returns true. False when the
// criterion is not one a lookup answers (the rows are then searched one by one).
bool copiedCandidates(RecordsetImpl& r, const Criterion& c, int from, const std::function<bool(int)>& visit) {
    if (c.op != Criterion::Equal)
        return false;
    auto& set = *r.set;
    if (c.numeric) {
        const double wanted = c.value.toDouble();
        if (std::isnan(wanted))
            return false;
        const int n = static_cast<int>(set.keys.size());
        auto it = set.numberLookups.find(c.field);
        if (it == set.numberLookups.end()) {
            if (int& scans = set.numberScans[c.field]; scans < kScansBeforeLookup) {
                ++scans;
                const auto end = static_cast<size_t>(n);
                for (auto i = static_cast<size_t>(std::max(from, 0));
                     (i = set.cells.findNumberOrText(c.field, wanted, i, end)) < end; ++i) {
                    const auto d = numberOf(set.cells, i, c.field);
                    if (d && *d == wanted && visit(static_cast<int>(i)))
                        return true;
                }
                return true;
            }
            std::vector<std::pair<double, int>> lookup;
            lookup.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                if (const auto d = numberOf(set.cells, static_cast<size_t>(i), c.field))
                    lookup.emplace_back(*d, i);
            // -0 and 0 are one value here, as they are to ==; equal values stay in position order
            std::sort(lookup.begin(), lookup.end());
            it = set.numberLookups.insert(c.field, std::move(lookup));
        }
        const auto& lookup = it.value();
        for (auto at = std::lower_bound(lookup.begin(), lookup.end(), std::make_pair(wanted, from));
             at != lookup.end() && at->first == wanted; ++at)
            if (visit(at->second))
                return true;
        return true;
    }
    // A text cell is a match when its case-folded text equals the criterion's and the criterion's
    // comparison (matches, which the visit applies) takes it; NULLs never are.
    const QString folded = c.text.toCaseFolded();
    const int n = static_cast<int>(set.keys.size());
    // Whether a copied cell reads as a text that folds to the wanted one.
    auto foldsToWanted = [&set, &c, &folded](size_t row) {
        const QVariant v = set.cells.at(row, c.field);
        return !v.isNull() && v.isValid() && v.toString().toCaseFolded() == folded;
    };
    auto it = set.textLookups.find(c.field);
    if (it == set.textLookups.end()) {
        if (int& scans = set.textScans[c.field]; scans < kScansBeforeLookup) {
            ++scans;
            const auto end = static_cast<size_t>(n);
            for (auto i = static_cast<size_t>(std::max(from, 0));
                 (i = set.cells.findTextFoldingTo(c.field, folded, i, end)) < end; ++i) {
                if (foldsToWanted(i) && visit(static_cast<int>(i)))
                    return true;
            }
            return true;
        }
        std::vector<std::pair<quint64, int>> lookup;
        lookup.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            if (const auto hash = foldedHashOf(set.cells, static_cast<size_t>(i), c.field))
                lookup.emplace_back(*hash, i);
        std::sort(lookup.begin(), lookup.end());
        it = set.textLookups.insert(c.field, std::move(lookup));
    }
    const auto& lookup = it.value();
    const quint64 wantedHash = foldedHash(folded);
    for (auto at = std::lower_bound(lookup.begin(), lookup.end(), std::make_pair(wantedHash, from));
         at != lookup.end() && at->first == wantedHash; ++at)
        if (foldsToWanted(static_cast<size_t>(at->second)) && visit(at->second))
            return true;
    return true;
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
    } else {
        int found = -1;
        const bool answered = copiedCandidates(r, c, from, [&](int at) {
            if (!matches(c, r.set->cells.at(static_cast<size_t>(at), c.field)))
                return false;
            found = at;
            return true;
        });
        if (answered) {
            if (found < 0) {
                r.noMatch = true;
                return;
            }
            return place(found);
        }
        // A typed prefix: the column is read through in the cell store, and only the rows whose
        // ASCII letters agree with the prefix are made into values and compared. A column whose
        // texts are mostly outside ASCII would make values of most rows on every search: it is
        // searched through a column of values made once, and so is one whose reading through
        // made values of many rows after all.
        if (c.op == Criterion::Like && c.prefixOnly && !r.set->likeChecked.contains(c.field)) {
            r.set->likeChecked.insert(c.field);
            if (!r.set->cells.mostlyAscii(c.field, static_cast<size_t>(r.count())))
                r.set->likeByValues.insert(c.field);
        }
        if (c.op == Criterion::Like && c.prefixOnly && !r.set->likeByValues.contains(c.field)) {
            QString folded = c.prefix;
            for (QChar& ch : folded)
                ch = ch.toCaseFolded();
            const auto& cells = r.set->cells;
            const auto end = static_cast<size_t>(r.count());
            size_t made = 0;
            for (auto i = static_cast<size_t>(std::max(from, 0));
                 (i = cells.findTextStartingWith(c.field, folded, i, end)) < end; ++i) {
                if (++made > end / 8) {
                    r.set->likeByValues.insert(c.field);
                    break;
                }
                if (matches(c, cells.at(i, c.field)))
                    return place(static_cast<int>(i));
            }
            if (!r.set->likeByValues.contains(c.field)) {
                r.noMatch = true;
                return;
            }
        }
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
        return Recordset(makeRecordset(r.conn, r.name, type, set, r.fields, r.names));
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
    return Recordset(makeRecordset(r.conn, r.name, dbOpenSnapshot, set, r.fields, r.names));
}

} // namespace dao
