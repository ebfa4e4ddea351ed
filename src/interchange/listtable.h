#pragma once

// The table of the list record writers (ListRecordWriters::Table): one table's columns, the values
// set for a row, and the statements that find, add and change its rows. Used by listwriters.cpp.

#include "interchange/listwriters.h"
#include "store/access.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <vector>

namespace interchange {

namespace listtable {

// The value a yes/no field stores for yes.
constexpr int kTrue = -1;

inline QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace listtable

// One table the writers fill: the columns they write, the row a lookup found with its stored
// values, and the statements, prepared once (the lookups) or once per set of columns written (the
// inserts and updates). A value is checked as a recordset checks a field's value, so that a text
// too wide for its column fails with the same error.
class ListRecordWriters::Table {
public:
    Table(const QString& name, const QStringList& columns) : name_(name) {
        const dao::TableDef def = GetTableDef(name);
        for (const QString& column : columns) {
            const auto field = std::find_if(def.fields.begin(), def.fields.end(),
                                            [&](const dao::FieldInfo& f) { return f.name == column; });
            if (field == def.fields.end())
                throw dao::DbError(dao::errItemNotFound,
                                   QStringLiteral("Item not found in this collection (%1).").arg(column));
            columns_.push_back({field->name, field->type, field->size});
            selectList_ += QStringLiteral(", ") + listtable::quoted(column);
        }
        values_.resize(columns_.size());
        stored_.resize(columns_.size());
    }

    // Prepares "SELECT ID, <columns> FROM <table> WHERE <condition> LIMIT 1"; answers its number.
    int addLookup(const QString& condition) {
        lookups_.push_back(PrepareStatement(
            QStringLiteral("SELECT \"ID\"") + selectList_ + QStringLiteral(" FROM ") +
            listtable::quoted(name_) + QStringLiteral(" WHERE ") + condition + QStringLiteral(" LIMIT 1")));
        return static_cast<int>(lookups_.size()) - 1;
    }
    dao::Statement& lookup(int n) { return lookups_[static_cast<size_t>(n)]; }

    // Runs a lookup with the values bound to it; true, with the row's values kept, when it found one.
    bool find(int n) {
        dao::ForwardReader row = lookup(n).query();
        foundId_ = -1;
        if (!row.next())
            return false;
        foundId_ = row.toInt(0);
        for (size_t i = 0; i < columns_.size(); ++i) {
            const int c = static_cast<int>(i) + 1;
            Stored& s = stored_[i];
            s.null = row.isNull(c);
            if (s.null)
                continue;
            if (isText(columns_[i]))
                s.text = row.utf8(c).toByteArray();
            else {
                s.whole = row.toInt(c);
                s.real = row.toDouble(c);
            }
        }
        row.close();
        return true;
    }
    qint64 foundId() const { return foundId_; }
    std::optional<qint64> storedWhole(int column) const {
        const Stored& s = stored_[static_cast<size_t>(column)];
        if (s.null)
            return std::nullopt;
        return s.whole;
    }

    // Forgets the values set for the last row.
    void clear() {
        for (Value& v : values_)
            v.set = false;
    }
    void setText(int column, const QString& value) {
        const Column& c = columns_[static_cast<size_t>(column)];
        if (!isText(c))
            throw dao::DbError(dao::errConversion,
                               QStringLiteral("Data type conversion error (field '%1').").arg(c.name));
        if (c.type == dao::FieldType::Text && c.width > 0 && value.size() > c.width)
            throw dao::DbError(dao::errFieldTooSmall,
                               QStringLiteral("The field '%1' is too small to accept the amount of data you "
                                              "attempted to add (%2 characters, at most %3).")
                                   .arg(c.name)
                                   .arg(value.size())
                                   .arg(c.width));
        Value& v = values_[static_cast<size_t>(column)];
        v.set = true;
        v.text = value.toUtf8();
    }
    void setWhole(int column, qint64 value) {
        const Column& c = columns_[static_cast<size_t>(column)];
        qint64 low = std::numeric_limits<qint32>::min();
        qint64 high = std::numeric_limits<qint32>::max();
        switch (c.type) {
        case dao::FieldType::Boolean:
            value = value != 0 ? listtable::kTrue : 0;
            break;
        case dao::FieldType::Integer:
            low = -32768;
            high = 32767;
            break;
        case dao::FieldType::Long:
            break;
        default:
            throw dao::DbError(dao::errConversion,
                               QStringLiteral("Data type conversion error (field '%1').").arg(c.name));
        }
        if (value < low || value > high)
            throw dao::DbError(dao::errNumericOverflow,
                               QStringLiteral("Numeric field overflow (field '%1').").arg(c.name));
        Value& v = values_[static_cast<size_t>(column)];
        v.set = true;
        v.whole = value;
    }
    void setReal(int column, double value) {
        const Column& c = columns_[static_cast<size_t>(column)];
        if (c.type != dao::FieldType::Double && c.type != dao::FieldType::Date)
            throw dao::DbError(dao::errConversion,
                               QStringLiteral("Data type conversion error (field '%1').").arg(c.name));
        Value& v = values_[static_cast<size_t>(column)];
        v.set = true;
        v.real = value;
    }

