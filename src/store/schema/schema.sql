-- Tables, indexes and fixed rows of a timer file.
--
-- tdbbuild runs this script into an empty database to make the template (NewTimer.tdb); the
-- sample file is the template plus sample.sql. The engine reads the layout back through
-- PRAGMA table_info and index_list, so the conventions below are load-bearing:
--   * names keep their spaces and are always double-quoted;
--   * every table starts with "ID" INTEGER PRIMARY KEY AUTOINCREMENT (keys are never reused)
--     and has "Old ID", which the version update fills while it renumbers rows;
--   * declared types: INTEGER = Long, SMALLINT = Integer (16-bit), YESNO = Yes/No (-1 / 0),
--     DATETIME = days since 30 Dec 1899 with the time as fraction, DOUBLE, TEXT(n) = Text of
--     width n (the engine refuses longer values);
--   * index "<Table>.<Index>"; every table has a unique "<Table>.PrimaryKey";
--   * the full names of list entries ("Names"."NameStr", "Items"."Name", "Classes"."Name") use
--     the engine's LISTORDER collation (case-insensitive, ":" before every other character),
--     so that their indexes hold the lists in the order they are shown and serve the list
--     queries without sorting. Every connection to a timer file must register it.
-- No CHECK constraints and no foreign keys: the program keeps the references itself.

-- The four name lists. Type: 0 customer or job, 1 employee, 2 vendor, 3 other name.
-- Qualified names can have several levels of up to 41 characters each; UnQualName adds four
-- spaces per level to the last level, so it gets a little more room than NameStr.
CREATE TABLE "Names" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "NameStr" TEXT(255) COLLATE LISTORDER,
    "UnQualName" TEXT(300) COLLATE NOCASE,
    "Type" SMALLINT DEFAULT 0,
    "RefNum" INTEGER,
    "TimeStamp" TEXT(50) COLLATE NOCASE,
    "DelCount" SMALLINT,
    "SeenOnImport" YESNO DEFAULT 0,
    "Exported" YESNO DEFAULT -1,
    "Salutation" TEXT(15) COLLATE NOCASE,
    "First" TEXT(25) COLLATE NOCASE,
    "MidInitial" TEXT(5) COLLATE NOCASE,
    "Last" TEXT(25) COLLATE NOCASE,
    "Addr1" TEXT(41) COLLATE NOCASE,
    "Addr2" TEXT(41) COLLATE NOCASE,
    "Addr3" TEXT(41) COLLATE NOCASE,
    "Addr4" TEXT(41) COLLATE NOCASE,
    "Addr5" TEXT(41) COLLATE NOCASE,
    "Phone" TEXT(21) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Names.PrimaryKey" ON "Names"("ID");
CREATE INDEX "Names.NameStr" ON "Names"("NameStr");
CREATE INDEX "Names.Name & Type" ON "Names"("NameStr", "Type");
CREATE INDEX "Names.RecNum & DelCount" ON "Names"("RefNum", "DelCount");
CREATE INDEX "Names.OldIDKey" ON "Names"("Old ID");
-- One list of names in the order it is shown: serves the list queries by "Type".
CREATE INDEX "Names.Type" ON "Names"("Type", "NameStr");

-- One row per customer or job.
CREATE TABLE "Customer Info" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Name ID" INTEGER,
    "Parent" INTEGER DEFAULT -1,
    "Indent Level" SMALLINT DEFAULT 0,
    "SAddr1" TEXT(41) COLLATE NOCASE,
    "SAddr2" TEXT(41) COLLATE NOCASE,
    "SAddr3" TEXT(41) COLLATE NOCASE,
    "SAddr4" TEXT(41) COLLATE NOCASE,
    "SAddr5" TEXT(41) COLLATE NOCASE,
    "CustType" TEXT(41) COLLATE NOCASE,
    "WasOther" YESNO DEFAULT 0
);
CREATE UNIQUE INDEX "Customer Info.PrimaryKey" ON "Customer Info"("Name ID");
CREATE INDEX "Customer Info.OldIDKey" ON "Customer Info"("Old ID");
CREATE INDEX "Customer Info.Parent" ON "Customer Info"("Parent");

