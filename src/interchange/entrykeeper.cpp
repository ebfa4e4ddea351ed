/*
 * Keeps entries of one list by ID. The constructor prepares one lookup selection over the list's
 * stored query, or over its table when it has none, and opens the stored query that marks an entry
 * seen. keep gives that lookup to a fresh CVTList, which keeps the entry and, when hierarchical,
 * its chain. It then runs the seen query once for each key the list gathered. The destructor
 * closes both statements.
 */
#include "interchange/entrykeeper.h"

#include "interchange/vtlist.h"
#include "store/access.h"
#include "store/state.h"

namespace interchange {

namespace {

QString quotedName(const QString& name) {
    // Doubles each embedded quote so that any name reads as one quoted identifier: a"b becomes
    // "a""b". The copy is needed because replace works in place and name is const.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The list's stored query as a selection to read from; a list without one ("Classes") is its table.
QString listSource(const QString& listName) {
    if (!App().TimerDB.hasQueryDef(listName))
        return quotedName(listName);
    dao::QueryDef query = GetQueryDef(listName);
    QString sql = query.SQL().trimmed();
    // Only the query's SQL text is needed, so the definition is closed at once.
    query.Close();
    // The text is wrapped as a subselect, where a trailing semicolon would break the statement;
    // "SELECT …; ;" becomes "SELECT …".
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    return QLatin1Char('(') + sql + QLatin1Char(')');
}

} // namespace

QString EntryKeeper::lookupSql(const QString& listName, const QString& idColumn, bool hierarchical) {
    // Only these two lists carry their full name in "Name"; every other list reads it from
    // "NameStr".
    const bool byName = listName == QLatin1String("Classes") || listName == QLatin1String("Service Items");
    QString columns = quotedName(idColumn) + QStringLiteral(", ") +
                      (byName ? QStringLiteral("\"Name\"") : QStringLiteral("\"NameStr\""));
    if (hierarchical)
        columns += QStringLiteral(", \"Parent\"");
    // (the list query's own order decides between rows of the same ID, as a search of it would)
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + listSource(listName) +
           QStringLiteral(" WHERE ") + quotedName(idColumn) + QStringLiteral(" = ?1 LIMIT 1");
}

EntryKeeper::EntryKeeper(const QString& listName, const QString& idColumn, const QString& seenQuery,
                         bool hierarchical)
    : listName_(listName), idColumn_(idColumn), hierarchical_(hierarchical),
      lookup_(PrepareStatement(lookupSql(listName, idColumn, hierarchical))), seen_(GetQueryDef(seenQuery)) {}

EntryKeeper::~EntryKeeper() {
    lookup_.close();
    seen_.Close();
}

void EntryKeeper::keep(qint32 id) {
    CVTList keep;
    // Starts from an empty list, so the keys read below are only those gathered by this keep.
    keep.RemoveAll();
    keep.Lookup(lookup_);
    keep.QueryStr(idColumn_);
    keep.WhichList(listName_);
    // The id is handed over as text; a false result becomes KeepError naming the list.
    if (!keep.KeepItem(QString::number(id), hierarchical_))
        throw KeepError(listName_);
    // Keys are numbered from 1 to Count inclusive, and each is marked seen through the "PID"
    // parameter.
    for (int i = 1; i <= keep.Count(); ++i) {
        seen_.setParameter(QStringLiteral("PID"), keep.Key(i).toInt());
        ExecuteQuery(seen_);
    }
}

} // namespace interchange
