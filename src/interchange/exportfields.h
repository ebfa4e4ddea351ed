#pragma once

// What the export writes its list records from: the fields of each record type, the columns that
// fill them, and the statements that read them. Shared by the files of the export only.

#include "store/engine/dao.h"

#include <QString>
#include <QVariant>

#include <cstring>
#include <vector>

namespace interchange::exportfields {

// Field positions and the columns that fill them, per record type. A column is read from the
// table given by its alias in the set's query: n "Names", ci "Customer Info", j "Job Info",
// c "Contact Info", e "Employee Info", v "Vendor Info", k "Classes", i "Items".
struct FieldMap {
    int position;
    const char* column;
    const char* table;
};

inline constexpr FieldMap kCustFields[] = {
    {1, "NameStr", "n"},      {2, "RefNum", "n"},      {3, "TimeStamp", "n"},   {4, "Addr1", "n"},
    {5, "Addr2", "n"},        {6, "Addr3", "n"},       {7, "Addr4", "n"},       {8, "Addr5", "n"},
    {9, "SAddr1", "ci"},      {10, "SAddr2", "ci"},    {11, "SAddr3", "ci"},    {12, "SAddr4", "ci"},
    {13, "SAddr5", "ci"},     {14, "Phone", "n"},      {15, "AltPhone", "c"},   {16, "Fax", "c"},
    {17, "Contact", "c"},     {18, "AltContact", "c"}, {19, "CustType", "ci"},  {27, "Salutation", "n"},
    {28, "CompanyName", "c"}, {29, "First", "n"},      {30, "MidInitial", "n"}, {31, "Last", "n"},
    {47, "JobDesc", "j"},     {48, "JobType", "j"},    {49, "JobStatus", "j"},  {54, "DelCount", "n"},
};
inline constexpr FieldMap kCustJobDates[] = {
    {50, "JobStart", "j"}, {51, "JobProjEnd", "j"}, {52, "JobEnd", "j"}};

inline constexpr FieldMap kEmpFields[] = {
    {1, "NameStr", "n"}, {2, "RefNum", "n"},      {3, "TimeStamp", "n"}, {5, "Addr1", "n"},
    {6, "Addr2", "n"},   {7, "Addr3", "n"},       {8, "Addr4", "n"},     {9, "Addr5", "n"},
    {10, "SSN", "e"},    {11, "Phone", "n"},      {14, "First", "n"},    {15, "MidInitial", "n"},
    {16, "Last", "n"},   {17, "Salutation", "n"}, {34, "DelCount", "n"},
};

inline constexpr FieldMap kOtherFields[] = {
    {1, "NameStr", "n"},     {2, "RefNum", "n"},       {3, "TimeStamp", "n"}, {4, "Addr1", "n"},
    {5, "Addr2", "n"},       {6, "Addr3", "n"},        {7, "Addr4", "n"},     {8, "Addr5", "n"},
    {9, "Phone", "n"},       {10, "AltPhone", "c"},    {11, "Fax", "c"},      {12, "Contact", "c"},
    {14, "Salutation", "n"}, {15, "CompanyName", "c"}, {16, "First", "n"},    {17, "MidInitial", "n"},
    {18, "Last", "n"},       {20, "DelCount", "n"},
};

inline constexpr FieldMap kVendFields[] = {
    {1, "NameStr", "n"},      {2, "RefNum", "n"},   {3, "TimeStamp", "n"},   {5, "Addr1", "n"},
    {6, "Addr2", "n"},        {7, "Addr3", "n"},    {8, "Addr4", "n"},       {9, "Addr5", "n"},
    {10, "VendType", "v"},    {11, "Contact", "c"}, {12, "AltContact", "c"}, {13, "Phone", "n"},
    {14, "AltPhone", "c"},    {15, "Fax", "c"},     {17, "Tax ID", "v"},     {21, "Salutation", "n"},
    {22, "CompanyName", "c"}, {23, "First", "n"},   {24, "MidInitial", "n"}, {25, "Last", "n"},
    {43, "DelCount", "n"},
};

inline constexpr FieldMap kClassFields[] = {
    {1, "Name", "k"}, {2, "RefNum", "k"}, {3, "TimeStamp", "k"}, {5, "DelCount", "k"}};

// The service item row is written by header name.
inline constexpr FieldMap kItemFields[] = {
    {0, "Name", "i"}, {0, "RefNum", "i"}, {0, "TimeStamp", "i"}, {0, "Desc", "i"}, {0, "DelCount", "i"}};

// The columns of the numbers and dates among the fields: read as the engine types them, so that
// they are written as a recordset gives them. The rest are texts.
bool numericColumn(const char* column);

// The columns that follow the fixed ones in a set's query, for the fields of each record type the
// set feeds; a column needed by several record types is read once. cellOf maps a field's column
// (by table and name) to its cell.
class CellColumns {
public:
    void add(const FieldMap* fields, size_t count) {
        for (size_t f = 0; f < count; ++f)
            if (cellOf(fields[f]) < 0) {
                columns_.push_back(fields[f]);
                numeric_.push_back(numericColumn(fields[f].column));
            }
    }
    template <size_t N> void add(const FieldMap (&fields)[N]) { add(fields, N); }
    int cellOf(const FieldMap& field) const {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (std::strcmp(columns_[i].column, field.column) == 0 &&
                std::strcmp(columns_[i].table, field.table) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // The select list of the cells, after a comma.
    QString selectList() const {
        QString list;
        for (const FieldMap& f : columns_)
            list += QStringLiteral(", %1.\"%2\"").arg(QLatin1String(f.table), QLatin1String(f.column));
        return list;
    }
    // Reads the cells of the reader's row; they begin at column first.
    std::vector<QVariant> read(const dao::ForwardReader& r, int first) const {
        std::vector<QVariant> cells;
        cells.reserve(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i) {
            const int column = first + static_cast<int>(i);
            if (r.isNull(column))
                cells.emplace_back();
            else if (numeric_[i])
                cells.push_back(r.value(column));
            else
                cells.emplace_back(r.toString(column));
        }
        return cells;
    }

private:
    std::vector<FieldMap> columns_;
    std::vector<bool> numeric_;
};

// The cells each set reads.
template <typename... Fields> CellColumns cellsOf(const Fields&... fields) {
    CellColumns c;
    (c.add(fields), ...);
    return c;
}

const CellColumns& custCells();
const CellColumns& nameCells();
const CellColumns& classCells();
const CellColumns& itemCells();

// A statement of the export's own, its one parameter (:PIDs) bound by position; a failure is the
// file's, as with the stored queries.
dao::Statement exportQuery(const QString& sql);

// A list of IDs as the queries take it: a JSON array, bound as one parameter.
QString idArray(const std::vector<qint64>& ids);

} // namespace interchange::exportfields