-- One row per "Customer Info" row.
CREATE TABLE "Job Info" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Cust ID" INTEGER,
    "JobDesc" TEXT(100) COLLATE NOCASE,
    "JobType" TEXT(41) COLLATE NOCASE,
    "JobStatus" TEXT(41) COLLATE NOCASE,
    "JobStart" DATETIME,
    "JobProjEnd" DATETIME,
    "JobEnd" DATETIME
);
CREATE UNIQUE INDEX "Job Info.PrimaryKey" ON "Job Info"("Cust ID");

-- One row per customer, job, vendor and other name (employees have none).
CREATE TABLE "Contact Info" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Ref ID" INTEGER,
    "AltPhone" TEXT(21) COLLATE NOCASE,
    "Fax" TEXT(21) COLLATE NOCASE,
    "Contact" TEXT(41) COLLATE NOCASE,
    "AltContact" TEXT(41) COLLATE NOCASE,
    "CompanyName" TEXT(41) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Contact Info.PrimaryKey" ON "Contact Info"("Ref ID");

-- "SSN" is only carried for the export's EMP rows; nothing fills it today.
CREATE TABLE "Employee Info" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Name ID" INTEGER,
    "SSN" TEXT(15) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Employee Info.PrimaryKey" ON "Employee Info"("Name ID");

CREATE TABLE "Vendor Info" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Name ID" INTEGER,
    "VendType" TEXT(41) COLLATE NOCASE,
    "Tax ID" TEXT(20) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Vendor Info.PrimaryKey" ON "Vendor Info"("Name ID");

CREATE TABLE "Other Name Info" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Name ID" INTEGER,
    "WasCustJob" YESNO DEFAULT 0
);
CREATE UNIQUE INDEX "Other Name Info.PrimaryKey" ON "Other Name Info"("Name ID");

-- Service items. UnQualName is the indented last level followed, when there is a description,
-- by " ° " and up to 18 characters of it plus "...".
CREATE TABLE "Items" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Name" TEXT(255) COLLATE LISTORDER,
    "UnQualName" TEXT(330) COLLATE NOCASE,
    "Type" SMALLINT DEFAULT 0,
    "Desc" TEXT(1000) COLLATE NOCASE,
    "RefNum" INTEGER,
    "TimeStamp" TEXT(50) COLLATE NOCASE,
    "DelCount" SMALLINT,
    "SeenOnImport" YESNO DEFAULT 0
);
CREATE UNIQUE INDEX "Items.PrimaryKey" ON "Items"("ID");
CREATE INDEX "Items.Name" ON "Items"("Name");
CREATE INDEX "Items.Name & Type" ON "Items"("Name", "Type");
CREATE INDEX "Items.RecNum & DelCount" ON "Items"("RefNum", "DelCount");
CREATE INDEX "Items.OldIDKey" ON "Items"("Old ID");

-- "Sort Parent" and "Sort Name" are copies the file keeps itself (the triggers below): the "Name"
-- of the item the row is listed under (its parent, or the item itself at the top level) and the
-- "UnQualName" of the item. The service item list is ordered by those two names, which lie in two
-- rows of "Items"; with the copies, one index holds that order and the list is read without a sort.
-- Writers need not fill them: whatever a row is written with, the triggers set the copies.
CREATE TABLE "Service Item Info" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Item ID" INTEGER,
    "Parent" INTEGER DEFAULT -1,
    "Indent Level" SMALLINT DEFAULT 0,
    "Sort Parent" TEXT(255) COLLATE NOCASE,
    "Sort Name" TEXT(330) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Service Item Info.PrimaryKey" ON "Service Item Info"("Item ID");
CREATE INDEX "Service Item Info.Parent" ON "Service Item Info"("Parent");
-- The service item list's order: the name it is listed under, the parent's key (-1 first), the
-- shown name, the item's key.
CREATE INDEX "Service Item Info.List Order"
    ON "Service Item Info"("Sort Parent" COLLATE NOCASE, "Parent", "Sort Name" COLLATE NOCASE, "Item ID");

-- The copies are compared byte for byte (BINARY), so that a change of case alone is copied too.
-- A row written with copies that are already right is not written again.
CREATE TRIGGER "Service Item Info.Sort Names On Insert" AFTER INSERT ON "Service Item Info"
WHEN NEW."Sort Parent" COLLATE BINARY IS NOT (SELECT p."Name" FROM "Items" AS p WHERE p."ID" =
         CASE WHEN NEW."Parent" = -1 THEN NEW."Item ID" ELSE NEW."Parent" END)
  OR NEW."Sort Name" COLLATE BINARY IS NOT (SELECT c."UnQualName" FROM "Items" AS c WHERE c."ID" = NEW."Item ID")
