#pragma once

// A timer file for the summary, the report and add: customers with jobs on three levels (Acme,
// Acme:Roof, Acme:Roof:Gutters) and a customer with time only on its job (Baker:Kitchen); two
// people on two name lists; two service items and two classes beside the "<None>" entries; and
// seven activities, five of them in March 2026: on its first day at midnight, on its last day at
// 23:30, billable and not, with seconds that round up and down, three of ten hours (more than a
// day in sum), and one just outside each end of the month.
//
// Per group in March 2026 (minutes, billable minutes):
//   customer:job  <None> 45/0; Acme 1800/1200 (own 600); Acme:Roof 1200/600 (own 600);
//                 Acme:Roof:Gutters 600/0; Baker 90/90 (none of its own); Baker:Kitchen 90/90
//   total 1935 (32:15), billable 1290

#include "store/engine/collation.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace summary_data {

// Days since 30 December 1899.
constexpr double k1March2026 = 46082;
constexpr double k31March2026 = 46112;

inline void exec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    dao::registerListCollation(db);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The lists alone.
inline void fillLists(const QString& path) {
    exec(path, R"SQL(
BEGIN;
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type") VALUES
  (1, '<None>', '<None>', 0), (2, '<None>', '<None>', 1),
  (10, 'Acme', 'Acme', 0), (11, 'Acme:Roof', '    Roof', 0), (12, 'Acme:Roof:Gutters', '        Gutters', 0),
  (13, 'Baker', 'Baker', 0), (14, 'Baker:Kitchen', '    Kitchen', 0),
  (20, 'Ann Lee', 'Ann Lee', 1), (21, 'Bob Ray', 'Bob Ray', 2);
INSERT INTO "Items" ("ID", "Name", "UnQualName") VALUES (1, '<None>', '<None>'), (2, 'Design', 'Design'),
  (3, 'Labor', 'Labor');
INSERT INTO "Service Item Info" ("Item ID", "Parent") VALUES (2, -1), (3, -1);
INSERT INTO "Classes" ("ID", "Name", "UnQualName") VALUES (1, '<None>', '<None>'), (2, 'Admin', 'Admin'),
  (3, 'Field', 'Field');
COMMIT;
)SQL");
}

inline void fill(const QString& path) {
    fillLists(path);
    exec(path, R"SQL(
BEGIN;
INSERT INTO "Activities" ("ID", "UserDate", "Duration", "CustJob ID", "Service ID", "Name ID", "Class ID",
  "Billable Status", "Payroll Item ID") VALUES
  (1, 46082, 600 / 1440.0, 10, 3, 20, 3, -1, 2),
  (2, 46112 + 23.5 / 24, 600 / 1440.0, 11, 3, 20, 3, -1, 2),
  (3, 46096, 600 / 1440.0, 12, 3, 21, 3, 0, 2),
  (4, 46091, 5370 / 86400.0, 14, 2, 21, 2, -1, 2),
  (5, 46091, 2729 / 86400.0, 1, 1, 20, 1, 0, 2),
  (6, 46081 + 1439 / 1440.0, 300 / 1440.0, 10, 3, 20, 3, -1, 2),
  (7, 46113, 300 / 1440.0, 10, 3, 20, 3, -1, 2);
COMMIT;
)SQL");
}

} // namespace summary_data
