// Recovery of a damaged timer file. The file is read page by page (pagereader), never opened through
// SQLite, so a lost header, schema page or interior page costs only the rows that were on it. Rows
// go back into a copy of the template, each in its own table and under its own key; where the
// b-tree no longer says which table a page belongs to, the shape of its records must name exactly
// one table of the template, or the page is left out.

#include "store/engine/recover.h"

#include "store/engine/detail.h"
#include "store/engine/pagereader.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace dao::detail {

namespace {

struct Stmt {
    sqlite3_stmt* stmt = nullptr;
    ~Stmt() { sqlite3_finalize(stmt); }
};

QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* raw = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return raw ? QString::fromUtf8(raw) : QString();
}

void bindText(sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// What a column of the template accepts, as the engine writes it.
struct Column {
    enum Kind { RowidAlias, Integer, YesNo, Real, Text, Any } kind = Any;
    QString name;
    int64_t min = 0, max = 0; // Integer
    int width = 0;            // Text; 0 for no limit
};

struct Table {
    QString name;
    std::vector<Column> columns;
    int templateRows = 0;
    bool autoIncrement = false;
    bool storedQueries = false; // always the template's own
    // Recovered rows by key; a key read twice with different values is dropped.
    std::map<int64_t, QByteArray> rows; // records as stored
    QSet<int64_t> disputed;
    QSet<int64_t> fromTree; // keys read through the table's own b-tree
};

Column columnFor(const QString& name, const QString& declared, bool rowidAlias) {
    Column c;
    c.name = name;
    if (rowidAlias) {
        c.kind = Column::RowidAlias;
        return c;
    }
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("YESNO"))) {
        c.kind = Column::YesNo;
    } else if (d.contains(QLatin1String("INT"))) {
        c.kind = Column::Integer;
        const bool small = d.contains(QLatin1String("SMALLINT"));
        c.min = small ? -32768 : std::numeric_limits<int64_t>::min();
        c.max = small ? 32767 : std::numeric_limits<int64_t>::max();
    } else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) ||
               d.contains(QLatin1String("TEXT"))) {
        c.kind = Column::Text;
        static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
        const auto m = width.match(d);
        if (m.hasMatch())
            c.width = m.captured(1).toInt();
    } else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
               d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("DATE"))) {
        c.kind = Column::Real;
    }
    return c;
}

// The length in UTF-16 units of valid UTF-8 text; -1 when it is not valid UTF-8.
qsizetype utf16Length(const uint8_t* s, int n) {
    qsizetype units = 0;
    for (int i = 0; i < n;) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            ++units;
            continue;
        }
        int len = 0;
        uint32_t cp = 0;
        if ((c & 0xe0) == 0xc0) {
            len = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            len = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return -1;
        }
        if (len > n - i)
            return -1;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return -1;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
            return -1;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

bool fits(const Column& c, const StoredValue& v, const QByteArray& payload) {
    if (c.kind == Column::RowidAlias)
        return v.kind == StoredValue::Null; // the key is the row's own, not in the record
    if (v.kind == StoredValue::Null || c.kind == Column::Any)
        return true;
    switch (c.kind) {
    case Column::Integer:
        return v.kind == StoredValue::Integer && v.integer >= c.min && v.integer <= c.max;
    case Column::YesNo:
        return v.kind == StoredValue::Integer && v.integer >= -1 && v.integer <= 1;
    case Column::Real:
        return v.kind == StoredValue::Integer || (v.kind == StoredValue::Real && std::isfinite(v.real));
    case Column::Text: {
        if (v.kind != StoredValue::Text)
            return false;
        const qsizetype units =
            utf16Length(reinterpret_cast<const uint8_t*>(payload.constData()) + v.offset, v.length);
        if (units < 0)
            return false; // not text this program wrote
        return c.width == 0 || units <= c.width;
    }
    default:
        return true;
    }
}

// exact: every column present, as a page of unknown table must show. Otherwise a record may end
// early (columns added to the table after it was written read as their defaults).
bool fits(const Table& t, const StoredRow& row, bool exact) {
    const size_t n = row.values.size();
    if (n == 0 || n > t.columns.size() || (exact && n != t.columns.size()))
        return false;
    if (exact && t.autoIncrement && row.rowid < 1)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!fits(t.columns[i], row.values[i], row.payload))
            return false;
    return true;
}