    // Adds a row of the values set; answers its ID.
    qint64 insert() {
        quint64 mask = 0;
        for (size_t i = 0; i < values_.size(); ++i)
            if (values_[i].set)
                mask |= quint64(1) << i;
        dao::Statement& s = statement(inserts_, mask, [&] {
            QStringList names, marks;
            for (size_t i = 0; i < columns_.size(); ++i)
                if (mask & (quint64(1) << i)) {
                    names << listtable::quoted(columns_[i].name);
                    marks << QStringLiteral("?%1").arg(marks.size() + 1);
                }
            return QStringLiteral("INSERT INTO ") + listtable::quoted(name_) + QStringLiteral(" (") +
                   names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                   marks.join(QLatin1Char(',')) + QLatin1Char(')');
        });
        bind(s, mask);
        s.exec();
        foundId_ = s.lastInsertId();
        return foundId_;
    }

    // Writes the values set that differ from those of the row found; false when none did.
    bool update() {
        quint64 mask = 0;
        for (size_t i = 0; i < values_.size(); ++i)
            if (values_[i].set && differs(i))
                mask |= quint64(1) << i;
        if (mask == 0)
            return false;
        // Each set of changed columns has its statement; a file that changes many different sets
        // writes every column it sets past the first few dozen.
        if (!updates_.contains(mask) && updates_.size() >= kMaxStatements) {
            mask = 0;
            for (size_t i = 0; i < values_.size(); ++i)
                if (values_[i].set)
                    mask |= quint64(1) << i;
        }
        dao::Statement& s = statement(updates_, mask, [&] {
            QStringList sets;
            for (size_t i = 0; i < columns_.size(); ++i)
                if (mask & (quint64(1) << i))
                    sets << listtable::quoted(columns_[i].name) + QStringLiteral("=?%1").arg(sets.size() + 1);
            return QStringLiteral("UPDATE ") + listtable::quoted(name_) + QStringLiteral(" SET ") +
                   sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE \"ID\"=?%1").arg(sets.size() + 1);
        });
        s.bindInt(bind(s, mask) + 1, foundId_);
        s.exec();
        return true;
    }

private:
    struct Column {
        QString name;
        dao::FieldType type;
        int width;
    };
    struct Value {
        bool set = false;
        qint64 whole = 0;
        double real = 0;
        QByteArray text;
    };
    struct Stored {
        bool null = true;
        qint64 whole = 0;
        double real = 0;
        QByteArray text;
    };
    static constexpr qsizetype kMaxStatements = 32;

    static bool isText(const Column& c) {
        return c.type == dao::FieldType::Text || c.type == dao::FieldType::Memo;
    }
    static bool isReal(const Column& c) {
        return c.type == dao::FieldType::Double || c.type == dao::FieldType::Date;
    }

    bool differs(size_t i) const {
        const Stored& s = stored_[i];
        const Value& v = values_[i];
        if (s.null)
            return true;
        if (isText(columns_[i]))
            return s.text != v.text;
        if (isReal(columns_[i]))
            return s.real != v.real;
        return s.whole != v.whole || s.real != static_cast<double>(v.whole);
    }

    // Binds the values of the columns in mask to ?1, ?2, ...; answers how many.
    int bind(dao::Statement& s, quint64 mask) {
        int n = 0;
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (!(mask & (quint64(1) << i)))
                continue;
            const Value& v = values_[i];
            ++n;
            if (isText(columns_[i]))
                s.bindShared(n, v.text);
            else if (isReal(columns_[i]))
                s.bindDouble(n, v.real);
            else
                s.bindInt(n, v.whole);
        }
        return n;
    }

    template <typename MakeSql>
    dao::Statement& statement(QHash<quint64, dao::Statement>& cache, quint64 mask, MakeSql makeSql) {
        auto it = cache.find(mask);
        if (it == cache.end())
            it = cache.insert(mask, PrepareStatement(makeSql()));
        return it.value();
    }

    QString name_;
    QString selectList_;
    std::vector<Column> columns_;
    std::vector<Value> values_;
    std::vector<Stored> stored_;
    std::vector<dao::Statement> lookups_;
    QHash<quint64, dao::Statement> inserts_;
    QHash<quint64, dao::Statement> updates_;
    qint64 foundId_ = -1;
};

} // namespace interchange
