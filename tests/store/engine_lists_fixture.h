/*
 * Test fixture for the engine list tests, where each test gets a fresh copy of the template,
 * opened through workspace 0, and TearDown rolls back any transaction left open before closing it.
 * The free helpers catch engine errors as numbers and read one field from every row, and the
 * methods add rows through dynasets.
 */
#pragma once

// The engine tests' fixture for lists: a copy of the template opened as the program opens it, and
// helpers to add names and read a column.

#include "store/engine/dao.h"
#include "test_support.h"

#include <functional>

namespace engine_lists_testing {

using dao::DbError;
using testing_support::ChronelTest;

inline int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DbError& e) {
        return e.number();
    }
    return 0;
}

inline QStringList readColumn(dao::Recordset rs, const QString& field) {
    QStringList values;
    // Rewinds only when the set is on a record, so a set already at its end reads as an empty
    // list.
    if (!rs.eof())
        rs.MoveFirst();
    while (!rs.eof()) {
        values << rs.value(field).toString();
        rs.MoveNext();
    }
    return values;
}

class EngineListsTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        path = copyTemplate();
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    }
    void TearDown() override {
        // Each Rollback undoes one open level, and the loop runs until none are left before the
        // database is closed.
        while (dao::DBEngine::Workspaces(0).transactionDepth() > 0)
            dao::DBEngine::Workspaces(0).Rollback();
        db.Close();
        ChronelTest::TearDown();
    }

    // Customers (Type 0) and classes with the given names, in the given order of keys.
    void addCustomersAndClasses(const QStringList& names) {
        auto customers = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
        auto classes = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
        for (const QString& name : names) {
            customers.AddNew();
            customers.setValue(QStringLiteral("NameStr"), name);
            customers.setValue(QStringLiteral("UnQualName"), name);
            customers.setValue(QStringLiteral("Type"), 0);
            customers.Update();
            classes.AddNew();
            classes.setValue(QStringLiteral("Name"), name);
            classes.setValue(QStringLiteral("UnQualName"), name);
            classes.Update();
        }
    }

    int addName(dao::Recordset rs, const QString& name, int type = 1) {
        rs.AddNew();
        rs.setValue(QStringLiteral("NameStr"), name);
        rs.setValue(QStringLiteral("UnQualName"), name);
        rs.setValue(QStringLiteral("Type"), type);
        rs.Update();
        // The int returned is what the tests use as the row's ID, as in criteria like "[ID] = n".
        return static_cast<int>(rs.LastModified());
    }

    QString path;
    dao::Database db;
};

} // namespace engine_lists_testing
