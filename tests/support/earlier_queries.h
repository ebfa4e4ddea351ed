#pragma once

// Stored queries as earlier templates held them: an old file is made with them, and a query that
// replaced one is held to the rows and the order it gave.

namespace earlier_queries {

// "Service Items Name & ID No None" up to version 31: a union of the top-level items and the
// sub-items under their parents, sorted as a whole.
inline constexpr const char* kServiceItemsNameAndIdNoNone =
    R"(SELECT DISTINCT Items."ID" AS "ParentID", Items."ID" AS "ID", Items."Name" AS "ParentName", )"
    R"(Items."Name" AS "Name", Items."UnQualName" AS "UnQualName", "Service Item Info"."Parent" AS "Parent" )"
    R"(FROM "Items" AS Items INNER JOIN "Service Item Info" ON Items."ID" = "Service Item Info"."Item ID" )"
    R"(WHERE Items."Name" <> '<None>' AND "Service Item Info"."Parent" = -1 )"
    R"(UNION )"
    R"(SELECT DISTINCT Items."ID" AS "ParentID", Items_1."ID" AS "ID", Items."Name" AS "ParentName", )"
    R"(Items_1."Name" AS "Name", Items_1."UnQualName" AS "UnQualName", "Service Item Info"."Parent" AS "Parent" )"
    R"(FROM ("Items" AS Items INNER JOIN "Service Item Info" ON Items."ID" = "Service Item Info"."Parent") )"
    R"(INNER JOIN "Items" AS Items_1 ON "Service Item Info"."Item ID" = Items_1."ID" )"
    R"(ORDER BY "ParentName" COLLATE NOCASE, "Parent", "UnQualName")";

// "Service Items Name & ID No None" in version 32: one join of each info row with its item and its
// parent by key, sorted as a whole.
inline constexpr const char* kServiceItemsNameAndIdNoNone32 =
    R"(SELECT p."ID" AS "ParentID", c."ID" AS "ID", p."Name" AS "ParentName", c."Name" AS "Name", )"
    R"(c."UnQualName" AS "UnQualName", s."Parent" AS "Parent" )"
    R"(FROM "Service Item Info" AS s )"
    R"(INNER JOIN "Items" AS c ON c."ID" = s."Item ID" )"
    R"(INNER JOIN "Items" AS p ON p."ID" = CASE WHEN s."Parent" = -1 THEN s."Item ID" ELSE s."Parent" END )"
    R"(WHERE s."Parent" <> -1 OR c."Name" <> '<None>' )"
    R"(ORDER BY p."Name" COLLATE NOCASE, s."Parent", c."UnQualName", s."Item ID")";

} // namespace earlier_queries
