// Errors, field types and the conversion of values between the program and SQLite.

#include "store/engine/detail.h"

#include <algorithm>
#include <bit>

#include <QDate>
#include <QDateTime>

#include <cerrno>
#include <cmath>
#include <limits>

namespace dao {

DbError::DbError(int number, QString description)
    : number_(number), description_(std::move(description)),
      what_(QStringLiteral("%1: %2").arg(number).arg(description_).toStdString()) {}

// Returns -1, 0 or 1. ':' compares as 1, below every other character but NUL, so "Job:1" sorts
// before "Job 1" (1 is less than space, 32). Letters A-Z fold, so "abc" against "ABD" gives -1. A
// surrogate pair is one code point and uses two code units.
int compareListText(QStringView a, QStringView b) {
    // code points in order (which is UTF-8 byte order, as the SQLite collation compares), with
    // ':' first and A-Z folded; a lone surrogate stands for U+FFFD, as in UTF-8
    auto next = [](QStringView s, qsizetype& i) -> char32_t {
        const char16_t c = s[i++].unicode();
        if (QChar::isHighSurrogate(c) && i < s.size() && QChar::isLowSurrogate(s[i].unicode()))
            return QChar::surrogateToUcs4(c, s[i++].unicode());
        if (QChar::isSurrogate(c))
            return 0xFFFD;
        if (c == u':')
            return 1;
        if (c >= u'A' && c <= u'Z')
            return c + (u'a' - u'A');
        return c;
    };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = next(a, i);
        const char32_t y = next(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One side ran out while all compared points were equal, so the shorter text comes first: "ab"
    // before "abc".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

QString DbError::diskFullText() {
    return QStringLiteral("Not enough space on disk.");
}

namespace detail {

void raise(int number, const QString& description) {
    throw DbError(number, description);
}

int errorNumberFor(int sqliteCode) {
    // The low byte of an extended code is its primary code, e.g. SQLITE_IOERR_WRITE reads as
    // SQLITE_IOERR and gives errDiskIO. Among constraint failures, only unique and primary-key
    // violations become errDuplicateKey.
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return errOpenedExclusively;
    case SQLITE_FULL:
        return errDiskFull;
    case SQLITE_READONLY:
        return errReadOnly;
    case SQLITE_CANTOPEN:
        return errFileNotFound;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return errUnrecognizedFormat;
    case SQLITE_IOERR:
        return errDiskIO;
    case SQLITE_CONSTRAINT:
        if (sqliteCode == SQLITE_CONSTRAINT_UNIQUE || sqliteCode == SQLITE_CONSTRAINT_PRIMARYKEY)
            return errDuplicateKey;
        return errEngine;
    default:
        return errEngine;
    }
}

// A write the disk has no room for comes as SQLITE_FULL, or (from a sync or a write the file system
// refuses otherwise) as an I/O error whose cause is ENOSPC or EDQUOT: a full disk either way, not
// damage.
// SQLite's own record of the cause is read first; where it lost it (at a commit, SQLite reads it only
// after its rollback), the cause the engine's file system kept as it refused the call.
int errorNumberOf(sqlite3* db, int sqliteCode) {
    const int number = errorNumberFor(sqliteCode);
    // Only an I/O error is looked at again; SQLITE_FULL already maps to errDiskFull.
    if (number == errDiskIO) {
        const auto full = [](int cause) { return cause == ENOSPC || cause == EDQUOT; };
        if ((db && full(sqlite3_system_errno(db))) || full(refusalCause(sqliteCode)))
            return errDiskFull;
    }
    return number;
}

void raiseSqlite(sqlite3* db, int rc, const QString& context) {
    // Full-disk and duplicate-key errors get fixed texts; otherwise the connection's message is
    // used, or, with no connection, SQLite's generic text for rc. A non-empty context is put in
    // front, followed by ": ".
    const int number = errorNumberOf(db, rc);
    QString text;
    switch (number) {
    case errDiskFull:
        text = diskFullText();
        break;
    case errDuplicateKey:
        text = QStringLiteral("The changes you requested to the table were not successful because they "
                              "would create duplicate values in the index or primary key.");
        break;
    default:
        text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        break;
    }
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    raise(number, text);
}

QString quoteIdent(const QString& name) {
    // Doubles each quote and wraps the result in quotes, e.g. a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

bool isDeclSpace(QChar c) {
    // Space plus tab, line feed, vertical tab, form feed and carriage return (U+0009 to U+000D).
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The width of a sized text declaration ("TEXT(41)", "VARCHAR (10)", "CHAR( 5 ) NOT NULL"): the
// digits between the brackets; false when the declaration does not begin so. Read by hand: the
// regular expression this replaces was compiled on the first table a process opened.
bool declaredTextWidth(QStringView d, QStringView* digits) {
    // Expects the declaration upper-cased, as fieldTypeFromDecl gives it. "CHARACTER(5)" is
    // refused, since an 'A' follows CHAR where '(' is needed. Anything after ')' is ignored, such
    // as NOT NULL.
    qsizetype i = 0;
    for (const QLatin1StringView word :
         {QLatin1StringView("TEXT"), QLatin1StringView("VARCHAR"), QLatin1StringView("CHAR")})
        if (d.startsWith(word)) {
            i = word.size();
            break;
        }
    if (i == 0)
        return false;
    const auto skipSpace = [&] {
        while (i < d.size() && isDeclSpace(d[i]))
            ++i;
    };
    skipSpace();
    if (i >= d.size() || d[i] != u'(')
        return false;
    ++i;
    skipSpace();
    const qsizetype first = i;
    while (i < d.size() && d[i] >= u'0' && d[i] <= u'9')
        ++i;
    if (i == first)
        return false;
    *digits = d.sliced(first, i - first);
    skipSpace();
    return i < d.size() && d[i] == u')';
}

} // namespace

FieldType fieldTypeFromDecl(const QString& declared, int* size) {
    *size = 0;
    // The order of the tests decides the type: SMALLINT must be tried before the general "INT"
    // test, and the floating-point names before it too. "INTEGER" or "BIGINT" gives Long. Plain
    // "TEXT" and an empty declaration fall through to Memo.
    const QString d = declared.trimmed().toUpper();
    if (QStringView digits; declaredTextWidth(d, &digits)) {
        *size = digits.toInt();
        return FieldType::Text;
    }
    if (d.startsWith(QLatin1String("SMALLINT")))
        return FieldType::Integer;
    if (d.startsWith(QLatin1String("YESNO")))
        return FieldType::Boolean;
    if (d.startsWith(QLatin1String("DATETIME")))
        return FieldType::Date;
    if (d.startsWith(QLatin1String("DOUBLE")) || d.startsWith(QLatin1String("REAL")) ||
        d.startsWith(QLatin1String("FLOAT")))
        return FieldType::Double;
    if (d.contains(QLatin1String("INT")))
        return FieldType::Long;
    if (d.startsWith(QLatin1String("BLOB")))
        return FieldType::Binary;
    return FieldType::Memo;
}

FieldType dynamicType(sqlite3_value* value) {
    // The type is taken from the value's storage class alone; text and NULL both give Memo.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return FieldType::Long;
    case SQLITE_FLOAT:
        return FieldType::Double;
    case SQLITE_BLOB:
        return FieldType::Binary;
    default:
        return FieldType::Memo;
    }
}

namespace {

Cell wholeCell(qint64 v) {
    // Values that fit 32 bits are Int, others Int64, e.g. 5 is Int and 3000000000 is Int64; bits
    // holds the two's-complement pattern.
    const bool fits = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    return {fits ? Cell::Int : Cell::Int64, false, static_cast<quint64>(v), nullptr};
}

Cell doubleCell(double v) {
    return {Cell::Double, false, std::bit_cast<quint64>(v), nullptr};
}

} // namespace

Cell readCell(sqlite3_value* value, FieldType type) {
    // For text and blob values, the cell points into SQLite's own buffer. It must be used or
    // copied before the statement steps or resets.
    const int storage = sqlite3_value_type(value);
    if (storage == SQLITE_NULL)
        return {};
    switch (type) {
    case FieldType::Boolean:
        // Any non-zero value gives -1 (all bits set) and zero gives 0; a text such as "abc" reads
        // as 0.
        return {Cell::Int, false, sqlite3_value_int64(value) != 0 ? static_cast<quint64>(qint64{-1}) : 0,
                nullptr};
    case FieldType::Integer:
    case FieldType::Long:
        if (storage == SQLITE_TEXT || storage == SQLITE_FLOAT)
            break; // an expression column that holds something else: give it as it is
        return wholeCell(sqlite3_value_int64(value));
    case FieldType::Double:
    case FieldType::Date:
        // Integer storage is turned into a double here; only text storage falls through to the
        // second switch.
        if (storage == SQLITE_TEXT)
            break;
        return doubleCell(sqlite3_value_double(value));
    case FieldType::Binary: {
        // the data first, then its length (asking for the data may convert the value)
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        return {Cell::Bytes, false, static_cast<quint64>(sqlite3_value_bytes(value)), data};
    }
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    // This switch is reached for Text and Memo fields and for storage that does not match the
    // declared type; the value is given by its storage class.
    switch (storage) {
    case SQLITE_INTEGER:
        return wholeCell(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return doubleCell(sqlite3_value_double(value));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        // converted marks text that SQLite made from a blob, or text in a field of another type.
        // CellStore::append then sends such text through QString, re-encoding it, instead of
        // copying the bytes.
        const bool converted = storage == SQLITE_BLOB || (type != FieldType::Text && type != FieldType::Memo);
        return {Cell::Text, converted, static_cast<quint64>(sqlite3_value_bytes(value)), text};
    }
    }
}

QVariant Cell::toVariant() const {
    switch (kind) {
    case Null:
        return {};
    case Int:
        // Int keeps only the low 32 bits, which wholeCell set from a value known to fit.
        return QVariant(static_cast<int>(static_cast<qint64>(bits)));
    case Int64:
        return QVariant(static_cast<qint64>(bits));
    case Double:
        return QVariant(std::bit_cast<double>(bits));
    case Text:
        return QString::fromUtf8(data, static_cast<qsizetype>(bits));
    case Bytes:
        return QByteArray(data, static_cast<qsizetype>(bits));
    }
    return {};
}

QVariant readColumn(sqlite3_stmt* stmt, int column, FieldType type) {
    return readCell(sqlite3_column_value(stmt, column), type).toVariant();
}

namespace {

[[noreturn]] void conversionError(const FieldInfo& field) {
    raise(errConversion, QStringLiteral("Data type conversion error (field '%1').").arg(field.name));
}

qint64 toWhole(const FieldInfo& field, const QVariant& value) {
    // Bool gives -1 or 0. Doubles round half to even, so 2.5 gives 2 and 3.5 gives 4. Trimmed
    // strings try whole numbers first: " 42 " gives 42, "2.5" is read as a double and gives 2, and
    // "abc" raises a conversion error.
    bool ok = false;
    qint64 result = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The limit stays below 2^63 (about 9.223e18), so the cast cannot overflow; NaN and
        // infinities are refused too.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            raise(errNumericOverflow, QStringLiteral("Numeric field overflow (field '%1').").arg(field.name));
        return static_cast<qint64>(std::nearbyint(d)); // halves to even, as the engine converts
    }
    case QMetaType::QString: {
        const QString s = value.toString().trimmed();
        result = s.toLongLong(&ok);
        if (!ok) {
            const double d = s.toDouble(&ok);
            if (ok)
                return toWhole(field, QVariant(d));
        }
        break;
    }
    default:
        result = value.toLongLong(&ok);
        break;
    }
    if (!ok)
        conversionError(field);
    return result;
}

double toDouble(const FieldInfo& field, const QVariant& value) {
    // Dates become days since 1899-12-30 plus the fraction of the day, e.g. 1900-01-01 gives 2 and
    // 1900-01-01 12:00 gives 2.5. Earlier dates are negative, and their time still adds, so
    // 1899-12-29 06:00 gives -0.75.
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate epoch(1899, 12, 30);
        return static_cast<double>(epoch.daysTo(value.toDate()));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QDate epoch(1899, 12, 30);
        return static_cast<double>(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0;
    default:
        break;
    }
    bool ok = false;
    const double d =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok)
        conversionError(field);
    return d;
}

} // namespace

QVariant convertForField(const FieldInfo& field, const QVariant& value) {
    // Null or invalid input always stays null, whatever the field's type.
    if (value.isNull() || !value.isValid())
        return {};
    switch (field.type) {
    case FieldType::Boolean: {
        // "true", "yes", "false" and "no" are matched in any case; anything else goes through
        // toWhole, so "2" gives -1.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("yes"))
                return QVariant(-1);
            if (s == QLatin1String("false") || s == QLatin1String("no"))
                return QVariant(0);
        }
        return QVariant(toWhole(field, value) != 0 ? -1 : 0);
    }
    case FieldType::Integer: {
        const qint64 v = toWhole(field, value);
        // Integer fields hold -32768 to 32767; Long fields hold the 32-bit range.
        if (v < -32768 || v > 32767)
            raise(errNumericOverflow, QStringLiteral("Numeric field overflow (field '%1').").arg(field.name));
        return QVariant(static_cast<int>(v));
    }
    case FieldType::Long: {
        const qint64 v = toWhole(field, value);
        if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            raise(errNumericOverflow, QStringLiteral("Numeric field overflow (field '%1').").arg(field.name));
        return QVariant(static_cast<int>(v));
    }
    case FieldType::Double:
    case FieldType::Date:
        return QVariant(toDouble(field, value));
    case FieldType::Binary:
        return QVariant(value.toByteArray());
    case FieldType::Text:
    case FieldType::Memo: {
        QString s;
        if (value.typeId() == QMetaType::Double)
            s = QString::number(value.toDouble(), 'g', 15);
        else
            s = value.toString();
        // Length is counted in UTF-16 code units, e.g. "abcdef" in a field of size 5 raises
        // errFieldTooSmall.
        if (field.type == FieldType::Text && field.size > 0 && s.size() > field.size)
            raise(errFieldTooSmall, QStringLiteral("The field '%1' is too small to accept the amount of data "
                                                   "you attempted to add (%2 characters, at most %3).")
                                        .arg(field.name)
                                        .arg(s.size())
                                        .arg(field.size));
        return QVariant(s);
    }
    }
    return value;
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    // Bool binds as -1 or 0, and every integer type binds as int64. Dates become day numbers
    // through a temporary Date field, byte arrays bind as blobs, and anything else binds as the
    // text of toString(). Failures are raised through the statement's own connection.
    int rc = SQLITE_OK;
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, index, value.toBool() ? -1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            FieldInfo f;
            f.type = FieldType::Date;
            rc = sqlite3_bind_double(stmt, index, convertForField(f, value).toDouble());
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        raiseSqlite(sqlite3_db_handle(stmt), rc);
}

} // namespace detail
} // namespace dao

