-- Practice data of the sample timer file (Sample.tdb), run by tdbbuild over a fresh template.
--
-- It looks like a file after a list import from the accounting company "Brightwater
-- Renovations" plus five weeks of recorded time ending today. Dates are relative to the day
-- the file is built. Keys are given explicitly so that the rows below can refer to them; the
-- info tables reuse the key of their list row.

CREATE TEMP TABLE "sample_day" AS
SELECT CAST(julianday('now', 'localtime') - 2415018.5 AS INTEGER) AS "today",
       julianday('now', 'localtime') - 2415018.5 AS "now";

INSERT INTO "Company Info" ("ID", "CompanyName", "CompanyID")
VALUES (1, 'Brightwater Renovations', 1104537600);

-- ---------------------------------------------------------------------------------------------
-- Names. The "<None>" rows come first, one per Type, as the import adds them (not seen).

INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "SeenOnImport") VALUES
    (1, '<None>', '<None>', 0, 0),
    (2, '<None>', '<None>', 1, 0),
    (3, '<None>', '<None>', 2, 0),
    (4, '<None>', '<None>', 3, 0);

-- Employees.
INSERT INTO "Names" ("ID", "NameStr", "Type", "RefNum", "TimeStamp", "DelCount", "SeenOnImport",
                     "Salutation", "First", "MidInitial", "Last") VALUES
    (10, 'Alvarez, Maria', 1, 1001, '1104537700', 0, -1, 'Ms.', 'Maria', 'L', 'Alvarez'),
    (11, 'Chen, David', 1, 1002, '1104537710', 0, -1, 'Mr.', 'David', '', 'Chen'),
    (12, 'Okafor, Grace', 1, 1003, '1104537720', 0, -1, 'Ms.', 'Grace', 'A', 'Okafor');

-- Vendors and an other name.
INSERT INTO "Names" ("ID", "NameStr", "Type", "RefNum", "TimeStamp", "DelCount", "SeenOnImport",
                     "Salutation", "First", "MidInitial", "Last",
                     "Addr1", "Addr2", "Addr3", "Phone") VALUES
    (20, 'Delgado Plumbing', 2, 1101, '1104537800', 0, -1, 'Mr.', 'Luis', '', 'Delgado',
     'Delgado Plumbing', '88 Canal Street', 'Millbrook, OR 97401', '541-555-0142'),
    (21, 'Pinecrest Electric', 2, 1102, '1104537810', 0, -1, 'Ms.', 'Joan', 'R', 'Pinecrest',
     'Pinecrest Electric', '1200 Foundry Road', 'Millbrook, OR 97402', '541-555-0177'),
    (30, 'Whitfield, Sam', 3, 1201, '1104537900', 0, -1, 'Mr.', 'Sam', '', 'Whitfield',
     'Sam Whitfield', '5 Orchard Lane', 'Millbrook, OR 97401', '541-555-0110');