BEGIN
    UPDATE "Service Item Info"
    SET "Sort Parent" = (SELECT p."Name" FROM "Items" AS p WHERE p."ID" =
            CASE WHEN NEW."Parent" = -1 THEN NEW."Item ID" ELSE NEW."Parent" END),
        "Sort Name" = (SELECT c."UnQualName" FROM "Items" AS c WHERE c."ID" = NEW."Item ID")
    WHERE "ID" = NEW."ID";
END;
CREATE TRIGGER "Service Item Info.Sort Names On Update"
AFTER UPDATE OF "ID", "Item ID", "Parent", "Sort Parent", "Sort Name" ON "Service Item Info"
WHEN NEW."Sort Parent" COLLATE BINARY IS NOT (SELECT p."Name" FROM "Items" AS p WHERE p."ID" =
         CASE WHEN NEW."Parent" = -1 THEN NEW."Item ID" ELSE NEW."Parent" END)
  OR NEW."Sort Name" COLLATE BINARY IS NOT (SELECT c."UnQualName" FROM "Items" AS c WHERE c."ID" = NEW."Item ID")
BEGIN
    UPDATE "Service Item Info"
    SET "Sort Parent" = (SELECT p."Name" FROM "Items" AS p WHERE p."ID" =
            CASE WHEN NEW."Parent" = -1 THEN NEW."Item ID" ELSE NEW."Parent" END),
        "Sort Name" = (SELECT c."UnQualName" FROM "Items" AS c WHERE c."ID" = NEW."Item ID")
    WHERE "ID" = NEW."ID";
END;
-- An item's names reach the info rows of the item and of its sub-items when they change. A new
-- item needs nothing: it takes a key no info row names yet, and the copies of whole files (the
-- update of older versions, the repair) write "Items" before "Service Item Info".
CREATE TRIGGER "Items.Service Item Sort Names On Update" AFTER UPDATE OF "ID", "Name", "UnQualName" ON "Items"
WHEN OLD."ID" IS NOT NEW."ID" OR OLD."Name" COLLATE BINARY IS NOT NEW."Name"
  OR OLD."UnQualName" COLLATE BINARY IS NOT NEW."UnQualName"
BEGIN
    UPDATE "Service Item Info"
    SET "Sort Parent" = (SELECT p."Name" FROM "Items" AS p WHERE p."ID" =
            CASE WHEN "Service Item Info"."Parent" = -1 THEN "Service Item Info"."Item ID"
                 ELSE "Service Item Info"."Parent" END),
        "Sort Name" = (SELECT c."UnQualName" FROM "Items" AS c WHERE c."ID" = "Service Item Info"."Item ID")
    WHERE "Item ID" = NEW."ID" OR "Parent" = NEW."ID";
END;

-- A new top-level class is added with only its name and import fields, so Parent and
-- "Indent Level" must default to the top level.
CREATE TABLE "Classes" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Name" TEXT(255) COLLATE LISTORDER,
    "UnQualName" TEXT(300) COLLATE NOCASE,
    "RefNum" INTEGER,
    "TimeStamp" TEXT(50) COLLATE NOCASE,
    "DelCount" SMALLINT,
    "SeenOnImport" YESNO DEFAULT 0,
    "Parent" INTEGER DEFAULT -1,
    "Indent Level" SMALLINT DEFAULT 0
);
CREATE UNIQUE INDEX "Classes.PrimaryKey" ON "Classes"("ID");
CREATE INDEX "Classes.Name" ON "Classes"("Name");
CREATE INDEX "Classes.RecNum & DelCount" ON "Classes"("RefNum", "DelCount");
CREATE INDEX "Classes.OldIDKey" ON "Classes"("Old ID");
CREATE INDEX "Classes.Parent" ON "Classes"("Parent");

CREATE TABLE "Payroll Items" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Name" TEXT(41) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Payroll Items.PrimaryKey" ON "Payroll Items"("ID");
CREATE INDEX "Payroll Items.OldIDKey" ON "Payroll Items"("Old ID");

