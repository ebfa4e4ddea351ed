/*
 * Makes sure each list table has its "<None>" row and that the info tables have rows keyed to
 * those rows. Every step seeks before it adds, so only missing rows are created and a second run
 * changes nothing. The type-0 name's Customer Info row must come before its Job Info row, because
 * Job Info is keyed by that row's own ID, not by the name's.
 */
#include "interchange/listimport.h"

#include "store/access.h"

// The "<None>" rows every list keeps, which activities point at instead of an empty key.

namespace interchange {

namespace {

const QString kNone = QStringLiteral("<None>");
const QString kPrimaryKey = QStringLiteral("PrimaryKey");
const QString kNameAndType = QStringLiteral("Name & Type");

} // namespace

void ListImport::AddPlaceholderRows() {
    // Table-type recordsets opened on a named index, which Seek needs.
    auto openIndexed = [](const char* table, const QString& index) {
        dao::Recordset rs = GetRecordSet(QString::fromLatin1(table), dao::dbOpenTable);
        rs.setIndex(index);
        return rs;
    };
    // Adds keyField = key to an info table unless it has it; answers the row's own "ID".
    auto ensureInfo = [&](const char* table, const char* keyField, qint32 key, bool withParent) {
        // Seeks the PrimaryKey index with key, so that index must be on keyField. A row that is
        // found is left unchanged.
        dao::Recordset rs = openIndexed(table, kPrimaryKey);
        rs.Seek(QStringLiteral("="), key);
        if (rs.NoMatch()) {
            rs.AddNew();
            rs.setValue(QString::fromLatin1(keyField), key);
            if (withParent) {
                rs.setValue(QStringLiteral("Parent"), -1);
                rs.setValue(QStringLiteral("Indent Level"), 0);
            }
            rs.Update();
            // Update leaves the recordset where it was. Moving to the last-modified row makes the
            // ID read below the new row's.
            rs.setBookmark(rs.LastModified());
        }
        const qint32 id = rs.value(QStringLiteral("ID")).toInt();
        rs.Close();
        return id;
    };

    {
        dao::Recordset classes = openIndexed("Classes", QStringLiteral("Name"));
        classes.Seek(QStringLiteral("="), kNone);
        if (classes.NoMatch()) {
            classes.AddNew();
            classes.setValue(QStringLiteral("Name"), kNone);
            classes.Update();
        }
        classes.Close();
    }
    dao::Recordset names = openIndexed("Names", kNameAndType);
    // Keeps one "<None>" name per type, found through the "Name & Type" index, and answers its ID
    // whether the row is new or already there.
    auto noneName = [&](int type) {
        names.Seek(QStringLiteral("="), kNone, type);
        if (names.NoMatch()) {
            names.AddNew();
            names.setValue(QStringLiteral("NameStr"), kNone);
            names.setValue(QStringLiteral("Type"), type);
            names.Update();
            names.setBookmark(names.LastModified());
        }
        return static_cast<qint32>(names.value(QStringLiteral("ID")).toInt());
    };
    const qint32 custJob = noneName(0);
    const qint32 custInfo = ensureInfo("Customer Info", "Name ID", custJob, true);
    ensureInfo("Job Info", "Cust ID", custInfo, false);
    // Contact Info gets a row keyed by each of the type 0, 3 and 2 names, but none for type 1.
    ensureInfo("Contact Info", "Ref ID", custJob, false);
    const qint32 employee = noneName(1);
    ensureInfo("Employee Info", "Name ID", employee, false);
    const qint32 other = noneName(3);
    ensureInfo("Other Name Info", "Name ID", other, false);
    ensureInfo("Contact Info", "Ref ID", other, false);
    const qint32 vendor = noneName(2);
    ensureInfo("Vendor Info", "Name ID", vendor, false);
    ensureInfo("Contact Info", "Ref ID", vendor, false);
    names.Close();

    dao::Recordset items = openIndexed("Items", kNameAndType);
    // Only the type-0 "<None>" item is ensured. Its ID keys the Service Item Info row, which, like
    // Customer Info, gets Parent -1 and Indent Level 0.
    items.Seek(QStringLiteral("="), kNone, 0);
    if (items.NoMatch()) {
        items.AddNew();
        items.setValue(QStringLiteral("Name"), kNone);
        items.setValue(QStringLiteral("Type"), 0);
        items.Update();
        items.setBookmark(items.LastModified());
    }
    const qint32 item = items.value(QStringLiteral("ID")).toInt();
    items.Close();
    ensureInfo("Service Item Info", "Item ID", item, true);
}

} // namespace interchange
