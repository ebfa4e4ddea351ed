// tdbbuild: makes the template timer file (NewTimer.tdb) and the sample timer file (Sample.tdb).
//
//   tdbbuild <schema.sql> <queries.sql> <sample.sql> <outdir>
//
// The template is the schema with its fixed rows and every stored query in "MSysQueries"; the
// sample is the template plus the practice data. Each file is written under a temporary name and
// renamed into place, so a failed build never leaves a half-made file where the program looks.
//
// Before anything is renamed, every statement of every stored query is prepared (so a typo fails
// the build, not the program), every change query is run once inside a transaction that is rolled
// back, and every selection is run against the sample with its parameters set.

#include "store/engine/collation.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct StoredQuery {
    std::string name;
    std::string sql;
    std::string file;
    int line = 0; // line of its "-- query:" header
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw BuildError("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits queries.sql at its "-- query: <name>" lines. Whole-line "--" comments are dropped; the
// trailing ";" of a body is dropped too, so the stored text ends with its last statement.
std::vector<StoredQuery> parseQueries(const std::string& text, const std::string& fileName) {
    static constexpr std::string_view header = "-- query:";
    std::vector<StoredQuery> queries;
    std::map<std::string, int> seen; // lower-case name -> line, names are compared without case
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string_view t = trimmed(line);
        if (t.substr(0, header.size()) == header) {
            const std::string name(trimmed(t.substr(header.size())));
            if (name.empty())
                throw BuildError(fileName + ":" + std::to_string(lineNo) + ": query without a name");
            const auto [it, inserted] = seen.emplace(lowered(name), lineNo);
            if (!inserted)
                throw BuildError(fileName + ":" + std::to_string(lineNo) + ": query \"" + name +
                                 "\" is already defined at line " + std::to_string(it->second));
            queries.push_back({name, {}, fileName, lineNo});
            continue;
        }
        if (t.substr(0, 2) == "--")
            continue;
        if (queries.empty()) {
            if (!t.empty())
                throw BuildError(fileName + ":" + std::to_string(lineNo) +
                                 ": SQL before the first \"-- query:\" line");
            continue;
        }
        queries.back().sql += line;
        queries.back().sql += '\n';
    }
    for (StoredQuery& q : queries) {
        std::string_view body = trimmed(q.sql);
        while (!body.empty() && body.back() == ';')
            body = trimmed(body.substr(0, body.size() - 1));
        if (body.empty())
            throw BuildError(fileName + ":" + std::to_string(q.line) + ": query \"" + q.name +
                             "\" has no SQL");
        q.sql = std::string(body);
    }
    if (queries.empty())
        throw BuildError(fileName + ": no queries");
    return queries;
}

// Days from 1 March of year 0 in the proleptic Gregorian calendar (Howard Hinnant's algorithm).
long daysFromCivil(long y, long m, long d) {
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// The local date and time as days since 30 December 1899, the way timer files keep them.
double localNowAsDays(bool wholeDay) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const long days =
        daysFromCivil(local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday) - daysFromCivil(1899, 12, 30);
    if (wholeDay)
        return static_cast<double>(days);
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return static_cast<double>(days) + seconds / 86400.0;
}

// Stand-ins for the clock functions the program registers on every timer file it opens.
void sqlToday(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, localNowAsDays(true));
}
void sqlNow(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, localNowAsDays(false));
}

class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept {
        std::swap(stmt_, other.stmt_);
        return *this;
    }
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    explicit Database(const fs::path& path) {
        const int rc =
            sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw BuildError("cannot create " + path.string() + ": " + message);
        }
        sqlite3_extended_result_codes(db_, 1);
        if (sqlite3_create_function_v2(db_, "Today", 0, SQLITE_UTF8, nullptr, sqlToday, nullptr, nullptr,
                                       nullptr) != SQLITE_OK ||
            sqlite3_create_function_v2(db_, "Now", 0, SQLITE_UTF8, nullptr, sqlNow, nullptr, nullptr,
                                       nullptr) != SQLITE_OK ||
            dao::registerListCollation(db_) != SQLITE_OK) {
            const std::string message = error();
            sqlite3_close(db_);
            throw BuildError("cannot register Today(), Now() and the list collation: " + message);
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Closes the file for good; a failure here means the file may be incomplete.
    void close() {
        const int rc = sqlite3_close(db_);
        if (rc != SQLITE_OK)
            throw BuildError(std::string("cannot close the database: ") + sqlite3_errstr(rc));
        db_ = nullptr;
    }

    sqlite3* handle() const { return db_; }
    std::string error() const { return sqlite3_errmsg(db_); }

    void check(int rc, const std::string& what) const {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw BuildError(what + ": " + error());
    }

    void exec(const std::string& sql) {
        check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), sql);
    }

    // Prepares the statement that starts at *cursor and moves the cursor past it. Returns an empty
    // Statement when only blanks or comments are left.
    Statement prepareNext(const char** cursor, const std::string& context) const {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_, *cursor, -1, &stmt, &tail);
        if (rc != SQLITE_OK)
            throw BuildError(context + ": " + error());
        *cursor = tail;
        return Statement(stmt);
    }

