-- Stored queries of a timer file.
--
-- tdbbuild copies each query into "MSysQueries" under its name. A query starts at its
-- "-- query: <name>" line and runs to the next one; whole-line "--" comments are dropped.
-- A change query may hold several statements separated by ";", run in order.
-- Parameters are named (:PID); the program sets them by name and never splices text in.
--
-- Conventions used throughout:
--   * Today() and Now() come from the program's clock (registered by the engine), as days
--     since 30 Dec 1899; a day's activities are those with Today() <= "UserDate" < Today() + 1.
--   * "RoundedDuration" is the duration to the nearest minute, 30 seconds and more rounding
--     up, computed from whole seconds so that the fraction noise of a day-based REAL does not
--     tip a value over a minute boundary.
--   * A "<None>" row is any row named '<None>'; "IS NOT" keeps rows with a Null name.
--   * Hierarchical lists are ordered as a tree: the name columns' LISTORDER collation sorts ":"
--     before every other character, so "Smith:Kitchen" follows "Smith" directly, ahead of
--     "Smith Bros"; a plain ORDER BY on them is served by their indexes. Results that have always
--     been in plain case-insensitive order say COLLATE NOCASE.
--   * Every result column carries an explicit name, the one the program reads.

-- ---------------------------------------------------------------------------------------------
-- Activities