-- Customers, jobs and sub-jobs; "Fenwick Bakery" was added in the timer and never exported.
INSERT INTO "Names" ("ID", "NameStr", "Type", "RefNum", "TimeStamp", "DelCount", "SeenOnImport",
                     "Salutation", "First", "MidInitial", "Last",
                     "Addr1", "Addr2", "Addr3", "Phone") VALUES
    (40, 'Abernathy, Clara', 0, 2001, '1104538000', 0, -1, 'Mrs.', 'Clara', '', 'Abernathy',
     'Clara Abernathy', '17 Birch Hollow', 'Millbrook, OR 97401', '541-555-0121'),
    (41, 'Abernathy, Clara:Deck', 0, 2002, '1104538010', 0, -1, 'Mrs.', 'Clara', '', 'Abernathy',
     'Clara Abernathy', '17 Birch Hollow', 'Millbrook, OR 97401', '541-555-0121'),
    (42, 'Abernathy, Clara:Kitchen Remodel', 0, 2003, '1104538020', 0, -1, 'Mrs.', 'Clara', '', 'Abernathy',
     'Clara Abernathy', '17 Birch Hollow', 'Millbrook, OR 97401', '541-555-0121'),
    (43, 'Benton Medical Group', 0, 2004, '1104538030', 0, -1, 'Dr.', 'Helen', 'M', 'Benton',
     'Benton Medical Group', '400 Hospital Way', 'Millbrook, OR 97403', '541-555-0190'),
    (44, 'Benton Medical Group:Clinic Expansion', 0, 2005, '1104538040', 0, -1, 'Dr.', 'Helen', 'M', 'Benton',
     'Benton Medical Group', '400 Hospital Way', 'Millbrook, OR 97403', '541-555-0190'),
    (45, 'Benton Medical Group:Clinic Expansion:Phase 1', 0, 2006, '1104538050', 0, -1, 'Dr.', 'Helen', 'M', 'Benton',
     'Benton Medical Group', '400 Hospital Way', 'Millbrook, OR 97403', '541-555-0190'),
    (46, 'Benton Medical Group:Clinic Expansion:Phase 2', 0, 2007, '1104538060', 0, -1, 'Dr.', 'Helen', 'M', 'Benton',
     'Benton Medical Group', '400 Hospital Way', 'Millbrook, OR 97403', '541-555-0190'),
    (47, 'Benton Medical Group Foundation', 0, 2008, '1104538070', 0, -1, 'Mr.', 'Oscar', '', 'Reyes',
     'Benton Medical Group Foundation', '402 Hospital Way', 'Millbrook, OR 97403', '541-555-0191'),
    (48, 'Castillo, Rafael', 0, 2009, '1104538080', 0, -1, 'Mr.', 'Rafael', 'J', 'Castillo',
     'Rafael Castillo', '9 Ridge Court', 'Millbrook, OR 97402', '541-555-0133'),
    (49, 'Dunmore Public Library', 0, 2010, '1104538090', 0, -1, 'Ms.', 'Ada', '', 'Kowalski',
     'Dunmore Public Library', '250 Main Street', 'Dunmore, OR 97405', '541-555-0150'),
    (50, 'Dunmore Public Library:Reading Room', 0, 2011, '1104538100', 0, -1, 'Ms.', 'Ada', '', 'Kowalski',
     'Dunmore Public Library', '250 Main Street', 'Dunmore, OR 97405', '541-555-0150');

INSERT INTO "Names" ("ID", "NameStr", "Type", "SeenOnImport", "Exported",
                     "Salutation", "First", "MidInitial", "Last",
                     "Addr1", "Addr2", "Addr3", "Addr4", "Addr5", "Phone") VALUES
    (51, 'Fenwick Bakery', 0, 0, 0, 'Ms.', 'June', '', 'Fenwick',
     'Fenwick Bakery', '31 Market Square', 'Millbrook, OR 97401', '', '', '541-555-0165');

-- One "Customer Info" row per customer or job, keyed like its name.
INSERT INTO "Customer Info" ("ID", "Name ID", "Parent", "Indent Level",
                             "SAddr1", "SAddr2", "SAddr3", "CustType", "WasOther") VALUES
    (1, 1, -1, 0, NULL, NULL, NULL, NULL, 0),
    (40, 40, -1, 0, 'Clara Abernathy', '17 Birch Hollow', 'Millbrook, OR 97401', 'Residential', 0),
    (41, 41, 40, 1, 'Clara Abernathy', '17 Birch Hollow', 'Millbrook, OR 97401', 'Residential', 0),
    (42, 42, 40, 1, 'Clara Abernathy', '17 Birch Hollow', 'Millbrook, OR 97401', 'Residential', 0),
    (43, 43, -1, 0, 'Benton Medical Group', '400 Hospital Way', 'Millbrook, OR 97403', 'Commercial', 0),
    (44, 44, 43, 1, 'Benton Medical Group', '410 Hospital Way', 'Millbrook, OR 97403', 'Commercial', 0),
    (45, 45, 44, 2, 'Benton Medical Group', '410 Hospital Way', 'Millbrook, OR 97403', 'Commercial', 0),
    (46, 46, 44, 2, 'Benton Medical Group', '410 Hospital Way', 'Millbrook, OR 97403', 'Commercial', 0),
    (47, 47, -1, 0, 'Benton Medical Group Foundation', '402 Hospital Way', 'Millbrook, OR 97403', 'Non-profit', 0),
    (48, 48, -1, 0, 'Rafael Castillo', '9 Ridge Court', 'Millbrook, OR 97402', 'Residential', 0),
    (49, 49, -1, 0, 'Dunmore Public Library', '250 Main Street', 'Dunmore, OR 97405', 'Government', 0),
    (50, 50, 49, 1, 'Dunmore Public Library', '250 Main Street', 'Dunmore, OR 97405', 'Government', 0),
    (51, 51, -1, 0, '', '', '', NULL, 0);

