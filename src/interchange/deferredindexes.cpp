#include "interchange/deferredindexes.h"

#include "store/access.h"
#include "store/state.h"

#include <utility>

namespace interchange {

namespace {

constexpr qint64 kFewRows = 100;

QString quotedName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

qint64 recordCountUpTo(const QString& table) {
    dao::Statement count =
        PrepareStatement(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + quotedName(table) +
                         QStringLiteral(" LIMIT ") + QString::number(kFewRows + 1) + QLatin1Char(')'));
    dao::ForwardReader n = count.query();
    return n.next() ? n.toInt(0) : 0;
}

} // namespace

DeferredIndexes::DeferredIndexes() {
    // Each table with the indexes the writers look its rows up by; unique indexes always stay.
    static const char* const kTables[][3] = {{"Names", "Names.NameStr", "Names.RecNum & DelCount"},
                                             {"Items", "Items.Name", "Items.RecNum & DelCount"},
                                             {"Classes", "Classes.Name", "Classes.RecNum & DelCount"},
                                             {"Customer Info", "", ""},
                                             {"Service Item Info", "", ""}};
    dao::Statement indexes = PrepareStatement(QStringLiteral(
        "SELECT m.name, m.sql FROM sqlite_master m WHERE m.type = 'index' AND m.tbl_name = ?1 AND "
        "m.sql IS NOT NULL AND NOT EXISTS (SELECT 1 FROM pragma_index_list(?1) l WHERE l.name = m.name "
        "AND l.\"unique\")"));
    dao::Statement exists =
        PrepareStatement(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"));
    const auto hasIndex = [&](const char* name) {
        if (!*name)
            return true;
        exists.bindText(1, QString::fromLatin1(name));
        dao::ForwardReader row = exists.query();
        const bool found = row.next();
        row.close(); // (a statement left reading the schema would lock it against the drops)
        return found;
    };
    const QString infoTable = QStringLiteral("Service Item Info");
    bool infoDeferred = false;
    for (const auto& list : kTables) {
        const QString table = QString::fromLatin1(list[0]);
        // (a file whose lookup indexes are not the ones named here keeps all of its own)
        if (recordCountUpTo(table) > kFewRows || !hasIndex(list[1]) || !hasIndex(list[2]))
            continue;
        infoDeferred = infoDeferred || table == infoTable;
        indexes.bindText(1, table);
        dao::ForwardReader rows = indexes.query();
        while (rows.next()) {
            const QString name = rows.toString(0);
            if (name != QLatin1String(list[1]) && name != QLatin1String(list[2]))
                dropped_.push_back({name, rows.toString(1)});
        }
    }
    // The triggers that keep the info rows' copies of the names the service item list is ordered
    // by would write every info row a second time as it is added, and look rows up by the parent
    // index dropped here: they are put off too, and the copies set once, for every row, at the end.
    if (infoDeferred) {
        dao::Statement triggers = PrepareStatement(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND sql IS NOT NULL AND "
            "tbl_name IN ('Items', 'Service Item Info') ORDER BY name"));
        for (dao::ForwardReader rows = triggers.query(); rows.next();)
            triggers_.push_back({rows.toString(0), rows.toString(1)});
    }
    for (const Index& index : dropped_)
        PrepareStatement(QStringLiteral("DROP INDEX ") + quotedName(index.name)).exec();
    for (const Index& trigger : triggers_)
        PrepareStatement(QStringLiteral("DROP TRIGGER ") + quotedName(trigger.name)).exec();
}

void DeferredIndexes::restore() {
    if (!triggers_.empty()) {
        dao::QueryDef fill = GetQueryDef(QStringLiteral("Service Item Info Sort Names"));
        ExecuteQuery(fill);
        fill.Close();
    }
    for (const Index& index : std::exchange(dropped_, {}))
        PrepareStatement(index.sql).exec();
    for (const Index& trigger : std::exchange(triggers_, {}))
        PrepareStatement(trigger.sql).exec();
}

DeferredIndexes::~DeferredIndexes() {
    // The import is failing already, and its rollback gives the indexes and triggers back: one
    // that is there again (the engine gave the transaction up on a full disk) is no damage.
    try {
        for (const Index& index : std::exchange(dropped_, {}))
            App().TimerDB.prepare(index.sql).exec();
        for (const Index& trigger : std::exchange(triggers_, {}))
            App().TimerDB.prepare(trigger.sql).exec();
    } catch (const dao::DbError&) {
    }
}

} // namespace interchange
