/*
 * Writes the fixture's rows into a timer file before the program opens it: fill opens the file
 * with SQLite directly, registers the list collation on that connection, runs one script between
 * BEGIN and COMMIT, and closes the connection. Tests copy the template, fill it, and only then
 * open it as the timer file. Activities name their customer or job, person, item and class by ID,
 * and a job's "Parent" in "Customer Info" is its parent's "Names" ID, as 5 is for jobs 6 and 7.
 * The two constants are the first and last activity dates.
 */
#pragma once

// A small timer file for the export tests: the Smith customer with two jobs, a person on each of
// the three name lists (accented names among them), two service items, a class, and five
// activities in March 1998 (the last of 00:00). Nothing in it is marked exported.

#include "store/engine/collation.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace export_data {

// The dates of the activities, as days since 30 December 1899.
constexpr double k5March1998 = 35859;
// Three days after k5March1998; activities 4 and 5 both fall on it, so a limit of this date
// reaches every activity.
constexpr double k8March1998 = 35862;

inline void fill(const QString& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // Registered before the script runs, so statements that sort or compare with this collation
    // find it on this connection.
    dao::registerListCollation(db);
    // "Names" rows of Type 0 to 3 go with "Customer Info", "Employee Info", "Vendor Info" and
    // "Other Name Info" in turn, each type with its own "<None>" row (IDs 1 to 4); items and
    // classes have a "<None>" row with ID 1. Durations are fractions of a day, so 90.0 / 1440 is
    // 01:30; the notes mix CRLF pairs and a lone LF.
    const char* sql = R"SQL(
BEGIN;
INSERT INTO "Company Info" ("CompanyName", "CompanyID") VALUES ('Halvern Demo Co', 4711);
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "Exported") VALUES
  (1, '<None>', '<None>', 0, 0), (2, '<None>', '<None>', 1, 0), (3, '<None>', '<None>', 2, 0),
  (4, '<None>', '<None>', 3, 0);
INSERT INTO "Customer Info" ("ID", "Name ID", "Parent", "Indent Level") VALUES (1, 1, -1, 0);
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "RefNum", "TimeStamp", "DelCount", "Exported",
  "Salutation", "First", "MidInitial", "Last", "Addr1", "Addr2", "Phone") VALUES
  (5, 'Smith', 'Smith', 0, 101, '933000001', 0, 0, 'Mr.', 'John', 'Q', 'Smith', 'John Smith', '12 Elm St',
   '555-0101');
INSERT INTO "Customer Info" ("ID", "Name ID", "Parent", "Indent Level", "SAddr1", "CustType") VALUES
  (2, 5, -1, 0, 'Back door', 'Residential');
INSERT INTO "Contact Info" ("Ref ID", "AltPhone", "Fax", "Contact", "AltContact", "CompanyName") VALUES
  (5, '555-0102', '555-0103', 'John', 'Mary', 'Smith & Sons');
INSERT INTO "Job Info" ("Cust ID", "JobStart") VALUES (2, 0);
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "RefNum", "TimeStamp", "DelCount", "Exported")
  VALUES (6, 'Smith:Kitchen', '    Kitchen', 0, 102, '933000002', 1, 0);
INSERT INTO "Customer Info" ("ID", "Name ID", "Parent", "Indent Level") VALUES (3, 6, 5, 1);
INSERT INTO "Job Info" ("Cust ID", "JobDesc", "JobType", "JobStatus", "JobStart", "JobProjEnd") VALUES
  (3, 'New cabinets', 'Remodel', 'In progress', 37993, 38717);
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "RefNum", "Exported") VALUES
  (7, 'Smith:Bath', '    Bath', 0, 103, 0);
INSERT INTO "Customer Info" ("ID", "Name ID", "Parent", "Indent Level") VALUES (4, 7, 5, 1);
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "RefNum", "Exported", "First", "Last", "Addr1",
  "Phone") VALUES (8, 'Ann Écrivain', 'Ann Écrivain', 1, 201, 0, 'Ann', 'Écrivain', '1 Rue Ä', '555-0201');
INSERT INTO "Employee Info" ("Name ID", "SSN") VALUES (8, '123-45-6789');
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "RefNum", "Exported") VALUES
  (9, 'Bob Plumbing', 'Bob Plumbing', 2, 301, 0);
INSERT INTO "Vendor Info" ("Name ID", "VendType", "Tax ID") VALUES (9, 'Contractor', '98-7654321');
INSERT INTO "Contact Info" ("Ref ID", "Contact", "CompanyName") VALUES (9, 'Bob', 'Bob Plumbing LLC');
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "RefNum", "Exported") VALUES
  (10, 'Café Müller', 'Café Müller', 3, 401, 0);
INSERT INTO "Contact Info" ("Ref ID", "Fax") VALUES (10, '555-0401');
INSERT INTO "Other Name Info" ("Name ID") VALUES (10);
INSERT INTO "Items" ("ID", "Name", "UnQualName") VALUES (1, '<None>', '<None>');
INSERT INTO "Service Item Info" ("Item ID", "Parent", "Indent Level") VALUES (1, -1, 0);
INSERT INTO "Items" ("ID", "Name", "UnQualName", "RefNum", "TimeStamp", "Desc", "DelCount") VALUES
  (2, 'Labor', 'Labor', 501, 't501', 'General labor', 0);
INSERT INTO "Service Item Info" ("Item ID", "Parent", "Indent Level") VALUES (2, -1, 0);
INSERT INTO "Items" ("ID", "Name", "UnQualName", "RefNum", "Desc") VALUES
  (3, 'Labor:Tiling', '    Tiling', 502, 'Tiles and grout');
INSERT INTO "Service Item Info" ("Item ID", "Parent", "Indent Level") VALUES (3, 2, 1);
INSERT INTO "Classes" ("ID", "Name", "UnQualName") VALUES (1, '<None>', '<None>');
INSERT INTO "Classes" ("ID", "Name", "UnQualName", "RefNum", "TimeStamp", "DelCount") VALUES
  (2, 'Renovation', 'Renovation', 601, 't601', 0);
INSERT INTO "Activities" ("ID", "UserDate", "CreateTime", "CustJob ID", "Name ID", "Service ID", "Class ID",
  "Duration", "Billable Status", "Note", "Exported") VALUES
  (1, 35859, 35859.5, 6, 8, 3, 1, 90.0 / 1440, -1, 'First paragraph' || char(13, 10, 13, 10) || 'Second paragraph', 0),
  (2, 35860, 35860.5, 6, 8, 1, 1, 45.0 / 1440, 0, '', 0),
  (3, 35861, 35861.5, 7, 9, 2, 2, 120.0 / 1440, -1, NULL, 0),
  (4, 35862, 35862.5, 1, 10, 2, 1, 15.0 / 1440, 0, 'Line one' || char(10) || 'lone LF', 0),
  (5, 35862, 35862.6, 5, 8, 2, 1, 0, -1, 'nothing yet', 0);
COMMIT;
)SQL";
    char* error = nullptr;
    // sqlite3_exec stops at the first statement that fails and sets error; closing the connection
    // with the transaction still open rolls back what the script had done.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // EXPECT rather than ASSERT, so the message is freed and the connection closed even when the
    // script fails.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // sqlite3_free does nothing when error is still null.
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace export_data