-- Job details; empty imported job dates are stored as day 0, as the import does.
INSERT INTO "Job Info" ("ID", "Cust ID", "JobDesc", "JobType", "JobStatus", "JobStart", "JobProjEnd", "JobEnd")
SELECT ci."ID", ci."ID", '', '', 'None', 0, 0, 0
FROM "Customer Info" AS ci
WHERE ci."Name ID" IN (1, 40, 43, 47, 48, 49);

INSERT INTO "Job Info" ("ID", "Cust ID", "JobDesc", "JobType", "JobStatus", "JobStart", "JobProjEnd", "JobEnd")
SELECT v."id", v."id", v."jobdesc", v."jobtype", v."status", d."today" + v."start", d."today" + v."projend",
       CASE WHEN v."done" THEN d."today" + v."projend" - 3 ELSE 0 END
FROM (SELECT 41 AS "id", 'New cedar deck, 12 x 16' AS "jobdesc", 'Outdoor' AS "jobtype",
             'In progress' AS "status", -40 AS "start", 10 AS "projend", 0 AS "done"
      UNION ALL SELECT 42, 'Full kitchen remodel', 'Remodel', 'In progress', -45, 20, 0
      UNION ALL SELECT 44, 'Two new exam wings', 'Commercial', 'In progress', -120, 150, 0
      UNION ALL SELECT 45, 'Framing and electrical, east wing', 'Commercial', 'Closed', -120, -30, 1
      UNION ALL SELECT 46, 'West wing fit-out', 'Commercial', 'In progress', -30, 60, 0
      UNION ALL SELECT 50, 'Reading room lighting and shelving', 'Public', 'Awarded', -20, 40, 0) AS v
CROSS JOIN "sample_day" AS d;

-- The timer-made customer has the empty rows the contact dialog creates.
INSERT INTO "Job Info" ("ID", "Cust ID") VALUES (51, 51);

-- Contact rows for customers, jobs, vendors and other names ("<None>" rows included).
INSERT INTO "Contact Info" ("ID", "Ref ID", "AltPhone", "Fax", "Contact", "AltContact", "CompanyName")
SELECT n."ID", n."ID", NULL, NULL, NULL, NULL, NULL
FROM "Names" AS n
WHERE n."ID" IN (1, 3, 4);

INSERT INTO "Contact Info" ("ID", "Ref ID", "AltPhone", "Fax", "Contact", "AltContact", "CompanyName") VALUES
    (20, 20, '541-555-0143', '541-555-0144', 'Luis Delgado', 'Rosa Delgado', 'Delgado Plumbing'),
    (21, 21, '', '541-555-0178', 'Joan Pinecrest', '', 'Pinecrest Electric'),
    (30, 30, '', '', 'Sam Whitfield', '', ''),
    (40, 40, '541-555-0122', '', 'Clara Abernathy', '', ''),
    (41, 41, '541-555-0122', '', 'Clara Abernathy', '', ''),
    (42, 42, '541-555-0122', '', 'Clara Abernathy', '', ''),
    (43, 43, '541-555-0192', '541-555-0199', 'Helen Benton', 'Tom Ibarra', 'Benton Medical Group'),
    (44, 44, '541-555-0192', '541-555-0199', 'Tom Ibarra', '', 'Benton Medical Group'),
    (45, 45, '541-555-0192', '541-555-0199', 'Tom Ibarra', '', 'Benton Medical Group'),
    (46, 46, '541-555-0192', '541-555-0199', 'Tom Ibarra', '', 'Benton Medical Group'),
    (47, 47, '', '', 'Oscar Reyes', '', 'Benton Medical Group Foundation'),
    (48, 48, '', '', 'Rafael Castillo', '', ''),
    (49, 49, '541-555-0151', '541-555-0159', 'Ada Kowalski', 'Ben Ortiz', 'Dunmore Public Library'),
    (50, 50, '541-555-0151', '541-555-0159', 'Ada Kowalski', '', 'Dunmore Public Library'),
    (51, 51, '', '', '', '', '');

INSERT INTO "Employee Info" ("ID", "Name ID")
SELECT n."ID", n."ID" FROM "Names" AS n WHERE n."Type" = 1;

INSERT INTO "Vendor Info" ("ID", "Name ID", "VendType", "Tax ID") VALUES
    (3, 3, NULL, NULL),
    (20, 20, 'Subcontractor', '93-1234567'),
    (21, 21, 'Subcontractor', '93-7654321');

INSERT INTO "Other Name Info" ("ID", "Name ID", "WasCustJob") VALUES
    (4, 4, 0),
    (30, 30, 0);

