/*
 * Builds the data for a reimport benchmark: two text export files of six lists, an earlier one and
 * a later one, whose records come from their list and index alone, with no random source. An entry
 * keeps its index and RefNum across both files. In the later file it gets a new timestamp and
 * street and drops its " Old" rename suffix, and the later file also leaves some entries out,
 * hides some, adds entries past the earlier count and moves some other names onto the customer
 * list. A shape sets all these counts and spacings. addActivities then inserts activity rows
 * pointing at earlier entries by RefNum, and RecordingQuestions answers merge questions by fixed
 * rules, logging each answer to its transcript.
 */
#include "reimport_data.h"

#include "tlx_rows.h"

#include "store/access.h"

#include <QByteArray>

#include <algorithm>

namespace bench {

namespace {

// The order is the order of lists in both files, and it indexes kStem, headerOf's table and every
// per-list array of a shape, so it must stay in step with them.
enum List { CustJobs, Vendors, OtherNames, Employees, ServiceItems, Classes };

const char* const kStem[] = {"Customer", "Vendor", "Other", "Employee", "Service", "Class"};

// The three lists whose entries come in families of seven; entryName, isGone and the hiding rule
// treat them by family.
bool isTree(int list) {
    return list == CustJobs || list == ServiceItems || list == Classes;
}

// Unique across lists while i stays below a million, e.g. Vendors index 42 gives 2000042; both
// files and addActivities find an entry by it, so it must not depend on the file.
qint64 refNum(int list, int i) {
    return (list + 1) * qint64(1000000) + i;
}

// A spread of the indexes that looks random and is the same on every run.
quint32 spread(int list, int i, quint32 salt) {
    // Multiplicative hashing with xor-shift mixing; the salt gives separate draws for the same
    // index, and the result in 0..999999 is compared against a share times 1e6 as a probability.
    quint32 h = static_cast<quint32>(i) * 2654435761u + static_cast<quint32>(list) * 40503u + salt;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h % 1000000u;
}

// A name unique within its list, with a letter outside ASCII every few names (Windows-1252).
QByteArray baseName(int list, int i) {
    QByteArray name = QByteArray(kStem[list]) + ' ' + num(i);
    // Every fifth name, starting at index 1 (1, 6, 11, …), gets the suffix with the byte outside
    // ASCII.
    if (i % 5 == 1)
        name += " Caf\xe9";
    return name;
}

// The entry's full name; older the name it had in the earlier file. A three-level list holds
// families of seven: a top entry, two children, two grandchildren under each child.
QByteArray entryName(const ReimportShape& shape, int list, int i, bool older, int* level) {
    *level = 0;
    // On a flat list the rename hits each index where i % renameEvery == renameEvery / 2, e.g. 5,
    // 15, 25 with a spacing of 10, and only in the earlier file.
    if (!isTree(list)) {
        QByteArray name = baseName(list, i);
        if (older && i % shape.renameEvery == shape.renameEvery / 2)
            name += " Old";
        return name;
    }
    // On a three-level list the family index picks the base name and the rename, so all seven
    // members of family 5 (indexes 35 to 41) carry " Old" together, while i % 7 picks the member
    // and its level.
    const int family = i / 7;
    QByteArray top = baseName(list, family);
    if (older && family % shape.renameEvery == shape.renameEvery / 2)
        top += " Old";
    return familyMember(top, i % 7, level);
}

// Whether an entry of the earlier file is left out of the later one: on the three-level lists
// whole families, and single grandchildren under families that stay.
bool isGone(const ReimportShape& shape, int list, int i) {
    // Entries added in the later file (index past the earlier count) are never gone, and an empty
    // earlier list returns here before the division below.
    if (i >= shape.earlier[list] || shape.earlier[list] == 0)
        return false;
    const double share = static_cast<double>(shape.gone[list]) / shape.earlier[list];
    // On a flat list each entry is dropped with probability share, e.g. Vendors in issueShape: 500
    // / 3000 gives a threshold of 166,667.
    if (!isTree(list))
        return spread(list, i, 1) < share * 1e6;
    // Whole families go with probability 0.6 × share, and in families that stay, member 6 goes
    // with probability 2.8 × share; since 2.8 / 7 = 0.4, the two together drop roughly share of
    // the entries, about shape.gone. Salts 2 and 3 keep the draws apart, and min caps the
    // probability at 1.
    const int family = i / 7;
    if (spread(list, family, 2) < 0.6 * share * 1e6)
        return true;
    return i % 7 == 6 && spread(list, family, 3) < std::min(1.0, 2.8 * share) * 1e6;
}

// Only other names move, at indexes movedEvery − 1, 2·movedEvery − 1 and so on below the earlier
// count, e.g. 299, 599 with a spacing of 300.
bool isMoved(const ReimportShape& shape, int list, int i) {
    return list == OtherNames && shape.movedEvery > 0 && i < shape.earlier[list] &&
           i % shape.movedEvery == shape.movedEvery - 1;
}

using Out = TlxRows;

// Each header row names the fields of its list's records in the order writeRecord fills them.
const QList<QByteArray> kCustHeader{
    "!CUST",       "NAME",       "REFNUM",  "TIMESTAMP", "BADDR1",  "BADDR2",  "BADDR3",
    "BADDR4",      "BADDR5",     "SADDR1",  "SADDR2",    "SADDR3",  "SADDR4",  "SADDR5",
    "PHONE1",      "PHONE2",     "FAXNUM",  "CONT1",     "CONT2",   "CTYPE",   "SALUTATION",
    "COMPANYNAME", "FIRSTNAME",  "MIDINIT", "LASTNAME",  "JOBDESC", "JOBTYPE", "JOBSTATUS",
    "JOBSTART",    "JOBPROJEND", "JOBEND",  "HIDDEN",    "DELCOUNT"};
const QList<QByteArray> kVendHeader{
    "!VEND",      "NAME",        "REFNUM",    "TIMESTAMP", "ADDR1",    "ADDR2",  "ADDR3",   "ADDR4",
    "ADDR5",      "VTYPE",       "CONT1",     "CONT2",     "PHONE1",   "PHONE2", "FAXNUM",  "TAXID",
    "SALUTATION", "COMPANYNAME", "FIRSTNAME", "MIDINIT",   "LASTNAME", "HIDDEN", "DELCOUNT"};
const QList<QByteArray> kOtherHeader{"!OTHERNAME", "NAME",    "REFNUM",   "TIMESTAMP",   "BADDR1",
                                     "BADDR2",     "BADDR3",  "BADDR4",   "BADDR5",      "PHONE1",
                                     "PHONE2",     "FAXNUM",  "CONT1",    "COMPANYNAME", "SALUTATION",
                                     "FIRSTNAME",  "MIDINIT", "LASTNAME", "HIDDEN",      "DELCOUNT"};
const QList<QByteArray> kEmpHeader{"!EMP",    "NAME",     "REFNUM", "TIMESTAMP", "ADDR1",      "ADDR2",
                                   "ADDR3",   "ADDR4",    "ADDR5",  "PHONE1",    "SALUTATION", "FIRSTNAME",
                                   "MIDINIT", "LASTNAME", "HIDDEN", "DELCOUNT"};
const QList<QByteArray> kItemHeader{"!INVITEM",    "NAME", "REFNUM", "TIMESTAMP",
                                    "INVITEMTYPE", "DESC", "HIDDEN", "DELCOUNT"};
const QList<QByteArray> kClassHeader{"!CLASS", "NAME", "REFNUM", "TIMESTAMP", "HIDDEN", "DELCOUNT"};

// One record of a list: the values that differ between the files, the rest from the index.
void writeRecord(Out& out, int list, int i, const QByteArray& name, int level, bool later, bool hidden) {
    // Timestamp and street differ between the files for every index, e.g. index 7 is stamped
    // 900000007 earlier and 910000007 later; phone, firm and the other fields come from the index
    // alone.
    const QByteArray ref = num(refNum(list, i));
    const QByteArray stamp = num((later ? 910000000 : 900000000) + i);
    const QByteArray h = hidden ? "Y" : "N";
    const QByteArray street = num(i) + (later ? " High Street" : " Low Street");
    switch (list) {
    // Only entries below the top of a family (level above 0) get job fields; top entries carry job
    // status None.
    case CustJobs:
        out.row({"CUST",
                 name,
                 ref,
                 stamp,
                 street,
                 "Riverside",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "555-" + num(1000 + i % 9000),
                 "",
                 "",
                 "Pat",
                 "",
                 "Commercial",
                 "",
                 "Firm " + num(i),
                 "Pat",
                 "",
                 "Lee",
                 level ? "Job " + num(i) : QByteArray(),
                 level ? "Fixed" : QByteArray(),
                 level ? "Awarded" : "None",
                 level ? "3/1/2026" : "",
                 "",
                 "",
                 h,
                 "0"});
        break;
    case Vendors:
        out.row({"VEND",     name, ref, stamp,          street, "", "", "", "", "Materials", "Sam", "",
                 "555-2000", "",   "",  "12-" + num(i), "",     "", "", "", "", h,           "0"});
        break;
    case OtherNames:
        out.row({"OTHERNAME", name, ref,  stamp, street, "",   "", "", "", "555-3000",
                 "",          "",   "Jo", "",    "",     "Jo", "", "", h,  "0"});
        break;
    case Employees:
        out.row({"EMP", name, ref, stamp, street, "", "", "", "", "", "", "Kim", "", "Ray", h, "0"});
        break;
    // Every third item, from index 0, has an empty description.
    case ServiceItems:
        out.row({"INVITEM", name, ref, stamp, "SERV",
                 i % 3 ? "Work on site, rate " + num(i % 40) : QByteArray(), h, "0"});
        break;
    default:
        out.row({"CLASS", name, ref, stamp, h, "0"});
        break;
    }
}

// Indexed by list, so list must be 0 to 5.
const QList<QByteArray>& headerOf(int list) {
    static const QList<QByteArray>* const headers[] = {&kCustHeader, &kVendHeader, &kOtherHeader,
                                                       &kEmpHeader,  &kItemHeader, &kClassHeader};
    return *headers[list];
}

// Both files open with the timer header and a product row.
void writeHeader(Out& out) {
    out.timerHeader();
    out.row({"!HDR", "PROD", "VER"});
    out.row({"HDR", "Halvern Accounts", "Version 9.0"});
}

} // namespace

// Small earlier lists growing to 20,000 entries each, so most entries of the later file are new,
// e.g. 16,000 new customers and jobs.
ReimportShape issueShape() {
    ReimportShape s;
    s.earlier = {4000, 3000, 3000, 3000, 2000, 1000};
    s.later = {20000, 20000, 20000, 20000, 20000, 20000};
    s.gone = {500, 500, 500, 500, 100, 100};
    s.renameEvery = 10;
    s.hiddenEvery = 50;
    s.movedEvery = 300;
    s.activities = 3000;
    return s;
}

// Every list at 65,500 in both files: no new entries, only drops, renames, hides and moves.
ReimportShape fullShape() {
    ReimportShape s;
    s.earlier = {65500, 65500, 65500, 65500, 65500, 65500};
    s.later = s.earlier;
    s.gone = {1100, 1100, 1100, 1100, 1100, 1100};
    s.renameEvery = 50;
    s.hiddenEvery = 60;
    s.movedEvery = 6000;
    s.activities = 3000;
    return s;
}

// The three-level lists hold whole families in both files (70, 49, 35 earlier and 91, 63, 42 later
// are multiples of 7).
ReimportShape smallShape() {
    ReimportShape s;
    s.earlier = {70, 40, 40, 40, 49, 35};
    s.later = {91, 50, 50, 50, 63, 42};
    s.gone = {14, 8, 8, 8, 10, 7};
    s.renameEvery = 4;
    s.hiddenEvery = 9;
    s.movedEvery = 10;
    s.activities = 120;
    return s;
}

// Writes every earlier entry with its old name and unhidden, each list's records after its header
// row.
void writeEarlierFile(const QString& path, const ReimportShape& shape) {
    Out out(path);
    writeHeader(out);
    for (int list = 0; list < 6; ++list) {
        out.row(headerOf(list));
        for (int i = 0; i < shape.earlier[list]; ++i) {
            int level = 0;
            const QByteArray name = entryName(shape, list, i, true, &level);
            writeRecord(out, list, i, name, level, false, false);
        }
    }
}

void writeLaterFile(const QString& path, const ReimportShape& shape) {
    Out out(path);
    writeHeader(out);
    for (int list = 0; list < 6; ++list) {
        out.row(headerOf(list));
        for (int i = 0; i < shape.later[list]; ++i) {
            // Gone and moved entries are skipped; moved ones reappear on the customer list below.
            if (isGone(shape, list, i) || isMoved(shape, list, i))
                continue;
            // An entry is hidden at indexes hiddenEvery − 1, 2·hiddenEvery − 1 and so on, e.g. 49
            // and 99 with 50, but on three-level lists only when that entry sits at level 2.
            int level = 0;
            // Later names lack the " Old" suffix, so a renamed entry keeps its RefNum under a new
            // name.
            const QByteArray name = entryName(shape, list, i, false, &level);
            // (on the three-level lists only grandchildren are hidden, so no chain is cut)
            const bool hidden =
                i % shape.hiddenEvery == shape.hiddenEvery - 1 && (!isTree(list) || level == 2);
            writeRecord(out, list, i, name, level, true, hidden);
        }
        // Moved other names are written right after the customers and before the vendor header, so
        // they read as customer records.
        if (list == CustJobs) {
            // Other names that became customers: the same record, now on this list.
            for (int i = 0; i < shape.earlier[OtherNames]; ++i) {
                if (!isMoved(shape, OtherNames, i))
                    continue;
                int level = 0;
                const QByteArray name = entryName(shape, OtherNames, i, false, &level);
                // The RefNum stays the other-name one, 3000000 + i, so the record is the same by
                // RefNum; its stamp follows the later file's rule.
                const QByteArray ref = num(refNum(OtherNames, i));
                // A row as wide as the customer header with only name, RefNum, stamp, hidden and
                // delete count set; the rest stay empty.
                QList<QByteArray> row(kCustHeader.size());
                row[0] = "CUST";
                row[1] = name;
                row[2] = ref;
                row[3] = num(910000000 + i);
                row[kCustHeader.indexOf("HIDDEN")] = "N";
                row[kCustHeader.indexOf("DELCOUNT")] = "0";
                out.row(row);
            }
        }
    }
}

// Looks up entries of the earlier file among live rows by RefNum, so they need to be in the open
// database already; a missing one yields ID 0.
void addActivities(const ReimportShape& shape) {
    dao::Statement name = PrepareStatement(
        QStringLiteral("SELECT \"ID\" FROM \"Names\" WHERE \"RefNum\" = ?1 AND \"DelCount\" = 0"));
    dao::Statement item = PrepareStatement(
        QStringLiteral("SELECT \"ID\" FROM \"Items\" WHERE \"RefNum\" = ?1 AND \"DelCount\" = 0"));
    dao::Statement klass = PrepareStatement(
        QStringLiteral("SELECT \"ID\" FROM \"Classes\" WHERE \"RefNum\" = ?1 AND \"DelCount\" = 0"));
    dao::Statement insert = PrepareStatement(
        QStringLiteral("INSERT INTO \"Activities\" (\"Name ID\", \"CustJob ID\", \"Service ID\", \"Class "
                       "ID\", \"UserDate\", "
                       "\"CreateTime\", \"Duration\", \"Billable Status\", \"Note\", \"Exported\") "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0)"));
    // Binds the RefNum, reads the first row's ID or 0 when none matches, and closes the reader
    // before the next lookup.
    const auto idOf = [&](dao::Statement& lookup, int list, int i) -> qint64 {
        lookup.bindInt(1, refNum(list, i));
        dao::ForwardReader row = lookup.query();
        const qint64 id = row.next() ? row.toInt(0) : 0;
        row.close();
        return id;
    };
    static const int kPeople[] = {Employees, Vendors, OtherNames};
    for (int k = 0; k < shape.activities; ++k) {
        // People cycle through employees, vendors and other names; indexes wrap at the earlier
        // counts, e.g. in issueShape k = 4 gives vendor 10, customer 52, item 20, class 12.
        const int people = kPeople[k % 3];
        insert.bindInt(1, idOf(name, people, ((k / 3) * 7 + 3) % shape.earlier[people]));
        insert.bindInt(2, idOf(name, CustJobs, (k * 13) % shape.earlier[CustJobs]));
        insert.bindInt(3, idOf(item, ServiceItems, (k * 5) % shape.earlier[ServiceItems]));
        insert.bindInt(4, idOf(klass, Classes, (k * 3) % shape.earlier[Classes]));
        // Day numbers repeat every 1500 activities; creation time adds k % 24 hours, duration runs
        // from 1/96 to 16/96 of a day, and odd k get billable status -1.
        const double day = 46000 + k % 1500;
        insert.bindDouble(5, day);
        insert.bindDouble(6, day + (k % 24) / 24.0);
        insert.bindDouble(7, (k % 16 + 1) / 96.0);
        insert.bindInt(8, k % 2 ? -1 : 0);
        insert.bindText(9, QStringLiteral("Work %1").arg(k));
        insert.exec();
    }
    name.close();
    item.close();
    klass.close();
    insert.close();
}

RecordingQuestions::MergeAnswer RecordingQuestions::askUnseenEntry(const QString& listName,
                                                                   const QString& itemName, qint32 itemId,
                                                                   const dao::Recordset& candidates,
                                                                   qint32* replacementId) {
    // The per-list count n restarts whenever the list name changes between calls, while asked
    // counts every question.
    if (listName != list_) {
        list_ = listName;
        inList_ = 0;
    }
    const int n = inList_++;
    ++asked;
    const int count = candidates.RecordCount();
    // Each transcript line reads unseen|list|item|id|count candidates| followed by the answer.
    QString line =
        QStringLiteral("unseen|%1|%2|%3|%4 candidates|").arg(listName, itemName).arg(itemId).arg(count);
    // From keepAllAfter questions on this list onward the answer is KeepAll; before that only
    // questions n = 0, 3, 6, … with candidates get Replace, the rest Keep.
    if (n >= keepAllAfter) {
        transcript << line + QStringLiteral("keep all");
        return KeepAll;
    }
    if (n % 3 != 0 || count <= 0) {
        transcript << line + QStringLiteral("keep");
        return Keep;
    }
    // Items and classes read their own ID and name columns; every other list reads the names
    // columns.
    const bool items = listName == QLatin1String("Service Items");
    const bool classes = listName == QLatin1String("Classes");
    const QString idColumn = items     ? QStringLiteral("Item ID")
                             : classes ? QStringLiteral("ID")
                                       : QStringLiteral("Name ID");
    const QString nameColumn = items || classes ? QStringLiteral("Name") : QStringLiteral("NameStr");
    dao::Recordset c = candidates;
    // The candidate is picked at (n·7 + itemId) mod count, e.g. n = 3, itemId 10 and 4 candidates
    // give 31 mod 4 = 3, the last one.
    c.setAbsolutePosition((n * 7 + itemId) % count);
    *replacementId = c.value(idColumn).toInt();
    transcript << line + QStringLiteral("replace by ") + c.value(nameColumn).toString() + QLatin1Char('|') +
                      QString::number(*replacementId);
    return Replace;
}

qint32 RecordingQuestions::askReplacementName(int replaceType, const QString& name,
                                              const dao::Recordset& candidates) {
    // asked is raised first, so the position is (asked·3) mod count, e.g. asked 5 with 4
    // candidates picks position 3; the answer is read from the names columns.
    ++asked;
    const int count = candidates.RecordCount();
    dao::Recordset c = candidates;
    c.setAbsolutePosition((asked * 3) % count);
    const qint32 id = c.value(QStringLiteral("Name ID")).toInt();
    transcript << QStringLiteral("moved|%1|%2|%3 candidates|replace by %4|%5")
                      .arg(replaceType)
                      .arg(name)
                      .arg(count)
                      .arg(c.value(QStringLiteral("NameStr")).toString())
                      .arg(id);
    return id;
}

} // namespace bench
