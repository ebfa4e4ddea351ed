// Sorting copied rows: the sort clause a recordset is given, the order of values and the sort of
// a row set's cells.

#include "store/engine/detail.h"

#include <algorithm>
#include <numeric>

namespace dao {
namespace detail {

// "Field", "[Field] DESC, Other ASC" -> field positions and directions.
SortKeys parseSort(const QString& sort, const std::function<int(const QString&)>& fieldOf) {
    // Each comma-separated term becomes one (field position, descending) pair, in clause order. An
    // empty clause yields no keys, and a name for which fieldOf returns a negative value raises
    // errUnknownField.
    SortKeys keys;
    for (QString part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool descending = false;
        // The suffix test includes the leading space and ignores case. So "[Name] desc" loses five
        // characters, is trimmed, and then loses its brackets, giving Name, descending.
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

// Here " DESC" is matched case-sensitively, and the name is quoted without it before it is added
// back. rowid always closes the list, so rows that tie keep a fixed order, e.g. {"Date DESC"}
// gives " ORDER BY <quoted Date> DESC,rowid".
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

// Null or invalid values sort before all others and equal each other. Two strings, or a string
// against anything else, compare as list text; all other pairs compare by their double value.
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

// Only row indexes are sorted, and the cells are moved once by reorder. stable_sort keeps rows
// that tie on every key in their current order.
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
        // The first key that tells the rows apart decides, and a descending key flips that result;
        // rows that tie on a key fall through to the next key.
        for (size_t k = 0; k < keys.size(); ++k) {
            const int c = compareValues(values[k][a], values[k][b]);
            if (c != 0)
                return keys[k].second ? c > 0 : c < 0;
        }
        return false;
    });
    set.cells.reorder(order);
}

} // namespace detail
} // namespace dao