// ---------------------------------------------------------------------------------------------
// CellStore

namespace dao::detail {

void CellStore::reset(int columns) {
    // Drops every cell and fixes the row width that cellIndex uses; clear keeps the vectors'
    // capacity.
    values_.clear();
    kinds_.clear();
    bytes_.clear();
    columns_ = columns;
}

void CellStore::reserveLike(const CellStore& other) {
    // a little over, so that a few rows added since do not double the room taken
    auto roomFor = [](size_t size) { return size + size / 16 + 64; };
    values_.reserve(roomFor(other.values_.size()));
    kinds_.reserve(roomFor(other.kinds_.size()));
    bytes_.reserve(roomFor(other.bytes_.size()));
}

void CellStore::appendBytes(Kind kind, const char* data, qsizetype length) {
    // The packed value holds the offset into bytes_ in its low 32 bits and the length in its high
    // 32 bits, e.g. offset 100 and length 5 give 5 << 32 | 100. An empty text records its offset
    // and adds no bytes.
    const auto offset = static_cast<quint64>(static_cast<quint32>(bytes_.size()));
    push(kind, offset | (static_cast<quint64>(static_cast<quint32>(length)) << 32));
    if (length > 0)
        bytes_.insert(bytes_.end(), data, data + length);
}

void CellStore::append(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return push(Null, 0);
    // Only Int, LongLong, Double and QByteArray are kept as they are; any other type, such as bool
    // or uint, is stored as the UTF-8 of its toString().
    switch (value.typeId()) {
    case QMetaType::Int:
        return push(Int, static_cast<quint64>(static_cast<qint64>(value.toInt())));
    case QMetaType::LongLong:
        return push(Int64, static_cast<quint64>(value.toLongLong()));
    case QMetaType::Double:
        return push(Double, std::bit_cast<quint64>(value.toDouble()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return appendBytes(Bytes, bytes.constData(), bytes.size());
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return appendBytes(Text, text.constData(), text.size());
    }
    }
}

void CellStore::append(const Cell& cell) {
    // Numbers and nulls copy their bits. Text SQLite converted goes through QVariant, and other
    // text or bytes are copied from SQLite's buffer.
    switch (cell.kind) {
    case Null:
    case Int:
    case Int64:
    case Double:
        return push(cell.kind, cell.bits);
    case Text:
        if (cell.converted)
            return append(cell.toVariant());
        [[fallthrough]];
    case Bytes:
        return appendBytes(cell.kind, cell.data, static_cast<qsizetype>(cell.bits));
    }
}

void CellStore::appendColumn(sqlite3_stmt* stmt, int column, FieldType type) {
    append(readCell(sqlite3_column_value(stmt, column), type));
}

void CellStore::appendRow(const CellStore& from, size_t row) {
    // Uses from's column count, so both stores must have the same row width. Byte cells get new
    // offsets in this store's bytes_.
    for (int c = 0; c < from.columns_; ++c) {
        const size_t i = from.cellIndex(row, c);
        const Kind kind = from.kinds_[i];
        const quint64 bits = from.values_[i];
        if (kind == Text || kind == Bytes)
            appendBytes(kind, from.bytesAt(bits), static_cast<qsizetype>(bits >> 32));
        else
            push(kind, bits);
    }
}

QVariant CellStore::at(size_t row, int column) const {
    const size_t i = cellIndex(row, column);
    const quint64 bits = values_[i];
    switch (kinds_[i]) {
    case Null:
        return {};
    case Int:
        return QVariant(static_cast<int>(static_cast<qint64>(bits)));
    case Int64:
        return QVariant(static_cast<qint64>(bits));
    case Double:
        return QVariant(std::bit_cast<double>(bits));
    case Text:
        return QString::fromUtf8(bytesAt(bits), static_cast<qsizetype>(bits >> 32));
    case Bytes:
        return QByteArray(bytesAt(bits), static_cast<qsizetype>(bits >> 32));
    }
    return {};
}

std::optional<double> CellStore::numberAt(size_t row, int column) const {
    // Null, Text and Bytes give no number.
    const size_t i = cellIndex(row, column);
    const quint64 bits = values_[i];
    switch (kinds_[i]) {
    case Int:
        return static_cast<double>(static_cast<int>(static_cast<qint64>(bits)));
    case Int64:
        return static_cast<double>(static_cast<qint64>(bits));
    case Double:
        return std::bit_cast<double>(bits);
    default:
        return std::nullopt;
    }
}

// Returns the first row in [from, end) whose number equals wanted as a double (Int 3 matches 3.0),
// or the first Text or Bytes row, which the caller compares itself. Nulls are skipped; end means
// none was found. A NaN wanted never matches a number.
size_t CellStore::findNumberOrText(int column, double wanted, size_t from, size_t end) const {
    for (size_t row = from; row < end; ++row) {
        const size_t i = cellIndex(row, column);
        const quint64 bits = values_[i];
        switch (kinds_[i]) {
        case Null:
            break;
        case Int:
            if (static_cast<double>(static_cast<int>(static_cast<qint64>(bits))) == wanted)
                return row;
            break;
        case Int64:
            if (static_cast<double>(static_cast<qint64>(bits)) == wanted)
                return row;
            break;
        case Double:
            if (std::bit_cast<double>(bits) == wanted)
                return row;
            break;
        case Text:
        case Bytes:
            return row;
        }
    }
    return end;
}

namespace {

char16_t asciiLower(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? char16_t(byte + ('a' - 'A')) : char16_t(byte);
}

} // namespace

// folded is the caller's lower-cased target. Skips nulls and ASCII texts that clearly differ, and
// returns non-text rows and texts with non-ASCII bytes for the caller to check. For "job 3": "JOB
// 3" matches, "Job 4" fails the last-letter test, and "Jöb 3" is returned at the ö.
size_t CellStore::findTextFoldingTo(int column, QStringView folded, size_t from, size_t end) const {
    const auto wanted = static_cast<size_t>(folded.size());
    for (size_t row = from; row < end; ++row) {
        const size_t i = cellIndex(row, column);
        const Kind kind = kinds_[i];
        if (kind == Null)
            continue;
        if (kind != Text)
            return row;
        const quint64 bits = values_[i];
        const auto* text = reinterpret_cast<const unsigned char*>(bytesAt(bits));
        const auto length = static_cast<size_t>(bits >> 32);
        // A text whose last letter is ASCII folds to a text that ends in that letter lower-cased:
        // names that share their start (a list's "Customer 00012:Job 3") mostly differ there.
        if (length > 0 && text[length - 1] < 0x80 &&
            (wanted == 0 ||
             folded[static_cast<qsizetype>(wanted - 1)].unicode() != asciiLower(text[length - 1])))
            continue;
        size_t at = 0;
        for (; at < length; ++at) {
            const unsigned char byte = text[at];
            if (byte >= 0x80)
                return row; // the rest is folded and compared by the caller
            if (at >= wanted || folded[static_cast<qsizetype>(at)].unicode() != asciiLower(byte))
                break;
        }
        // A whole match needs equal lengths: "job" against "job 3" stops with at equal to length
        // but short of wanted.
        if (at == length && length == wanted)
            return row;
    }
    return end;
}

// Only the first min(length, prefix) bytes are compared, and at must reach the prefix length. For
// "cu", "Customer" matches but "C" does not; an empty prefix matches the first non-null row.
size_t CellStore::findTextStartingWith(int column, QStringView foldedPrefix, size_t from, size_t end) const {
    const auto wanted = static_cast<size_t>(foldedPrefix.size());
    for (size_t row = from; row < end; ++row) {
        const size_t i = cellIndex(row, column);
        const Kind kind = kinds_[i];
        if (kind == Null)
            continue;
        if (kind != Text)
            return row;
        const quint64 bits = values_[i];
        const auto* text = reinterpret_cast<const unsigned char*>(bytesAt(bits));
        const size_t length = std::min(static_cast<size_t>(bits >> 32), wanted);
        size_t at = 0;
        for (; at < length; ++at) {
            const unsigned char byte = text[at];
            if (byte >= 0x80)
                return row; // the rest is compared by the caller
            if (foldedPrefix[static_cast<qsizetype>(at)].unicode() != asciiLower(byte))
                break;
        }
        if (at == wanted)
            return row;
    }
    return end;
}

bool CellStore::mostlyAscii(int column, size_t rows) const {
    constexpr size_t kSample = 256;
    // Samples about 256 evenly spaced rows, e.g. 1000 rows gives step 3 and 334 rows. It is true
    // when at most one sampled text in eight holds a non-ASCII byte, and true when no text is
    // sampled.
    const size_t step = std::max<size_t>(rows / kSample, 1);
    size_t texts = 0, outside = 0;
    for (size_t row = 0; row < rows; row += step) {
        const size_t i = cellIndex(row, column);
        if (kinds_[i] != Text)
            continue;
        ++texts;
        const quint64 bits = values_[i];
        const char* text = bytesAt(bits);
        const auto length = static_cast<size_t>(bits >> 32);
        if (std::any_of(text, text + length,
                        [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }))
            ++outside;
    }
    return outside * 8 <= texts;
}

std::optional<QByteArray> CellStore::textAt(size_t row, int column) const {
    const size_t i = cellIndex(row, column);
    if (kinds_[i] != Text)
        return std::nullopt;
    const quint64 bits = values_[i];
    // The array does not own the bytes. It stays valid only while bytes_ is not reallocated, which
    // any later append may do.
    return QByteArray::fromRawData(bytesAt(bits), static_cast<qsizetype>(bits >> 32));
}

void CellStore::reorder(const std::vector<size_t>& order) {
    // Only values_ and kinds_ are rebuilt, with the rows in the given order, so the byte offsets
    // in values_ stay valid. Each index in order must be below the row count, and the store ends
    // up with order.size() rows.
    std::vector<quint64> values;
    std::vector<Kind> kinds;
    values.reserve(values_.size());
    kinds.reserve(kinds_.size());
    for (const size_t row : order) {
        for (int c = 0; c < columns_; ++c) {
            values.push_back(values_[cellIndex(row, c)]);
            kinds.push_back(kinds_[cellIndex(row, c)]);
        }
    }
    values_ = std::move(values);
    kinds_ = std::move(kinds);
}

} // namespace dao::detail