-- "ID" must stay the first field: a copied activity takes every field but the first.
-- The editor allows 1000 characters of note.
CREATE TABLE "Activities" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Name ID" INTEGER DEFAULT 0,
    "CustJob ID" INTEGER DEFAULT 0,
    "Service ID" INTEGER DEFAULT 0,
    "Class ID" INTEGER DEFAULT 0,
    "Payroll Item ID" INTEGER DEFAULT 2,
    "UserDate" DATETIME,
    "CreateTime" DATETIME,
    "Duration" DATETIME DEFAULT 0,
    "Billable Status" SMALLINT DEFAULT 0,
    "Note" TEXT(1000) COLLATE NOCASE DEFAULT '',
    "Exported" YESNO DEFAULT 0
);
CREATE UNIQUE INDEX "Activities.PrimaryKey" ON "Activities"("ID");
CREATE INDEX "Activities.UserDate" ON "Activities"("UserDate");
CREATE INDEX "Activities.Name ID" ON "Activities"("Name ID");
CREATE INDEX "Activities.CustJob ID" ON "Activities"("CustJob ID");
CREATE INDEX "Activities.Service ID" ON "Activities"("Service ID");
CREATE INDEX "Activities.Class ID" ON "Activities"("Class ID");
CREATE INDEX "Activities.Payroll Item ID" ON "Activities"("Payroll Item ID");

-- Display texts of "Activities"."Billable Status".
CREATE TABLE "Billable Status Key" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Billable Status" SMALLINT,
    "Description" TEXT(20) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Billable Status Key.PrimaryKey" ON "Billable Status Key"("ID");
CREATE UNIQUE INDEX "Billable Status Key.Billable Status" ON "Billable Status Key"("Billable Status");

-- The accounting company whose lists the file holds; no row until the first import.
CREATE TABLE "Company Info" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "CompanyName" TEXT(255) COLLATE NOCASE,
    "CompanyID" INTEGER
);
CREATE UNIQUE INDEX "Company Info.PrimaryKey" ON "Company Info"("ID");

CREATE TABLE "Version" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "Version Number" SMALLINT
);
CREATE UNIQUE INDEX "Version.PrimaryKey" ON "Version"("ID");

-- Per-file settings: one row, one text field per key; Null reads as the caller's default.
CREATE TABLE "Prefs - Startup" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "DefaultName" TEXT(255) COLLATE NOCASE,
    "Billable" TEXT(10) COLLATE NOCASE,
    "RecentDays" TEXT(10) COLLATE NOCASE,
    "ImportFile" TEXT(2048) COLLATE NOCASE,
    "ExportFile" TEXT(2048) COLLATE NOCASE,
    "BackUpPath" TEXT(2048) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Prefs - Startup.PrimaryKey" ON "Prefs - Startup"("ID");

-- One field per one-time message window: "Y" show it, "N" do not.
CREATE TABLE "Prefs - One Time Messages" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Old ID" INTEGER,
    "ImportGuide" TEXT(10) COLLATE NOCASE,
    "ExportGuide" TEXT(10) COLLATE NOCASE,
    "UseActGuide" TEXT(10) COLLATE NOCASE
);
CREATE UNIQUE INDEX "Prefs - One Time Messages.PrimaryKey" ON "Prefs - One Time Messages"("ID");

-- The engine's own table of stored queries (filled by tdbbuild from queries.sql).
CREATE TABLE "MSysQueries" ("Name" TEXT PRIMARY KEY COLLATE NOCASE, "SQL" TEXT NOT NULL);

-- Rows every timer file starts with. No list data here: a new file gets its lists from the
-- first import, which also adds the "<None>" rows.
INSERT INTO "Version" ("ID", "Version Number") VALUES (1, 33);
INSERT INTO "Prefs - Startup" ("ID") VALUES (1);
INSERT INTO "Prefs - One Time Messages" ("ID") VALUES (1);
INSERT INTO "Payroll Items" ("ID", "Name") VALUES (1, '<None>');
INSERT INTO "Payroll Items" ("ID", "Name") VALUES (2, 'Time');
INSERT INTO "Billable Status Key" ("ID", "Billable Status", "Description") VALUES (1, -1, 'Billable');
INSERT INTO "Billable Status Key" ("ID", "Billable Status", "Description") VALUES (2, 0, 'Not billable');