-- ---------------------------------------------------------------------------------------------
-- Service items.

INSERT INTO "Items" ("ID", "Name", "UnQualName", "Type", "Desc", "SeenOnImport")
VALUES (1, '<None>', '<None>', 0, NULL, 0);

INSERT INTO "Items" ("ID", "Name", "Type", "Desc", "RefNum", "TimeStamp", "DelCount", "SeenOnImport") VALUES
    (10, 'Carpentry', 0, 'Framing and finish carpentry', 3001, '1104539000', 0, -1),
    (11, 'Carpentry:Finish Work', 0, 'Trim, doors and cabinet installation', 3002, '1104539010', 0, -1),
    (12, 'Carpentry:Finish Work:Cabinets', 0, 'Cabinet hanging', 3003, '1104539020', 0, -1),
    (13, 'Carpentry:Framing', 0, 'Rough framing', 3004, '1104539030', 0, -1),
    (14, 'Consulting', 0, 'Design consultation and site visits', 3005, '1104539040', 0, -1),
    (15, 'Electrical', 0, '', 3006, '1104539050', 0, -1),
    (16, 'Project Management', 0, 'Scheduling and supervision', 3007, '1104539060', 0, -1),
    (17, 'Travel', 0, 'Drive time to site', 3008, '1104539070', 0, -1);

INSERT INTO "Service Item Info" ("ID", "Item ID", "Parent", "Indent Level") VALUES
    (1, 1, -1, 0),
    (10, 10, -1, 0),
    (11, 11, 10, 1),
    (12, 12, 11, 2),
    (13, 13, 10, 1),
    (14, 14, -1, 0),
    (15, 15, -1, 0),
    (16, 16, -1, 0),
    (17, 17, -1, 0);

-- ---------------------------------------------------------------------------------------------
-- Classes.

INSERT INTO "Classes" ("ID", "Name", "UnQualName", "SeenOnImport") VALUES (1, '<None>', '<None>', 0);

INSERT INTO "Classes" ("ID", "Name", "RefNum", "TimeStamp", "DelCount", "SeenOnImport", "Parent", "Indent Level") VALUES
    (10, 'Commercial', 4001, '1104539500', 0, -1, -1, 0),
    (11, 'Commercial:Healthcare', 4002, '1104539510', 0, -1, 10, 1),
    (12, 'Commercial:Public', 4003, '1104539520', 0, -1, 10, 1),
    (13, 'Overhead', 4004, '1104539530', 0, -1, -1, 0),
    (14, 'Residential', 4005, '1104539540', 0, -1, -1, 0);

-- ---------------------------------------------------------------------------------------------
-- Indented names, derived from the parent links above so they cannot disagree with them:
-- four spaces per level and the last level of the name; service items add " ° " and up to
-- 18 characters of the description, with "..." when it is longer.

UPDATE "Names"
SET "UnQualName" = (SELECT substr('                                ', 1, 4 * ci."Indent Level")
                           || substr("Names"."NameStr", length(p."NameStr") + 2)
                    FROM "Customer Info" AS ci
                    INNER JOIN "Names" AS p ON p."ID" = ci."Parent"
                    WHERE ci."Name ID" = "Names"."ID")
WHERE "ID" IN (SELECT "Name ID" FROM "Customer Info" WHERE "Parent" <> -1);
UPDATE "Names" SET "UnQualName" = "NameStr" WHERE "UnQualName" IS NULL;

UPDATE "Items"
SET "UnQualName" = (SELECT CASE WHEN si."Parent" = -1 THEN "Items"."Name"
                                ELSE substr('                                ', 1, 4 * si."Indent Level")
                                     || substr("Items"."Name", length(p."Name") + 2)
                           END
                    FROM "Service Item Info" AS si
                    LEFT JOIN "Items" AS p ON p."ID" = si."Parent"
                    WHERE si."Item ID" = "Items"."ID")
                   || CASE WHEN IFNULL("Desc", '') = '' THEN ''
                           ELSE ' ° ' || substr("Desc", 1, 18) || CASE WHEN length("Desc") > 18 THEN '...' ELSE '' END
                      END
WHERE "UnQualName" IS NULL;

UPDATE "Classes"
SET "UnQualName" = CASE WHEN "Parent" = -1 THEN "Name"
                        ELSE substr('                                ', 1, 4 * "Indent Level")
                             || substr("Name", length((SELECT p."Name" FROM "Classes" AS p
                                                       WHERE p."ID" = "Classes"."Parent")) + 2)
                   END
