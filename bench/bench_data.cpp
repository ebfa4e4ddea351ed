#include "bench_data.h"

#include "store/shared.h"

#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

QString templatePath() { return QStringLiteral(CHRONEL_BIN_DIR "/NewTimer.tdb"); }

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

QString generatedName(int index) {
    // each customer is followed by two jobs
    const int customer = index / 3 + 1;
    const int job = index % 3;
    const QString parent = QStringLiteral("Customer %1").arg(customer, 5, 10, QLatin1Char('0'));
    return job == 0 ? parent : parent + QStringLiteral(":Job %1").arg(job);
}

QString makeNamesFile(const QString& name, int count) {
    const QString path = workDir().filePath(name);
    QFile::remove(path);
    if (!QFile::copy(templatePath(), path))
        throw std::runtime_error("cannot copy the template; build the timer_files target first");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\") VALUES "
                 "('<None>', '<None>', 0), ('<None>', '<None>', 1), ('<None>', '<None>', 2), ('<None>', '<None>', 3)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insertName = nullptr;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\", \"RefNum\", \"SeenOnImport\") "
                       "VALUES (?1, ?2, 0, ?3, -1)",
                       -1, &insertName, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Customer Info\" (\"Name ID\", \"Parent\", \"Indent Level\") VALUES (?1, ?2, ?3)",
                       -1, &info, nullptr);
    qint64 parentId = -1;
    for (int i = 0; i < count; ++i) {
        const QString full = generatedName(i);
        const QByteArray fullUtf8 = full.toUtf8();
        const QByteArray unqual = IndentName(full).toUtf8();
        sqlite3_bind_text(insertName, 1, fullUtf8.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertName, 2, unqual.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insertName, 3, i + 1000);
        sqlite3_step(insertName);
        sqlite3_reset(insertName);
        const qint64 id = sqlite3_last_insert_rowid(db);
        const bool isJob = full.contains(QLatin1Char(':'));
        if (!isJob)
            parentId = id;
        sqlite3_bind_int64(info, 1, id);
        sqlite3_bind_int64(info, 2, isJob ? parentId : -1);
        sqlite3_bind_int(info, 3, isJob ? 1 : 0);
        sqlite3_step(info);
        sqlite3_reset(info);
    }
    sqlite3_finalize(insertName);
    sqlite3_finalize(info);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

} // namespace bench