private:
    sqlite3* db_ = nullptr;
};

// Line number of the first SQL token at or after pos (blanks and "--" comments skipped).
int lineOf(const std::string& text, std::size_t pos) {
    while (pos < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[pos]))) {
            ++pos;
        } else if (text.compare(pos, 2, "--") == 0) {
            const std::size_t end = text.find('\n', pos);
            pos = end == std::string::npos ? text.size() : end;
        } else {
            break;
        }
    }
    int line = 1;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i)
        line += text[i] == '\n' ? 1 : 0;
    return line;
}

// Runs a script statement by statement, naming the file and line of a statement that fails.
void runScript(Database& db, const std::string& script, const std::string& fileName) {
    const char* cursor = script.c_str();
    while (*cursor) {
        const std::size_t offset = static_cast<std::size_t>(cursor - script.c_str());
        const std::string where = fileName + ":" + std::to_string(lineOf(script, offset));
        Statement stmt = db.prepareNext(&cursor, where);
        if (!stmt)
            continue;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throw BuildError(where + ": " + db.error());
    }
}

void storeQueries(Database& db, const std::vector<StoredQuery>& queries) {
    const char* sql = R"(INSERT INTO "MSysQueries" ("Name", "SQL") VALUES (:name, :sql))";
    Statement insert = db.prepareNext(&sql, "storing the queries");
    for (const StoredQuery& q : queries) {
        sqlite3_bind_text(insert.get(), 1, q.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 2, q.sql.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            throw BuildError("query \"" + q.name + "\": cannot store it: " + db.error());
        sqlite3_reset(insert.get());
    }
}

std::string queryContext(const StoredQuery& q) {
    return "query \"" + q.name + "\" (" + q.file + ":" + std::to_string(q.line) + ")";
}

// Prepares every statement of every query, binding nothing. Returns which queries are selections:
// a query whose statement returns columns. A selection must be a single statement, and every
// parameter must be named with ":" so the program can set it by name.
std::map<std::string, bool> checkQueriesCompile(Database& db, const std::vector<StoredQuery>& queries) {
    std::map<std::string, bool> isSelection;
    for (const StoredQuery& q : queries) {
        const std::string context = queryContext(q);
        const char* cursor = q.sql.c_str();
        int statements = 0;
        bool returnsRows = false;
        while (*cursor) {
            Statement stmt = db.prepareNext(&cursor, context);
            if (!stmt)
                continue;
            ++statements;
            if (sqlite3_column_count(stmt.get()) > 0)
                returnsRows = true;
            for (int i = 1; i <= sqlite3_bind_parameter_count(stmt.get()); ++i) {
                const char* name = sqlite3_bind_parameter_name(stmt.get(), i);
                if (!name || name[0] != ':')
                    throw BuildError(context + ": parameter " + std::to_string(i) +
                                     " is not a named \":\" parameter");
            }
        }
        if (statements == 0)
            throw BuildError(context + ": no statement");
        if (returnsRows && statements > 1)
            throw BuildError(context + ": a selection must be a single statement");
        isSelection[q.name] = returnsRows;
    }
    return isSelection;
}

// Test values of parameters, by name without the ":".
using TestValue = std::variant<std::monostate, long long, double, std::string>;
using ParamValues = std::map<std::string, TestValue>;

void bindByName(Database& db, sqlite3_stmt* stmt, const ParamValues& values, const std::string& context) {
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const std::string name = sqlite3_bind_parameter_name(stmt, i) + 1;
        const auto it = values.find(name);
        if (it == values.end())
            throw BuildError(context + ": no test value for the parameter " + name);
        const TestValue& v = it->second;
        int rc = SQLITE_OK;
        if (const auto* integer = std::get_if<long long>(&v))
            rc = sqlite3_bind_int64(stmt, i, *integer);
        else if (const auto* real = std::get_if<double>(&v))
            rc = sqlite3_bind_double(stmt, i, *real);
        else if (const auto* text = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(stmt, i, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(stmt, i);
        db.check(rc, context + ": binding " + name);
    }
}

using Row = std::vector<std::optional<std::string>>; // every value as text, Null as nullopt

std::vector<Row> runSelection(Database& db, const StoredQuery& q, const ParamValues& values) {
    const std::string context = queryContext(q);
    const char* cursor = q.sql.c_str();
    Statement stmt = db.prepareNext(&cursor, context);
    bindByName(db, stmt.get(), values, context);
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
            const unsigned char* text = sqlite3_column_text(stmt.get(), c);
            if (text)
                row.emplace_back(reinterpret_cast<const char*>(text));
            else
                row.emplace_back(std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw BuildError(context + ": " + db.error());
    return rows;
}

TestValue testValue(const std::optional<std::string>& text) {
    if (text)
        return *text;
    return std::monostate{};
}

const StoredQuery* findQuery(const std::vector<StoredQuery>& queries, std::string_view name) {
    for (const StoredQuery& q : queries)
        if (lowered(q.name) == lowered(name))
            return &q;
    return nullptr;
}

// Runs every query against the sample: selections with test parameters, change queries once each
// inside a transaction that is rolled back so the sample keeps its data.
void runQueriesOnSample(Database& db, const std::vector<StoredQuery>& queries,
                        const std::map<std::string, bool>& isSelection) {
    const double today = localNowAsDays(true);
    ParamValues values;
    values["PNumDays"] = 30LL;
    values["PStartDate"] = today - 14;
    values["PEndDate"] = today;
    values["PCustJob"] = std::monostate{};
    values["PService"] = std::monostate{};
    for (const StoredQuery& q : queries)
        if (isSelection.at(q.name))
            runSelection(db, q, values);

    // Every activity template must lead back to an activity: the main window relies on it.
    const StoredQuery* recent = findQuery(queries, "Recent Activities By Num Days");
    const StoredQuery* find = findQuery(queries, "Find Activity ID From Recent Activity");
    if (recent && find) {
        for (const auto& row : runSelection(db, *recent, values)) {
            ParamValues pair = values;
            pair["PCustJob"] = testValue(row.at(0));
            pair["PService"] = testValue(row.at(1));
            if (runSelection(db, *find, pair).empty())
                throw BuildError(queryContext(*find) + ": finds no activity for the template \"" +
                                 row.at(0).value_or("(Null)") + "\" / \"" + row.at(1).value_or("(Null)") +
                                 "\"");
        }
    }

    db.exec("BEGIN");
    for (const StoredQuery& q : queries) {
        if (isSelection.at(q.name))
            continue;
        const std::string context = queryContext(q);
        const char* cursor = q.sql.c_str();
        while (*cursor) {
            Statement stmt = db.prepareNext(&cursor, context);
            if (!stmt)
                continue;
            ParamValues ids;
            for (int i = 1; i <= sqlite3_bind_parameter_count(stmt.get()); ++i)
                ids[sqlite3_bind_parameter_name(stmt.get(), i) + 1] = 1LL;
            bindByName(db, stmt.get(), ids, context);
            if (sqlite3_step(stmt.get()) != SQLITE_DONE)
                throw BuildError(context + ": " + db.error());
        }
    }
    db.exec("ROLLBACK");
}

void removeIfPresent(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The three source files, read once.
struct Sources {
    std::string schema;
    std::string schemaName;
    std::vector<StoredQuery> queries;
    std::string sample;
    std::string sampleName;
};

void checkIntegrity(Database& db) {
    const char* sql = "PRAGMA integrity_check";
    Statement stmt = db.prepareNext(&sql, "integrity check");
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        throw BuildError("integrity check: " + db.error());
    const unsigned char* result = sqlite3_column_text(stmt.get(), 0);
    if (!result || std::string_view(reinterpret_cast<const char*>(result)) != "ok")
        throw BuildError(std::string("integrity check: ") +
                         (result ? reinterpret_cast<const char*>(result) : ""));
}

fs::path tempPathFor(const fs::path& target) {
    fs::path temp = target;
    temp += ".tmp";
    return temp;
}

void removeTemp(const fs::path& target) {
    const fs::path temp = tempPathFor(target);
    fs::path journal = temp;
    journal += "-journal";
    removeIfPresent(temp);
    removeIfPresent(journal);
}

// Writes one timer file under its temporary name: the schema and its rows, the stored queries,
// and the sample data when asked for, checking the queries on the way.
void buildTimerFile(const fs::path& target, const Sources& src, bool withSample) {
    removeTemp(target);
    Database db(tempPathFor(target));
    db.exec("PRAGMA journal_mode=DELETE");
    db.exec("BEGIN");
    runScript(db, src.schema, src.schemaName);
    storeQueries(db, src.queries);
    const auto isSelection = checkQueriesCompile(db, src.queries);
    if (withSample)
        runScript(db, src.sample, src.sampleName);
    db.exec("COMMIT");
    if (withSample)
        runQueriesOnSample(db, src.queries, isSelection);
    checkIntegrity(db);
    db.close();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <schema.sql> <queries.sql> <sample.sql> <outdir>\n", argv[0]);
        return 2;
    }
    try {
        Sources src;
        src.schema = readFile(argv[1]);
        src.schemaName = fs::path(argv[1]).filename().string();
        src.queries = parseQueries(readFile(argv[2]), fs::path(argv[2]).filename().string());
        src.sample = readFile(argv[3]);
        src.sampleName = fs::path(argv[3]).filename().string();
        const fs::path outDir = argv[4];
        fs::create_directories(outDir);
        const fs::path templateFile = outDir / "NewTimer.tdb";
        const fs::path sampleFile = outDir / "Sample.tdb";
        // Both files are checked before either is put in place, so the two always match.
        try {
            buildTimerFile(templateFile, src, false);
            buildTimerFile(sampleFile, src, true);
            fs::rename(tempPathFor(templateFile), templateFile);
            fs::rename(tempPathFor(sampleFile), sampleFile);
        } catch (...) {
            removeTemp(templateFile);
            removeTemp(sampleFile);
            throw;
        }
        std::printf("tdbbuild: wrote NewTimer.tdb and Sample.tdb with %zu stored queries\n",
                    src.queries.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tdbbuild: error: %s\n", e.what());
        return 1;
    }
}
