#include "interchange/exportfields.h"

#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"

namespace interchange::exportfields {

bool numericColumn(const char* column) {
    for (const char* name : {"RefNum", "DelCount", "JobStart", "JobProjEnd", "JobEnd"})
        if (std::strcmp(column, name) == 0)
            return true;
    return false;
}

const CellColumns& custCells() {
    static const CellColumns cells = cellsOf(kCustFields, kCustJobDates);
    return cells;
}

const CellColumns& nameCells() {
    static const CellColumns cells = cellsOf(kEmpFields, kOtherFields, kVendFields);
    return cells;
}

const CellColumns& classCells() {
    static const CellColumns cells = cellsOf(kClassFields);
    return cells;
}

const CellColumns& itemCells() {
    static const CellColumns cells = cellsOf(kItemFields);
    return cells;
}

// A statement of the export's own, its one parameter (:PIDs) bound by position; a failure is the
// file's, as with the stored queries.
dao::Statement exportQuery(const QString& sql) {
    try {
        return App().TimerDB.prepare(sql);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

// A list of IDs as the queries take it: a JSON array, bound as one parameter.
QString idArray(const std::vector<qint64>& ids) {
    QString text;
    text.reserve(static_cast<qsizetype>(ids.size()) * 7 + 2);
    text += QLatin1Char('[');
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(ids[i]);
    }
    text += QLatin1Char(']');
    return text;
}

} // namespace interchange::exportfields
