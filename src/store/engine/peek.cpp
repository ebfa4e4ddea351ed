// Reading one whole number of a closed file straight from its pages (DBEngine::PeekFirstInteger).

#include "store/engine/detail.h"
#include "store/engine/pagereader.h"

#include <QFileInfo>

#include <limits>

namespace dao {

namespace {

QString textOf(const detail::StoredRow& row, size_t i) {
    const detail::StoredValue& v = row.values[i];
    return QString::fromUtf8(row.payload.constData() + v.offset, v.length);
}

// The end of a quoted name or text that starts at i (at its opening quote): the position after its
// closing quote, a doubled quote standing for one.
qsizetype pastQuoted(QStringView sql, qsizetype i) {
    const QChar open = sql[i];
    const QChar close = open == u'[' ? QChar(u']') : open;
    for (++i; i < sql.size(); ++i) {
        if (sql[i] != close)
            continue;
        if (close != u']' && i + 1 < sql.size() && sql[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// The name a column definition begins with, unquoted; empty for a table constraint.
QString definedName(QStringView definition) {
    definition = definition.trimmed();
    if (definition.isEmpty())
        return {};
    const QChar first = definition[0];
    if (first == u'"' || first == u'`' || first == u'[') {
        const qsizetype end = pastQuoted(definition, 0);
        if (end < 0)
            return {};
        QString name = definition.sliced(1, end - 2).toString();
        if (first != u'[')
            name.replace(QString(2, first), QString(first));
        return name;
    }
    qsizetype end = 0;
    while (end < definition.size() && !definition[end].isSpace() && definition[end] != u'(')
        ++end;
    const QStringView word = definition.first(end);
    for (const char* constraint : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (word.compare(QLatin1StringView(constraint), Qt::CaseInsensitive) == 0)
            return {};
    return word.toString();
}

// The position of a column among the columns a CREATE TABLE statement defines, or -1.
int columnPosition(QStringView sql, const QString& column) {
    qsizetype i = sql.indexOf(u'(');
    if (i < 0)
        return -1;
    int position = 0;
    int depth = 0;
    qsizetype start = ++i;
    for (; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'"' || c == u'`' || c == u'[' || c == u'\'') {
            const qsizetype end = pastQuoted(sql, i);
            if (end < 0)
                return -1;
            i = end - 1;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        } else if ((c == u',' || c == u')') && depth == 0) {
            const QString name = definedName(sql.sliced(start, i - start));
            if (name.isEmpty())
                return -1; // the table's constraints come after its columns
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return position;
            ++position;
            start = i + 1;
            if (c == u')')
                return -1;
        }
    }
    return -1;
}

std::optional<qint64> firstInteger(const detail::PageFile& pages, const QString& table,
                                   const QString& field) {
    std::vector<uint8_t> owned(size_t(pages.pageCount()) + 1, 0);
    std::vector<uint32_t> leaves;
    if (!pages.walkTable(1, leaves, owned))
        return std::nullopt;
    uint32_t root = 0;
    int column = -1;
    for (const uint32_t leaf : leaves) {
        int skipped = 0;
        for (const detail::StoredRow& row : pages.leafRows(leaf, &skipped, nullptr)) {
            const auto& v = row.values;
            if (v.size() != 5 || v[0].kind != detail::StoredValue::Text ||
                v[1].kind != detail::StoredValue::Text || v[3].kind != detail::StoredValue::Integer ||
                v[4].kind != detail::StoredValue::Text || textOf(row, 0) != QLatin1String("table") ||
                textOf(row, 1).compare(table, Qt::CaseInsensitive) != 0)
                continue;
            if (root != 0 || v[3].integer < 2 || v[3].integer > pages.pageCount())
                return std::nullopt;
            root = static_cast<uint32_t>(v[3].integer);
            column = columnPosition(textOf(row, 4), field);
        }
        if (skipped > 0)
            return std::nullopt;
    }
    if (root == 0 || column < 0)
        return std::nullopt;

    leaves.clear();
    if (!pages.walkTable(root, leaves, owned))
        return std::nullopt;
    std::optional<qint64> value;
    qint64 firstKey = std::numeric_limits<qint64>::max();
    for (const uint32_t leaf : leaves) {
        int skipped = 0;
        for (const detail::StoredRow& row : pages.leafRows(leaf, &skipped, nullptr)) {
            if (row.rowid >= firstKey)
                continue;
            firstKey = row.rowid;
            const auto& v = row.values;
            if (static_cast<size_t>(column) < v.size() &&
                v[static_cast<size_t>(column)].kind == detail::StoredValue::Integer)
                value = v[static_cast<size_t>(column)].integer;
            else
                value.reset(); // a default, a null or not a whole number: read the usual way
        }
        if (skipped > 0)
            return std::nullopt;
    }
    return value;
}

} // namespace

namespace DBEngine {

std::optional<qint64> PeekFirstInteger(const QString& path, const QString& table, const QString& field) {
    // A journal beside the file holds changes SQLite would first take back.
    if (!QFileInfo(path).isFile() || QFileInfo::exists(path + QStringLiteral("-journal")) ||
        QFileInfo::exists(path + QStringLiteral("-wal")))
        return std::nullopt;
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, detail::engineVfsName());
    struct Closing {
        sqlite3* db;
        ~Closing() { sqlite3_close_v2(db); }
    } closing{db};
    if (opened != SQLITE_OK)
        return std::nullopt;
    // The file as SQLite holds it: its shared lock is the one SQLite takes to read, so a file
    // another opener holds for itself is refused here as there, and no second descriptor of the
    // file is opened and closed.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return std::nullopt;
    if (file->pMethods->xLock(file, SQLITE_LOCK_SHARED) != SQLITE_OK)
        return std::nullopt;
    std::optional<qint64> value;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) == SQLITE_OK && size >= 512 && size <= (64 << 20)) {
        // The file's pages mapped into memory where SQLite can map them: nothing is copied, and
        // only the pages the walk reaches are read from the disk. Read whole otherwise.
        sqlite3_int64 mapLimit = size;
        void* mapped = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_MMAP_SIZE, &mapLimit) == SQLITE_OK &&
            file->pMethods->iVersion >= 3 &&
            file->pMethods->xFetch(file, 0, static_cast<int>(size), &mapped) != SQLITE_OK)
            mapped = nullptr;
        QByteArray bytes;
        bool read = mapped != nullptr;
        if (read) {
            bytes = QByteArray::fromRawData(static_cast<const char*>(mapped), static_cast<qsizetype>(size));
        } else {
            bytes.resize(static_cast<qsizetype>(size));
            read = file->pMethods->xRead(file, bytes.data(), static_cast<int>(size), 0) == SQLITE_OK;
        }
        if (read) {
            const detail::PageFile pages(std::move(bytes), 4096);
            if (pages.usable() && pages.headerIntact() && pages.utf8())
                value = firstInteger(pages, table, field);
        }
        if (mapped)
            file->pMethods->xUnfetch(file, 0, mapped);
    }
    file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
    return value;
}

} // namespace DBEngine

} // namespace dao