void addRow(Table& t, StoredRow&& row) {
    if (t.disputed.contains(row.rowid))
        return;
    auto it = t.rows.find(row.rowid);
    if (it == t.rows.end()) {
        t.rows.emplace(row.rowid, std::move(row.payload));
    } else if (it->second != row.payload) {
        // Two versions of one row (a stale copy of a page): neither can be trusted.
        t.rows.erase(it);
        t.disputed.insert(row.rowid);
    }
}

struct Template {
    std::vector<Table> tables;
    QStringList queries;
    int pageSize = 4096;
    int version = -1;
};

Template readTemplate(const QString& path) {
    Template tpl;
    Handle h;
    if (path.isEmpty() || !QFile::exists(path) ||
        sqlite3_open_v2(path.toUtf8().constData(), &h.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        raise(errFileNotFound, QStringLiteral("Could not find the template file '%1'.").arg(path));
    QStringList names;
    {
        Stmt s;
        sqlite3_prepare_v2(h.db,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                           "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                           -1, &s.stmt, nullptr);
        while (s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW) {
            names << columnText(s.stmt, 0);
            tpl.tables.emplace_back();
            tpl.tables.back().name = names.back();
            tpl.tables.back().autoIncrement =
                columnText(s.stmt, 1).contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        }
    }
    if (tpl.tables.empty())
        raise(errUnrecognizedFormat, QStringLiteral("The template file '%1' holds no tables.").arg(path));
    for (Table& t : tpl.tables) {
        t.storedQueries = t.name.compare(QLatin1String("MSysQueries"), Qt::CaseInsensitive) == 0;
        Stmt s;
        sqlite3_prepare_v2(h.db, "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid", -1, &s.stmt,
                           nullptr);
        bindText(s.stmt, 1, t.name);
        struct Raw {
            QString name, type;
            int pk;
        };
        std::vector<Raw> raw;
        int keys = 0;
        while (sqlite3_step(s.stmt) == SQLITE_ROW) {
            raw.push_back({columnText(s.stmt, 0), columnText(s.stmt, 1), sqlite3_column_int(s.stmt, 2)});
            keys += raw.back().pk > 0;
        }
        for (const Raw& r : raw)
            t.columns.push_back(
                columnFor(r.name, r.type,
                          keys == 1 && r.pk == 1 &&
                              r.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0));
        Stmt count;
        const QString sql = QStringLiteral("SELECT count(*) FROM ") + quoteIdent(t.name);
        if (sqlite3_prepare_v2(h.db, sql.toUtf8().constData(), -1, &count.stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(count.stmt) == SQLITE_ROW)
            t.templateRows = sqlite3_column_int(count.stmt, 0);
    }
    {
        Stmt s;
        if (sqlite3_prepare_v2(h.db, "SELECT \"Name\" FROM \"MSysQueries\"", -1, &s.stmt, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(s.stmt) == SQLITE_ROW)
                tpl.queries << columnText(s.stmt, 0);
    }
    {
        Stmt s;
        if (sqlite3_prepare_v2(h.db, "PRAGMA page_size", -1, &s.stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(s.stmt) == SQLITE_ROW)
            tpl.pageSize = sqlite3_column_int(s.stmt, 0);
    }
    {
        Stmt s;
        if (sqlite3_prepare_v2(h.db, "SELECT \"Version Number\" FROM \"Version\" ORDER BY rowid LIMIT 1", -1,
                               &s.stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(s.stmt) == SQLITE_ROW)
            tpl.version = sqlite3_column_int(s.stmt, 0);
    }
    return tpl;
}

Table* findTable(std::vector<Table>& tables, const QString& name) {
    for (Table& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString asText(const StoredRow& row, size_t i) {
    const StoredValue& v = row.values[i];
    return v.kind == StoredValue::Text ? QString::fromUtf8(row.payload.constData() + v.offset, v.length)
                                       : QString();
}

void bindStored(sqlite3_stmt* stmt, int index, const StoredValue& v, const QByteArray& payload) {
    switch (v.kind) {
    case StoredValue::Null:
        sqlite3_bind_null(stmt, index);
        break;
    case StoredValue::Integer:
        sqlite3_bind_int64(stmt, index, v.integer);
        break;
    case StoredValue::Real:
        sqlite3_bind_double(stmt, index, v.real);
        break;
    case StoredValue::Text:
        sqlite3_bind_text(stmt, index, payload.constData() + v.offset, v.length, SQLITE_STATIC);
        break;
    case StoredValue::Blob:
        sqlite3_bind_blob(stmt, index, payload.constData() + v.offset, v.length, SQLITE_STATIC);
        break;
    }
}

// Raises what writing the repaired file met: a full disk (SQLITE_FULL, or an I/O error for want of
// room) as one, anything else as an I/O error. Called before anything else runs on db.
[[noreturn]] void writeFailed(sqlite3* db, int rc, const QString& target) {
    if (errorNumberOf(db, rc) == errDiskFull)
        raise(errDiskFull, diskFullText());
    raise(errDiskIO, QStringLiteral("Could not write the repaired file '%1': %2")
                         .arg(target, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString()));
}

// Writes the template and the recovered rows into target.
qint64 writeRecovered(const QString& templatePath, const QString& target, Template& tpl,
                      const std::map<QString, int64_t>& sequences, RecoveryResult& result) {
    QFile::remove(target);
    Handle from;
    Handle to;
    if (sqlite3_open_v2(templatePath.toUtf8().constData(), &from.db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        raise(errFileNotFound, QStringLiteral("Could not find the template file '%1'.").arg(templatePath));
    if (sqlite3_open_v2(target.toUtf8().constData(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        engineVfsName()) != SQLITE_OK)
        raise(errCannotOpen, QStringLiteral("Could not create '%1'.").arg(target));
    sqlite3_backup* copy = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!copy)
        writeFailed(to.db, sqlite3_errcode(to.db), target);
    int rc = sqlite3_backup_step(copy, -1);
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE)
        writeFailed(to.db, rc, target);
    // The copy is thrown away on any failure and synced as a whole at the end, so it needs no
    // journal and no syncs of its own while it is written.
    if ((rc = sqlite3_exec(to.db,
                           "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536; BEGIN",
                           nullptr, nullptr, nullptr)) != SQLITE_OK)
        writeFailed(to.db, rc, target);
    // Indexes that cannot refuse a row are built once at the end, which is much faster than
    // keeping them up to date row by row; unique ones stay, so that a clash leaves a row out.
    QStringList laterIndexes;
    {
        Stmt list;
        sqlite3_prepare_v2(
            to.db,
            "SELECT m.name, m.sql FROM sqlite_master m WHERE m.type = 'index' AND m.sql IS NOT NULL "
            "AND NOT (SELECT \"unique\" FROM pragma_index_list(m.tbl_name) l WHERE l.name = m.name)",
            -1, &list.stmt, nullptr);
        QStringList drops;
        while (list.stmt && sqlite3_step(list.stmt) == SQLITE_ROW) {
            drops << QStringLiteral("DROP INDEX ") + quoteIdent(columnText(list.stmt, 0));
            laterIndexes << columnText(list.stmt, 1);
        }
        for (const QString& drop : std::as_const(drops))
            if ((rc = sqlite3_exec(to.db, drop.toUtf8().constData(), nullptr, nullptr, nullptr)) != SQLITE_OK)
                writeFailed(to.db, rc, target);
    }

    qint64 kept = 0;
    for (Table& t : tpl.tables) {
        if (t.storedQueries || t.rows.empty())
            continue;
        const QString table = quoteIdent(t.name);
        // The file's own rows take the place of the template's: a one-row table keeps the file's
        // row whatever its key, other tables the file's row of the same key.
        if (t.templateRows == 1) {
            const QString sql = QStringLiteral("DELETE FROM ") + table;
            if ((rc = sqlite3_exec(to.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr)) != SQLITE_OK)
                writeFailed(to.db, rc, target);
        } else if (t.templateRows > 1) {
            Stmt del;
            const QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE rowid = ?1");
            sqlite3_prepare_v2(to.db, sql.toUtf8().constData(), -1, &del.stmt, nullptr);
            for (const auto& [rowid, record] : t.rows) {
                sqlite3_bind_int64(del.stmt, 1, rowid);
                rc = sqlite3_step(del.stmt);
                sqlite3_reset(del.stmt);
                if (rc != SQLITE_DONE)
                    writeFailed(to.db, rc, target);
            }
        }
        std::map<size_t, Stmt> inserts; // by the number of values a record holds
        qint64 keptHere = 0;
        std::vector<StoredValue> values;
        for (const auto& [rowid, record] : t.rows) {
            if (!decodeRecord(record, values))
                continue; // read once already; cannot fail
            Stmt& insert = inserts[values.size()];
            if (!insert.stmt) {
                QStringList names{QStringLiteral("rowid")};
                QStringList marks{QStringLiteral("?1")};
                for (size_t i = 0; i < values.size(); ++i)
                    if (t.columns[i].kind != Column::RowidAlias) {
                        names << quoteIdent(t.columns[i].name);
                        marks << QStringLiteral("?%1").arg(marks.size() + 1);
                    }
                const QString sql = QStringLiteral("INSERT OR IGNORE INTO ") + table + QStringLiteral(" (") +
                                    names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                    marks.join(QLatin1Char(',')) + QLatin1Char(')');
                if ((rc = sqlite3_prepare_v2(to.db, sql.toUtf8().constData(), -1, &insert.stmt, nullptr)) !=
                    SQLITE_OK)
                    writeFailed(to.db, rc, target);
            }
            sqlite3_bind_int64(insert.stmt, 1, rowid);
            int index = 2;
            for (size_t i = 0; i < values.size(); ++i)
                if (t.columns[i].kind != Column::RowidAlias)
                    bindStored(insert.stmt, index++, values[i], record);
            rc = sqlite3_step(insert.stmt);
            sqlite3_reset(insert.stmt);
            if (rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT)
                writeFailed(to.db, rc, target);
            if (rc == SQLITE_DONE && sqlite3_changes(to.db) > 0)
                ++keptHere;
        }
        result.keptByTable.insert(t.name, keptHere);
        kept += keptHere;
    }

    // Keys are never given out twice: each sequence goes on from the highest the file knew.
    {
        Stmt raise;
        Stmt add;
        sqlite3_prepare_v2(to.db, "UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1", -1,
                           &raise.stmt, nullptr);
        sqlite3_prepare_v2(to.db, "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)", -1, &add.stmt,
                           nullptr);
        for (const Table& t : tpl.tables) {
            if (!t.autoIncrement)
                continue;
            int64_t seq = t.rows.empty() ? 0 : t.rows.rbegin()->first;
            if (auto it = sequences.find(t.name.toLower()); it != sequences.end())
                seq = std::max(seq, it->second);
            if (seq <= 0 || !raise.stmt || !add.stmt)
                continue;
            bindText(raise.stmt, 1, t.name);
            sqlite3_bind_int64(raise.stmt, 2, seq);
            rc = sqlite3_step(raise.stmt);
            sqlite3_reset(raise.stmt);
            if (rc != SQLITE_DONE)
                writeFailed(to.db, rc, target);
            if (sqlite3_changes(to.db) == 0) {
                bindText(add.stmt, 1, t.name);
                sqlite3_bind_int64(add.stmt, 2, seq);
                rc = sqlite3_step(add.stmt);
                sqlite3_reset(add.stmt);
                if (rc != SQLITE_DONE)
                    writeFailed(to.db, rc, target);
            }
        }
    }
    for (const QString& index : std::as_const(laterIndexes))
        if ((rc = sqlite3_exec(to.db, index.toUtf8().constData(), nullptr, nullptr, nullptr)) != SQLITE_OK)
            writeFailed(to.db, rc, target);
    if ((rc = sqlite3_exec(to.db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK)
        writeFailed(to.db, rc, target);
    return kept;
}

// Reads every row the pages of a damaged file still hold into tpl's tables. False when they hold
// nothing of a database: no page of one, no schema row and no row of a table.
bool readPages(const QString& damaged, Template& tpl, RecoveryResult& result,
               std::map<QString, int64_t>& sequences) {
    QByteArray bytes;
    {
        QFile f(damaged);
        if (!f.open(QIODevice::ReadOnly))
            raise(errFileNotFound, QStringLiteral("Could not read '%1'.").arg(damaged));
        bytes = f.readAll();
    }
    const PageFile pages(std::move(bytes), tpl.pageSize);
    if (!pages.usable() || !pages.utf8())
        return false;

    std::vector<uint8_t> owned(size_t(pages.pageCount()) + 1, 0);
    std::vector<uint8_t> overflow(size_t(pages.pageCount()) + 1, 0);

    // The schema: which table each root page starts.
    std::vector<uint32_t> leaves;
    const bool schemaWhole = pages.walkTable(1, leaves, owned);
    std::vector<std::pair<QString, uint32_t>> roots;
    bool schemaFound = false;
    for (uint32_t leaf : leaves) {
        int skipped = 0;
        for (const StoredRow& row : pages.leafRows(leaf, &skipped, &overflow)) {
            const auto& v = row.values;
            if (v.size() != 5 || v[0].kind != StoredValue::Text || v[1].kind != StoredValue::Text ||
                v[3].kind != StoredValue::Integer)
                continue;
            schemaFound = true;
            if (asText(row, 0) == QLatin1String("table") && v[3].integer > 1 &&
                v[3].integer <= pages.pageCount())
                roots.emplace_back(asText(row, 1), static_cast<uint32_t>(v[3].integer));
        }
    }

    // Tables whose b-tree is whole give their rows straight; the others may have pages anywhere.
    QSet<QString> incomplete;
    QSet<QString> seen;
    for (const auto& [name, root] : roots) {
        std::vector<uint32_t> tableLeaves;
        const bool whole = pages.walkTable(root, tableLeaves, owned);
        Table* t = findTable(tpl.tables, name);
        seen.insert(name.toLower());
        if (t && !whole)
            incomplete.insert(t->name);
        for (uint32_t leaf : tableLeaves) {
            int skipped = 0;
            std::vector<StoredRow> rows = pages.leafRows(leaf, &skipped, &overflow);
            if (name == QLatin1String("sqlite_sequence")) {
                for (const StoredRow& row : rows)
                    if (row.values.size() == 2 && row.values[0].kind == StoredValue::Text &&
                        row.values[1].kind == StoredValue::Integer)
                        sequences[asText(row, 0).toLower()] = row.values[1].integer;
                continue;
            }
            if (!t)
                continue;
            // A leaf none of whose records has this table's shape is another table's leaf that a
            // damaged pointer put here: it is left to the pass over unclaimed leaves, which places
            // it by its records, and the table, short of the leaf it should have had, may take
            // such leaves too.
            const bool misplaced =
                !rows.empty() && std::none_of(rows.begin(), rows.end(),
                                              [t](const StoredRow& r) { return fits(*t, r, false); });
            if (misplaced) {
                owned[leaf] = 0;
                incomplete.insert(t->name);
                continue;
            }
            for (StoredRow& row : rows) {
                if (fits(*t, row, false)) {
                    t->fromTree.insert(row.rowid);
                    addRow(*t, std::move(row));
                } else
                    ++skipped;
            }
            result.rowsUnreadable += skipped;
        }
    }
    for (const Table& t : tpl.tables)
        if (!schemaWhole || !seen.contains(t.name.toLower()))
            incomplete.insert(t.name);

    // Free pages hold no rows, unless a b-tree reaches them: such a page is the b-tree's whatever
    // the freelist says (a damaged freelist names live pages), and only the others stay out of the
    // pass over unclaimed leaves below.
    for (uint32_t free : pages.freelistPages(owned))
        owned[free] = 1;

    // Leaves no b-tree reached: their records must fit exactly one table that may have lost pages.
    std::vector<Table*> candidates;
    for (Table& t : tpl.tables)
        if (incomplete.contains(t.name))
            candidates.push_back(&t);
    for (uint32_t page = 2; page <= pages.pageCount() && !candidates.empty(); ++page) {
        if (owned[page] || overflow[page] || pages.pageKind(page) != 13)
            continue;
        int skipped = 0;
        std::vector<StoredRow> rows = pages.leafRows(page, &skipped, &overflow);
        std::vector<Table*> fitting = candidates;
        std::vector<StoredRow> sound;
        for (StoredRow& row : rows) {
            std::vector<Table*> mine;
            for (Table* t : fitting)
                if (fits(*t, row, true))
                    mine.push_back(t);
            if (mine.empty()) {
                // fits none of the tables still in the running: a damaged cell, or another table
                bool fitsAny = false;
                for (Table* t : candidates)
                    fitsAny = fitsAny || fits(*t, row, true);
                if (!fitsAny) {
                    ++skipped;
                    continue;
                }
                fitting.clear();
                sound.push_back(std::move(row));
                continue;
            }
            fitting = mine;
            sound.push_back(std::move(row));
        }
        result.rowsUnreadable += skipped;
        if (sound.empty())
            continue;
        if (fitting.size() != 1) {
            result.rowsUnplaced += static_cast<qint64>(sound.size());
            continue;
        }
        Table& t = *fitting.front();
        for (StoredRow& row : sound) {
            if (t.fromTree.contains(row.rowid))
                continue; // the b-tree's own copy is the current one
            addRow(t, std::move(row));
        }
        owned[page] = 1;
    }

    qint64 rowsFound = 0;
    for (const Table& t : tpl.tables)
        if (!t.storedQueries)
            rowsFound += static_cast<qint64>(t.rows.size());
    return schemaFound || rowsFound > 0;
}

} // namespace

RecoveryResult recoverTimerFile(const QString& damaged, const QString& templatePath, const QString& target) {
    Template tpl = readTemplate(templatePath);
    RecoveryResult result;
    std::map<QString, int64_t> sequences; // lower-case table name -> highest key given
    if (!readPages(damaged, tpl, result, sequences))
        raise(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(damaged));

    try {
        result.rowsKept = writeRecovered(templatePath, target, tpl, sequences, result);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    return result;
}

bool holdsDatabase(const QString& path, const QString& templatePath) {
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        if (f.read(16) == QByteArray("SQLite format 3\0", 16))
            return true;
    }
    try {
        Template tpl = readTemplate(templatePath);
        RecoveryResult result;
        std::map<QString, int64_t> sequences;
        return readPages(path, tpl, result, sequences);
    } catch (const DbError&) {
        return false;
    }
}

bool timerFileUsable(const QString& path, const QString& templatePath, bool checkPages) {
    Template tpl;
    try {
        tpl = readTemplate(templatePath);
    } catch (const DbError&) {
        return false;
    }
    {
        Handle h;
        try {
            h.db = openExclusive(path);
        } catch (const DbError&) {
            return false;
        }
        Stmt check;
        if (checkPages &&
            (sqlite3_prepare_v2(h.db, "PRAGMA quick_check(1)", -1, &check.stmt, nullptr) != SQLITE_OK ||
             sqlite3_step(check.stmt) != SQLITE_ROW || columnText(check.stmt, 0) != QLatin1String("ok")))
            return false;
    }
    try {
        Database db = DBEngine::Workspaces(0).OpenDatabase(path, true);
        bool usable = true;
        for (const Table& t : tpl.tables)
            db.OpenRecordset(t.name, dbOpenTable).Close();
        auto version = db.OpenRecordset(QStringLiteral("Version"), dbOpenDynaset);
        if (version.RecordCount() == 0) {
            usable = false;
        } else {
            const QVariant number = version.value(QStringLiteral("Version Number"));
            usable = !number.isNull() && (tpl.version < 0 || number.toInt() <= tpl.version);
        }
        version.Close();
        for (const QString& name : std::as_const(tpl.queries))
            if (usable)
                db.QueryDefs(name).Close();
        db.Close();
        return usable;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace dao::detail
