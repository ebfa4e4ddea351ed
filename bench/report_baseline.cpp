// The baseline of chronel-cli report: the same totals by customer:job, read by one plain SQLite
// query and printed as CSV, with nothing else around it (no version check, no tree, no quoting).
// Usage: report_baseline TIMERFILE

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_stmt* query = nullptr;
    const char* sql = R"(SELECT n."NameStr", g.m, g.b FROM (SELECT a."CustJob ID" AS k,
        sum((CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60) AS m,
        sum(CASE WHEN a."Billable Status" <> 0 THEN (CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60
            ELSE 0 END) AS b
        FROM "Activities" AS a GROUP BY a."CustJob ID") AS g LEFT JOIN "Names" AS n ON n."ID" = g.k)";
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK)
        return 1;
    std::printf("group,minutes,billable_minutes\r\n");
    while (sqlite3_step(query) == SQLITE_ROW)
        std::printf("%s,%lld,%lld\r\n", reinterpret_cast<const char*>(sqlite3_column_text(query, 0)),
                    static_cast<long long>(sqlite3_column_int64(query, 1)),
                    static_cast<long long>(sqlite3_column_int64(query, 2)));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return 0;
}