WHERE "UnQualName" IS NULL;

-- ---------------------------------------------------------------------------------------------
-- Activities: the working days of the last five weeks and today, whatever day it is. Each day
-- gets one of four day plans (day number modulo 4; today always plan 0). Everything older
-- than two weeks has been exported already. Times are given in seconds; the clock can leave
-- odd seconds behind. Today's activities were created before the file was built, in the
-- plan's order: their creation times are drawn together into the part of today already past,
-- so that an activity the user creates today is the newest.

CREATE TEMP TABLE "sample_plan" (
    "plan" INTEGER, "name" INTEGER, "custjob" INTEGER, "service" INTEGER, "class" INTEGER,
    "billable" INTEGER, "seconds" INTEGER, "created" REAL, "note" TEXT);

INSERT INTO "sample_plan" VALUES
    (0, 10, 42, 11, 14, -1, 11700, 9.0 / 24, 'Fitted the upper cabinets; two doors need new hinges.'),
    (0, 10, 45, 16, 11, -1, 5400, 13.0 / 24, 'Weekly site meeting with the clinic manager.'),
    (0, 10, 1, 1, 13, 0, 2730, 15.5 / 24, 'Ordered materials for next week.'),
    (1, 10, 41, 13, 14, -1, 14400, 8.5 / 24, 'Set posts and beams.'),
    (1, 11, 50, 14, 12, -1, 7200, 13.5 / 24,
        'Reviewed the lighting plan with the head librarian.' || char(13, 10, 13, 10) || 'Follow up next week about the shelving.'),
    (2, 11, 46, 15, 11, -1, 18000, 8.0 / 24, ''),
    (2, 21, 46, 15, 11, -1, 10800, 9.0 / 24, 'Panel upgrade, west wing.'),
    (2, 10, 48, 14, 14, 0, 3600, 14.0 / 24, 'Free estimate for a bathroom.'),
    (3, 10, 42, 12, 14, -1, 12600, 8.0 / 24, 'Hung the base cabinets.'),
    (3, 30, 1, 17, 13, 0, 2100, 12.0 / 24, 'Supply run.'),
    (3, 10, 49, 16, 12, -1, 4500, 14.5 / 24, '');

-- The share of today's planned creation times (up to 16:00, the last one below) that lies in
-- the past: 1 from a minute past 16:00 on.
CREATE TEMP TABLE "sample_past" AS
SELECT MIN(1.0, (d."now" - d."today") / (16.0 / 24 + 1.0 / 1440)) AS "share"
FROM "sample_day" AS d;

INSERT INTO "Activities" ("Name ID", "CustJob ID", "Service ID", "Class ID", "Payroll Item ID",
                          "UserDate", "CreateTime", "Duration", "Billable Status", "Note", "Exported")
WITH RECURSIVE "ago"("k") AS (SELECT 34 UNION ALL SELECT "k" - 1 FROM "ago" WHERE "k" > 0)
SELECT p."name", p."custjob", p."service", p."class", 2,
       d."today" - ago."k",
       CASE WHEN ago."k" = 0 THEN d."today" + p."created" * "sample_past"."share"
            ELSE d."today" - ago."k" + p."created" END,
       p."seconds" / 86400.0,
       p."billable", p."note", CASE WHEN ago."k" >= 14 THEN -1 ELSE 0 END
FROM "ago"
CROSS JOIN "sample_day" AS d
CROSS JOIN "sample_past"
INNER JOIN "sample_plan" AS p ON p."plan" = ago."k" % 4
-- Day 0 of the scale was a Saturday: remainder 0 is a Saturday, 1 a Sunday.
WHERE ago."k" = 0 OR (d."today" - ago."k") % 7 NOT IN (0, 1)
ORDER BY ago."k" DESC, p."created";

-- Today also has a new activity that has not been timed yet, the last one created.
INSERT INTO "Activities" ("Name ID", "CustJob ID", "Service ID", "Class ID", "Payroll Item ID",
                          "UserDate", "CreateTime", "Duration", "Billable Status", "Note", "Exported")
SELECT 10, 44, 14, 11, 2, d."today", d."today" + 16.0 / 24 * "sample_past"."share", 0, -1, '', 0
FROM "sample_day" AS d
CROSS JOIN "sample_past";

DROP TABLE "sample_past";
DROP TABLE "sample_plan";
DROP TABLE "sample_day";