-- query: All Activities
SELECT a."ID" AS "ActivityID",
       a."UserDate" AS "UserDate",
       cj."NameStr" AS "Customer/Job",
       nm."NameStr" AS "Name",
       it."Name" AS "Service Item",
       cl."Name" AS "Class",
       ((CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60) / 1440.0 AS "RoundedDuration",
       a."Duration" AS "Duration",
       bk."Description" AS "Billable Status",
       CASE WHEN a."Billable Status" <> 0 THEN -1 ELSE 0 END AS "Billable Y/N",
       CASE WHEN a."Exported" <> 0 THEN 'Exported' ELSE '' END AS "Export Status",
       a."Note" AS "Note",
       a."CustJob ID" AS "CustJob ID",
       a."Name ID" AS "Name ID",
       a."Service ID" AS "Service ID",
       a."Class ID" AS "Class ID",
       a."CreateTime" AS "CreateTime",
       a."Exported" AS "Exported"
FROM "Activities" AS a
LEFT JOIN "Names" AS cj ON cj."ID" = a."CustJob ID"
LEFT JOIN "Names" AS nm ON nm."ID" = a."Name ID"
LEFT JOIN "Items" AS it ON it."ID" = a."Service ID"
LEFT JOIN "Classes" AS cl ON cl."ID" = a."Class ID"
LEFT JOIN "Billable Status Key" AS bk ON bk."Billable Status" = a."Billable Status"
ORDER BY a."UserDate", a."CreateTime", a."ID";

-- The main window's list: today's activities, the one created last first (a copy made from
-- a template is then entry 1).
-- query: Todays Activities
SELECT a."ID" AS "ActivityID",
       a."UserDate" AS "UserDate",
       cj."NameStr" AS "Customer/Job",
       nm."NameStr" AS "Name",
       it."Name" AS "Service Item",
       cl."Name" AS "Class",
       ((CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60) / 1440.0 AS "RoundedDuration",
       a."Duration" AS "Duration",
       a."CustJob ID" AS "CustJob ID",
       a."Name ID" AS "Name ID",
       a."Service ID" AS "Service ID",
       a."Class ID" AS "Class ID",
       a."CreateTime" AS "CreateTime"
FROM "Activities" AS a
LEFT JOIN "Names" AS cj ON cj."ID" = a."CustJob ID"
LEFT JOIN "Names" AS nm ON nm."ID" = a."Name ID"
LEFT JOIN "Items" AS it ON it."ID" = a."Service ID"
LEFT JOIN "Classes" AS cl ON cl."ID" = a."Class ID"
WHERE a."UserDate" >= Today() AND a."UserDate" < Today() + 1
ORDER BY a."CreateTime" DESC, a."ID" DESC;

-- Activity templates: each customer:job and service item pair used in the last PNumDays days,
-- today included (PNumDays 0 gives none), alphabetically.
-- query: Recent Activities By Num Days
SELECT cj."NameStr" AS "Customer/Job",
       it."Name" AS "Service Item",
       max(a."UserDate") AS "LastUsed"
FROM "Activities" AS a
LEFT JOIN "Names" AS cj ON cj."ID" = a."CustJob ID"
LEFT JOIN "Items" AS it ON it."ID" = a."Service ID"
WHERE a."UserDate" > Today() - :PNumDays AND a."UserDate" < Today() + 1
GROUP BY cj."NameStr", it."Name"
ORDER BY cj."NameStr" COLLATE NOCASE, it."Name" COLLATE NOCASE;

-- The source of a template: the same window of days as above, the latest use of the pair
-- first, so a new activity takes the person, class and billable status used last.
-- "IS" lets a pair with a missing name find itself again.
-- query: Find Activity ID From Recent Activity
SELECT a."ID" AS "ActivityID",
       a."UserDate" AS "UserDate",
       cj."NameStr" AS "Customer/Job",
       it."Name" AS "Service Item"
FROM "Activities" AS a
LEFT JOIN "Names" AS cj ON cj."ID" = a."CustJob ID"
LEFT JOIN "Items" AS it ON it."ID" = a."Service ID"
WHERE a."UserDate" > Today() - :PNumDays AND a."UserDate" < Today() + 1
  AND cj."NameStr" IS :PCustJob
  AND it."Name" IS :PService
ORDER BY a."UserDate" DESC, a."CreateTime" DESC, a."ID" DESC;

-- The Time Activity Log's rows (also the export's chosen activities). Whole days from
-- PStartDate through PEndDate.
-- query: Activities By Date Range
SELECT a."ID" AS "ActivityID",
       a."UserDate" AS "UserDate",
       cj."NameStr" AS "Customer/Job",
       nm."NameStr" AS "Name",
       it."Name" AS "Service Item",
       cl."Name" AS "Class",
       ((CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60) / 1440.0 AS "RoundedDuration",
       a."Duration" AS "Duration",
       bk."Description" AS "Billable Status",
       CASE WHEN a."Billable Status" <> 0 THEN -1 ELSE 0 END AS "Billable Y/N",
       CASE WHEN a."Exported" <> 0 THEN 'Exported' ELSE '' END AS "Export Status",
       a."Note" AS "Note",
       a."CustJob ID" AS "CustJob ID",
       a."Name ID" AS "Name ID",
       a."Service ID" AS "Service ID",
       a."Class ID" AS "Class ID",
       a."CreateTime" AS "CreateTime",
       a."Exported" AS "Exported"
FROM "Activities" AS a
LEFT JOIN "Names" AS cj ON cj."ID" = a."CustJob ID"
LEFT JOIN "Names" AS nm ON nm."ID" = a."Name ID"
LEFT JOIN "Items" AS it ON it."ID" = a."Service ID"
LEFT JOIN "Classes" AS cl ON cl."ID" = a."Class ID"
LEFT JOIN "Billable Status Key" AS bk ON bk."Billable Status" = a."Billable Status"
WHERE a."UserDate" >= :PStartDate AND a."UserDate" < :PEndDate + 1
ORDER BY a."UserDate", a."CreateTime", a."ID";

-- The log's total: the sum of the rounded durations, so that it matches the rows shown.
-- Null when the range is empty.
-- query: Activities By Date Range Grand Total
SELECT sum((CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60) / 1440.0 AS "SumOfDuration"
FROM "Activities" AS a
WHERE a."UserDate" >= :PStartDate AND a."UserDate" < :PEndDate + 1;

-- What "export all unexported through a date" takes: not exported, and not 00:00 as it would
-- be written (a few seconds from the clock round to 00:00 and are left out too).
-- query: Activities Unexported By Date Range
SELECT a."ID" AS "ActivityID",
       a."UserDate" AS "UserDate",
       cj."NameStr" AS "Customer/Job",
       nm."NameStr" AS "Name",
       it."Name" AS "Service Item",
       cl."Name" AS "Class",
       ((CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60) / 1440.0 AS "RoundedDuration",
       a."Duration" AS "Duration",
       bk."Description" AS "Billable Status",
       CASE WHEN a."Billable Status" <> 0 THEN -1 ELSE 0 END AS "Billable Y/N",
       CASE WHEN a."Exported" <> 0 THEN 'Exported' ELSE '' END AS "Export Status",
       a."Note" AS "Note",
       a."CustJob ID" AS "CustJob ID",
       a."Name ID" AS "Name ID",
       a."Service ID" AS "Service ID",
       a."Class ID" AS "Class ID",
       a."CreateTime" AS "CreateTime",
       a."Exported" AS "Exported"
FROM "Activities" AS a
LEFT JOIN "Names" AS cj ON cj."ID" = a."CustJob ID"
LEFT JOIN "Names" AS nm ON nm."ID" = a."Name ID"
LEFT JOIN "Items" AS it ON it."ID" = a."Service ID"
LEFT JOIN "Classes" AS cl ON cl."ID" = a."Class ID"
LEFT JOIN "Billable Status Key" AS bk ON bk."Billable Status" = a."Billable Status"
WHERE IFNULL(a."Exported", 0) = 0
  AND a."UserDate" >= :PStartDate AND a."UserDate" < :PEndDate + 1
  AND (CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60 > 0
ORDER BY a."UserDate", a."CreateTime", a."ID";

-- ---------------------------------------------------------------------------------------------
-- Pick lists. The first column is the full name the type-ahead list shows after a match.

-- query: Employees Vendors And Other Names
-- One ordered index range per list, merged: no sort of the whole list.
SELECT n."NameStr" AS "NameStr",
       n."ID" AS "Name ID",
       n."UnQualName" AS "UnQualName",
       n."Type" AS "Type"
FROM "Names" AS n
WHERE n."Type" = 1 AND n."NameStr" IS NOT '<None>'
UNION ALL
SELECT n."NameStr", n."ID", n."UnQualName", n."Type"
FROM "Names" AS n
WHERE n."Type" = 2 AND n."NameStr" IS NOT '<None>'
UNION ALL
SELECT n."NameStr", n."ID", n."UnQualName", n."Type"
FROM "Names" AS n
WHERE n."Type" = 3 AND n."NameStr" IS NOT '<None>'
ORDER BY "NameStr", "Name ID";

-- The Customer:Job List window; the indented name suits it.
-- query: Customer:Jobs No <None>
SELECT n."UnQualName" AS "UnQualName",
       n."NameStr" AS "NameStr",
       n."ID" AS "Name ID",
       n."Exported" AS "Exported",
       ci."Parent" AS "Parent",
       ci."Indent Level" AS "Indent Level"
FROM "Names" AS n
LEFT JOIN "Customer Info" AS ci ON ci."Name ID" = n."ID"
WHERE n."Type" = 0 AND n."NameStr" IS NOT '<None>'
ORDER BY n."NameStr", n."ID";

-- query: Cust:Jobs Name & ID No None
SELECT n."NameStr" AS "NameStr",
       n."ID" AS "Name ID",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 0 AND n."NameStr" IS NOT '<None>'
ORDER BY n."NameStr", n."ID";

-- query: Classes Name & ID No None
SELECT c."Name" AS "Name",
       c."ID" AS "ID",
       c."UnQualName" AS "UnQualName",
       c."Parent" AS "Parent",
       c."Indent Level" AS "Indent Level"
FROM "Classes" AS c
WHERE c."Name" IS NOT '<None>'
ORDER BY c."Name", c."ID";

-- Each top-level item (as its own parent), then every sub-item under its parent. One row per
-- "Service Item Info" row, its item and its parent found by key: the item itself for a top-level
-- one ("<None>" left out), else the item its "Parent" names (a sub-item whose parent is gone is
-- left out). The order is the parent's name (p."Name", without regard to case), the parent's key
-- (-1, the top-level rows, first), the shown name (c."UnQualName") and the item's key, which
-- settles ties (names that differ in case alone), as the earlier union of the two kinds did. The
-- info row holds copies of the two names that the file keeps equal to them ("Sort Parent",
-- "Sort Name"), so that its index "List Order" gives the rows in that order without a sort.
-- query: Service Items Name & ID No None
SELECT p."ID" AS "ParentID",
       c."ID" AS "ID",
       p."Name" AS "ParentName",
       c."Name" AS "Name",
       c."UnQualName" AS "UnQualName",
       s."Parent" AS "Parent"
FROM "Service Item Info" AS s
INNER JOIN "Items" AS c ON c."ID" = s."Item ID"
INNER JOIN "Items" AS p ON p."ID" = CASE WHEN s."Parent" = -1 THEN s."Item ID" ELSE s."Parent" END
WHERE s."Parent" <> -1 OR c."Name" <> '<None>'
ORDER BY s."Sort Parent" COLLATE NOCASE, s."Parent", s."Sort Name" COLLATE NOCASE, s."Item ID";

-- Sets the copies of the names every info row is listed by, as the file's triggers set them row by
-- row; an import that fills a nearly empty file puts the triggers off and sets them all at once.
-- query: Service Item Info Sort Names
UPDATE "Service Item Info"
SET "Sort Parent" = (SELECT p."Name" FROM "Items" AS p WHERE p."ID" =
        CASE WHEN "Service Item Info"."Parent" = -1 THEN "Service Item Info"."Item ID"
             ELSE "Service Item Info"."Parent" END),
    "Sort Name" = (SELECT c."UnQualName" FROM "Items" AS c WHERE c."ID" = "Service Item Info"."Item ID");

-- ---------------------------------------------------------------------------------------------
-- The list sources: every entry of a list, "<None>" included, with what the export writes and
-- what the ancestor walk needs. "Classes" is the table itself.

-- query: Customer:Jobs
SELECT n."ID" AS "Name ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName",
       n."Type" AS "Type",
       ci."Parent" AS "Parent",
       ci."Indent Level" AS "Indent Level",
       n."RefNum" AS "RefNum",
       n."TimeStamp" AS "TimeStamp",
       n."DelCount" AS "DelCount",
       n."SeenOnImport" AS "SeenOnImport",
       n."Exported" AS "Exported",
       n."Salutation" AS "Salutation",
       n."First" AS "First",
       n."MidInitial" AS "MidInitial",
       n."Last" AS "Last",
       ct."CompanyName" AS "CompanyName",
       n."Addr1" AS "Addr1",
       n."Addr2" AS "Addr2",
       n."Addr3" AS "Addr3",
       n."Addr4" AS "Addr4",
       n."Addr5" AS "Addr5",
       ci."SAddr1" AS "SAddr1",
       ci."SAddr2" AS "SAddr2",
       ci."SAddr3" AS "SAddr3",
       ci."SAddr4" AS "SAddr4",
       ci."SAddr5" AS "SAddr5",
       n."Phone" AS "Phone",
       ct."AltPhone" AS "AltPhone",
       ct."Fax" AS "Fax",
       ct."Contact" AS "Contact",
       ct."AltContact" AS "AltContact",
       ci."CustType" AS "CustType",
       ci."WasOther" AS "WasOther",
       ji."JobDesc" AS "JobDesc",
       ji."JobType" AS "JobType",
       ji."JobStatus" AS "JobStatus",
       ji."JobStart" AS "JobStart",
       ji."JobProjEnd" AS "JobProjEnd",
       ji."JobEnd" AS "JobEnd"
FROM "Names" AS n
INNER JOIN "Customer Info" AS ci ON ci."Name ID" = n."ID"
LEFT JOIN "Job Info" AS ji ON ji."Cust ID" = ci."ID"
LEFT JOIN "Contact Info" AS ct ON ct."Ref ID" = n."ID"
WHERE n."Type" = 0
ORDER BY n."ID";

-- query: Employees
SELECT n."ID" AS "Name ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName",
       n."Type" AS "Type",
       n."RefNum" AS "RefNum",
       n."TimeStamp" AS "TimeStamp",
       n."DelCount" AS "DelCount",
       n."SeenOnImport" AS "SeenOnImport",
       n."Exported" AS "Exported",
       n."Salutation" AS "Salutation",
       n."First" AS "First",
       n."MidInitial" AS "MidInitial",
       n."Last" AS "Last",
       n."Addr1" AS "Addr1",
       n."Addr2" AS "Addr2",
       n."Addr3" AS "Addr3",
       n."Addr4" AS "Addr4",
       n."Addr5" AS "Addr5",
       n."Phone" AS "Phone",
       ei."SSN" AS "SSN"
FROM "Names" AS n
LEFT JOIN "Employee Info" AS ei ON ei."Name ID" = n."ID"
WHERE n."Type" = 1
ORDER BY n."ID";

-- query: Vendors
SELECT n."ID" AS "Name ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName",
       n."Type" AS "Type",
       n."RefNum" AS "RefNum",
       n."TimeStamp" AS "TimeStamp",
       n."DelCount" AS "DelCount",
       n."SeenOnImport" AS "SeenOnImport",
       n."Exported" AS "Exported",
       n."Salutation" AS "Salutation",
       n."First" AS "First",
       n."MidInitial" AS "MidInitial",
       n."Last" AS "Last",
       ct."CompanyName" AS "CompanyName",
       n."Addr1" AS "Addr1",
       n."Addr2" AS "Addr2",
       n."Addr3" AS "Addr3",
       n."Addr4" AS "Addr4",
       n."Addr5" AS "Addr5",
       n."Phone" AS "Phone",
       ct."AltPhone" AS "AltPhone",
       ct."Fax" AS "Fax",
       ct."Contact" AS "Contact",
       ct."AltContact" AS "AltContact",
       vi."VendType" AS "VendType",
       vi."Tax ID" AS "Tax ID"
FROM "Names" AS n
LEFT JOIN "Vendor Info" AS vi ON vi."Name ID" = n."ID"
LEFT JOIN "Contact Info" AS ct ON ct."Ref ID" = n."ID"
WHERE n."Type" = 2
ORDER BY n."ID";

-- query: Other Names
SELECT n."ID" AS "Name ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName",
       n."Type" AS "Type",
       n."RefNum" AS "RefNum",
       n."TimeStamp" AS "TimeStamp",
       n."DelCount" AS "DelCount",
       n."SeenOnImport" AS "SeenOnImport",
       n."Exported" AS "Exported",
       n."Salutation" AS "Salutation",
       n."First" AS "First",
       n."MidInitial" AS "MidInitial",
       n."Last" AS "Last",
       ct."CompanyName" AS "CompanyName",
       n."Addr1" AS "Addr1",
       n."Addr2" AS "Addr2",
       n."Addr3" AS "Addr3",
       n."Addr4" AS "Addr4",
       n."Addr5" AS "Addr5",
       n."Phone" AS "Phone",
       ct."AltPhone" AS "AltPhone",
       ct."Fax" AS "Fax",
       ct."Contact" AS "Contact",
       ct."AltContact" AS "AltContact",
       oi."WasCustJob" AS "WasCustJob"
FROM "Names" AS n
LEFT JOIN "Other Name Info" AS oi ON oi."Name ID" = n."ID"
LEFT JOIN "Contact Info" AS ct ON ct."Ref ID" = n."ID"
WHERE n."Type" = 3
ORDER BY n."ID";

-- query: Service Items
SELECT it."ID" AS "Item ID",
       it."Name" AS "Name",
       it."UnQualName" AS "UnQualName",
       it."Type" AS "Type",
       it."Desc" AS "Desc",
       it."RefNum" AS "RefNum",
       it."TimeStamp" AS "TimeStamp",
       it."DelCount" AS "DelCount",
       it."SeenOnImport" AS "SeenOnImport",
       si."Parent" AS "Parent",
       si."Indent Level" AS "Indent Level"
FROM "Items" AS it
INNER JOIN "Service Item Info" AS si ON si."Item ID" = it."ID"
ORDER BY it."ID";

-- ---------------------------------------------------------------------------------------------
-- Marks set by the export and the import.

-- query: Activity By ID = Exported
UPDATE "Activities" SET "Exported" = -1 WHERE "ID" = :PID;

-- query: Name By ID = Exported
UPDATE "Names" SET "Exported" = -1 WHERE "ID" = :PID;

-- Only rows that are set are written, which keeps a re-import of a large file quick.
-- query: Names Seen On Import = No
UPDATE "Names" SET "SeenOnImport" = 0 WHERE "SeenOnImport" IS NOT 0;

-- query: Items Seen On Import = No
UPDATE "Items" SET "SeenOnImport" = 0 WHERE "SeenOnImport" IS NOT 0;

-- query: Classes Seen On Import = No
UPDATE "Classes" SET "SeenOnImport" = 0 WHERE "SeenOnImport" IS NOT 0;

-- query: Name By ID = Seen On Import
UPDATE "Names" SET "SeenOnImport" = -1 WHERE "ID" = :PID;

-- query: Item By ID = Seen On Import
UPDATE "Items" SET "SeenOnImport" = -1 WHERE "ID" = :PID;

-- query: Class By ID = Seen On Import
UPDATE "Classes" SET "SeenOnImport" = -1 WHERE "ID" = :PID;

-- query: Cust:Jobs Were Other = No
UPDATE "Customer Info" SET "WasOther" = 0 WHERE "WasOther" IS NOT 0;

-- query: Other Names Were Cust:Jobs = No
UPDATE "Other Name Info" SET "WasCustJob" = 0 WHERE "WasCustJob" IS NOT 0;

-- ---------------------------------------------------------------------------------------------
-- Replacing and deleting entries.

-- query: Replace NameID In Activities
UPDATE "Activities" SET "Name ID" = :NewNameID WHERE "Name ID" = :OldNameID;

-- query: Replace CustJobID In Activities
UPDATE "Activities" SET "CustJob ID" = :NewCustJobID WHERE "CustJob ID" = :OldCustJobID;

-- query: Replace ServiceID In Activities
UPDATE "Activities" SET "Service ID" = :NewServiceID WHERE "Service ID" = :OldServiceID;

-- query: Replace ClassID In Activities
UPDATE "Activities" SET "Class ID" = :NewClassID WHERE "Class ID" = :OldClassID;

-- The jobs directly under a replaced customer take the new customer's name as their first
-- level: new name + ":" + their own last level. Nothing changes when the new customer does
-- not exist (a Null name would otherwise spread into the jobs).
-- query: Replace Sub Item Parent Name
UPDATE "Names"
SET "NameStr" = (SELECT Names_1."NameStr" FROM "Names" AS Names_1 WHERE Names_1."ID" = :NewParentID)
                || ':' || ltrim("UnQualName")
WHERE "ID" IN (SELECT ci."Name ID" FROM "Customer Info" AS ci WHERE ci."Parent" = :OldParentID)
  AND EXISTS (SELECT 1 FROM "Names" AS Names_1 WHERE Names_1."ID" = :NewParentID);

-- query: Delete Activity By NameID
DELETE FROM "Activities" WHERE "Name ID" = :NameID;

-- query: Delete Activity By CustJobID
DELETE FROM "Activities" WHERE "CustJob ID" = :NameID;

-- query: Delete Activity By ServiceID
DELETE FROM "Activities" WHERE "Service ID" = :ServiceID;

-- query: Delete Activity By ClassID
DELETE FROM "Activities" WHERE "Class ID" = :ClassID;

-- query: Delete Name By ID
DELETE FROM "Names" WHERE "ID" = :NameID;

-- query: Delete CustInfo By NameID
DELETE FROM "Customer Info" WHERE "Name ID" = :NameID;

-- The "Job Info" row hangs off the "Customer Info" row, so this must run before
-- "Delete CustInfo By NameID".
-- query: Delete JobInfo By CustID
DELETE FROM "Job Info"
WHERE "Cust ID" IN (SELECT ci."ID" FROM "Customer Info" AS ci WHERE ci."Name ID" = :NameID);

-- query: Delete Contact By RefID
DELETE FROM "Contact Info" WHERE "Ref ID" = :NameID;

-- query: Delete EmployeeInfo By NameID
DELETE FROM "Employee Info" WHERE "Name ID" = :NameID;

-- query: Delete VendorInfo By NameID
DELETE FROM "Vendor Info" WHERE "Name ID" = :NameID;

-- query: Delete OtherNameInfo By NameID
DELETE FROM "Other Name Info" WHERE "Name ID" = :NameID;

-- query: Delete ServiceItemInfo By ItemID
DELETE FROM "Service Item Info" WHERE "Item ID" = :ItemID;

-- query: Delete Item By ID
DELETE FROM "Items" WHERE "ID" = :ItemID;

-- query: Delete Class By ID
DELETE FROM "Classes" WHERE "ID" = :ClassID;

-- ---------------------------------------------------------------------------------------------
-- After an import: what was seen, what is gone but still used, clean-up of the rest, and the
-- names that changed list. None of these touch a "<None>" row.

-- query: Customer:Jobs Seen On Import
SELECT n."NameStr" AS "NameStr",
       n."ID" AS "Name ID",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 0 AND n."SeenOnImport" <> 0 AND n."NameStr" IS NOT '<None>'
ORDER BY n."NameStr", n."ID";

-- query: Employees Seen On Import
SELECT n."NameStr" AS "NameStr",
       n."ID" AS "Name ID",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 1 AND n."SeenOnImport" <> 0 AND n."NameStr" IS NOT '<None>'
ORDER BY n."NameStr", n."ID";

-- query: Vendors Seen On Import
SELECT n."NameStr" AS "NameStr",
       n."ID" AS "Name ID",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 2 AND n."SeenOnImport" <> 0 AND n."NameStr" IS NOT '<None>'
ORDER BY n."NameStr", n."ID";

-- query: Other Names Seen On Import
SELECT n."NameStr" AS "NameStr",
       n."ID" AS "Name ID",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 3 AND n."SeenOnImport" <> 0 AND n."NameStr" IS NOT '<None>'
ORDER BY n."NameStr", n."ID";

-- query: Service Items Seen On Import
SELECT it."Name" AS "Name",
       it."ID" AS "Item ID",
       it."UnQualName" AS "UnQualName"
FROM "Items" AS it
WHERE it."SeenOnImport" <> 0 AND it."Name" IS NOT '<None>'
ORDER BY it."Name", it."ID";

-- query: Classes Seen On Import
SELECT c."Name" AS "Name",
       c."ID" AS "ID",
       c."UnQualName" AS "UnQualName"
FROM "Classes" AS c
WHERE c."SeenOnImport" <> 0 AND c."Name" IS NOT '<None>'
ORDER BY c."Name", c."ID";

-- query: Cust:Jobs In Use Not Seen On Import
SELECT n."ID" AS "ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 0 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>'
  AND EXISTS (SELECT 1 FROM "Activities" AS a WHERE a."CustJob ID" = n."ID")
ORDER BY n."NameStr", n."ID";

-- query: Employees In Use Not Seen On Import
SELECT n."ID" AS "ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 1 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>'
  AND EXISTS (SELECT 1 FROM "Activities" AS a WHERE a."Name ID" = n."ID")
ORDER BY n."NameStr", n."ID";

-- query: Vendors In Use Not Seen On Import
SELECT n."ID" AS "ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 2 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>'
  AND EXISTS (SELECT 1 FROM "Activities" AS a WHERE a."Name ID" = n."ID")
ORDER BY n."NameStr", n."ID";

-- query: Other Names In Use Not Seen On Import
SELECT n."ID" AS "ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
WHERE n."Type" = 3 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>'
  AND EXISTS (SELECT 1 FROM "Activities" AS a WHERE a."Name ID" = n."ID")
ORDER BY n."NameStr", n."ID";

-- query: Service Items In Use Not Seen On Import
SELECT it."ID" AS "ID",
       it."Name" AS "NameStr",
       it."UnQualName" AS "UnQualName"
FROM "Items" AS it
WHERE IFNULL(it."SeenOnImport", 0) = 0 AND it."Name" IS NOT '<None>'
  AND EXISTS (SELECT 1 FROM "Activities" AS a WHERE a."Service ID" = it."ID")
ORDER BY it."Name", it."ID";

-- query: Classes In Use Not Seen On Import
SELECT c."ID" AS "ID",
       c."Name" AS "NameStr",
       c."UnQualName" AS "UnQualName"
FROM "Classes" AS c
WHERE IFNULL(c."SeenOnImport", 0) = 0 AND c."Name" IS NOT '<None>'
  AND EXISTS (SELECT 1 FROM "Activities" AS a WHERE a."Class ID" = c."ID")
ORDER BY c."Name", c."ID";

-- The clean-ups remove the entry together with its info and contact rows, the list row last.

-- query: Delete Customer:Jobs Not Seen On Import
DELETE FROM "Contact Info"
WHERE "Ref ID" IN (SELECT n."ID" FROM "Names" AS n
                   WHERE n."Type" = 0 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>');
DELETE FROM "Job Info"
WHERE "Cust ID" IN (SELECT ci."ID" FROM "Customer Info" AS ci
                    INNER JOIN "Names" AS n ON n."ID" = ci."Name ID"
                    WHERE n."Type" = 0 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>');
DELETE FROM "Customer Info"
WHERE "Name ID" IN (SELECT n."ID" FROM "Names" AS n
                    WHERE n."Type" = 0 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>');
DELETE FROM "Names"
WHERE "Type" = 0 AND IFNULL("SeenOnImport", 0) = 0 AND "NameStr" IS NOT '<None>';

-- query: Delete Employees Not Seen On Import
DELETE FROM "Employee Info"
WHERE "Name ID" IN (SELECT n."ID" FROM "Names" AS n
                    WHERE n."Type" = 1 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>');
DELETE FROM "Names"
WHERE "Type" = 1 AND IFNULL("SeenOnImport", 0) = 0 AND "NameStr" IS NOT '<None>';

-- query: Delete Vendors Not Seen On Import
DELETE FROM "Vendor Info"
WHERE "Name ID" IN (SELECT n."ID" FROM "Names" AS n
                    WHERE n."Type" = 2 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>');
DELETE FROM "Contact Info"
WHERE "Ref ID" IN (SELECT n."ID" FROM "Names" AS n
                   WHERE n."Type" = 2 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>');
DELETE FROM "Names"
WHERE "Type" = 2 AND IFNULL("SeenOnImport", 0) = 0 AND "NameStr" IS NOT '<None>';

-- query: Delete Other Names Not Seen On Import
DELETE FROM "Other Name Info"
WHERE "Name ID" IN (SELECT n."ID" FROM "Names" AS n
                    WHERE n."Type" = 3 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>');
DELETE FROM "Contact Info"
WHERE "Ref ID" IN (SELECT n."ID" FROM "Names" AS n
                   WHERE n."Type" = 3 AND IFNULL(n."SeenOnImport", 0) = 0 AND n."NameStr" IS NOT '<None>');
DELETE FROM "Names"
WHERE "Type" = 3 AND IFNULL("SeenOnImport", 0) = 0 AND "NameStr" IS NOT '<None>';

-- query: Delete Service Items Not Seen On Import
DELETE FROM "Service Item Info"
WHERE "Item ID" IN (SELECT it."ID" FROM "Items" AS it
                    WHERE IFNULL(it."SeenOnImport", 0) = 0 AND it."Name" IS NOT '<None>');
DELETE FROM "Items"
WHERE IFNULL("SeenOnImport", 0) = 0 AND "Name" IS NOT '<None>';

-- query: Delete Classes Not Seen On Import
DELETE FROM "Classes"
WHERE IFNULL("SeenOnImport", 0) = 0 AND "Name" IS NOT '<None>';

-- Names that moved in this import: from customers:jobs to other names, and back.
-- query: Other Names Were Cust:Jobs
SELECT n."ID" AS "Name ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
INNER JOIN "Other Name Info" AS oi ON oi."Name ID" = n."ID"
WHERE n."Type" = 3 AND oi."WasCustJob" <> 0 AND n."NameStr" IS NOT '<None>'
ORDER BY n."NameStr", n."ID";

-- query: Cust:Jobs Were Other
SELECT n."ID" AS "Name ID",
       n."NameStr" AS "NameStr",
       n."UnQualName" AS "UnQualName"
FROM "Names" AS n
INNER JOIN "Customer Info" AS ci ON ci."Name ID" = n."ID"
WHERE n."Type" = 0 AND ci."WasOther" <> 0 AND n."NameStr" IS NOT '<None>'
ORDER BY n."NameStr", n."ID";
