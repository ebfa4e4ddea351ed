/*
 * Produces a benchmark list file through TlxRows: first the timer header and a product header row,
 * then customers, vendors, other names, employees, service items and classes. Each list is a "!"
 * row naming its fields, followed by its records. Every list loop runs until perList records
 * marked visible are written, so hidden records come on top of that count. Reference numbers run
 * on across all six lists from one counter, and the revision shifts each time stamp and appends
 * its number to one field per list; the result is the size close() reports.
 */
#include "tlx_generator.h"

#include "tlx_rows.h"

#include <QByteArray>

#include <array>

namespace bench {

namespace {

// First names and words in Windows-1252: accents, a euro sign, curly quotes.
const std::array<QByteArray, 8> kWords = {"M\xfcller",
                                          "Caf\xe9",
                                          "\xc6r\xf8",
                                          "Se\xf1or",
                                          "O'Brien",
                                          "\x93"
                                          "Best\x94",
                                          "Fran\xe7ois",
                                          "Dvo\x9a"
                                          "\xe1k"};

// Cycles through the eight words by index, so i = 9 gives the same word as i = 1.
QByteArray word(int i) {
    return kWords[static_cast<size_t>(i) % kWords.size()];
}

// A base name unique within its list; every few names carry a comma and quotes.
QByteArray baseName(const char* list, int i) {
    QByteArray name = QByteArray(list) + ' ' + word(i) + ' ' + num(i);
    // Every seventh index, starting at 0, gets a comma and quoted text, so the same field holds
    // both inside one tab-separated row.
    if (i % 7 == 0)
        name += ", \"Ltd\"";
    return name;
}

// The qualified name of the i-th entry of a three-level list.
QByteArray treeName(const char* list, int i, int* level) {
    // Seven consecutive indexes make one family: i = 9 takes base index 1 and member 2, giving the
    // base name of 1 followed by ":Part 1:Step 1" at level 2.
    return familyMember(baseName(list, i / 7), i % 7, level);
}

} // namespace

qint64 writeListFile(const QString& path, int perList, int revision) {
    // Time stamps move on by a revision; the changed fields carry its number.
    const qint64 stamp = 10000000LL * revision;
    // Revision 0 leaves stamps and fields as they are; revision 2 moves every stamp on by
    // 20,000,000 and appends " r2" to the changed field.
    const QByteArray rev = revision ? " r" + num(revision) : QByteArray();
    TlxRows out(path);
    out.timerHeader();
    out.row({"!HDR", "PROD", "VER", "REL", "IIFVER", "DATE", "TIME"});
    out.row({"HDR", "Halvern Accounts", "Version 9.0", "Release R1", "1", "2026-03-10", "1773130000"});
    // One counter across all six lists, so no two records in the file share a reference number,
    // including the group rows among the items.
    qint64 ref = 1;
    // Indexes 52, 105, 158 and so on are hidden: one record in each run of 53 indexes.
    auto hidden = [](int i) { return QByteArray(i % 53 == 52 ? "Y" : "N"); };

    out.row({"!CUST",   "NAME",       "REFNUM",      "TIMESTAMP", "BADDR1",     "BADDR2",   "BADDR3",
             "BADDR4",  "BADDR5",     "SADDR1",      "SADDR2",    "SADDR3",     "SADDR4",   "SADDR5",
             "PHONE1",  "PHONE2",     "FAXNUM",      "EMAIL",     "NOTE",       "CONT1",    "CONT2",
             "CTYPE",   "TERMS",      "TAXABLE",     "LIMIT",     "RESALENUM",  "REP",      "TAXITEM",
             "NOTEPAD", "SALUTATION", "COMPANYNAME", "FIRSTNAME", "MIDINIT",    "LASTNAME", "CUSTFLD1",
             "JOBDESC", "JOBTYPE",    "JOBSTATUS",   "JOBSTART",  "JOBPROJEND", "JOBEND",   "HIDDEN",
             "DELCOUNT"});
    for (int i = 0, visible = 0; visible < perList; ++i) {
        int level = 0;
        const QByteArray name = treeName("Customer", visible, &level);
        const QByteArray h = hidden(i);
        visible += h == "N";
        // Names come from the visible count, which a hidden record has not yet advanced, so it
        // would share its name with the next visible record; the " (old i)" suffix keeps the two
        // apart.
        const QByteArray n = h == "N" ? name : name + " (old " + num(i) + ")";
        // Only entries below the top level carry a job description, type, start date and an
        // "Awarded" status; a top-level customer has status "None" and empty job fields.
        out.row({"CUST",
                 n,
                 num(ref++),
                 num(930000000 + stamp + i),
                 num(i) + " High Street",
                 word(i) + " Quarter",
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
                 "",
                 "",
                 word(i + 3),
                 "",
                 "Commercial" + rev,
                 "Net 30",
                 "Y",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "",
                 word(i + 1) + " Ltd",
                 word(i + 2),
                 "",
                 word(i + 5),
                 "",
                 level ? "Job " + num(i) : QByteArray(),
                 level ? "Fixed" : QByteArray(),
                 level ? "Awarded" : "None",
                 level ? "3/1/2026" : "",
                 "",
                 "",
                 h,
                 "0"});
    }
    out.row({"!VEND",     "NAME",    "REFNUM",   "TIMESTAMP", "ADDR1",   "ADDR2",      "ADDR3",
             "ADDR4",     "ADDR5",   "VTYPE",    "CONT1",     "CONT2",   "PHONE1",     "PHONE2",
             "FAXNUM",    "NOTE",    "TAXID",    "LIMIT",     "TERMS",   "SALUTATION", "COMPANYNAME",
             "FIRSTNAME", "MIDINIT", "LASTNAME", "HIDDEN",    "DELCOUNT"});
    for (int i = 0, visible = 0; visible < perList; ++i) {
        const QByteArray h = hidden(i);
        visible += h == "N";
        // Vendors, other names and employees are flat lists named by the loop index itself, so
        // hidden records already differ from visible ones without a suffix.
        out.row({"VEND",
                 baseName("Vendor", i),
                 num(ref++),
                 num(940000000 + stamp + i),
                 num(i) + " Mill Road",
                 "",
                 "",
                 "",
                 "",
                 "Materials" + rev,
                 word(i),
                 "",
                 "555-" + num(2000 + i % 7000),
                 "",
                 "",
                 "",
                 "12-" + num(i),
                 "",
                 "Net 15",
                 "",
                 "",
                 "",
                 "",
                 "",
                 h,
                 "0"});
    }
    out.row({"!OTHERNAME",  "NAME",      "REFNUM",  "TIMESTAMP", "BADDR1", "BADDR2",  "BADDR3",  "BADDR4",
             "BADDR5",      "PHONE1",    "PHONE2",  "FAXNUM",    "EMAIL",  "CONT1",   "NOTEPAD", "SALUTATION",
             "COMPANYNAME", "FIRSTNAME", "MIDINIT", "LASTNAME",  "HIDDEN", "DELCOUNT"});
    for (int i = 0, visible = 0; visible < perList; ++i) {
        const QByteArray h = hidden(i);
        visible += h == "N";
        out.row({"OTHERNAME",
                 baseName("Other", i),
                 num(ref++),
                 num(950000000 + stamp + i),
                 num(i) + " Lane" + rev,
                 "",
                 "",
                 "",
                 "",
                 "555-" + num(3000 + i % 6000),
                 "",
                 "",
                 "",
                 word(i + 4),
                 "",
                 "",
                 "",
                 word(i),
                 "",
                 "",
                 h,
                 "0"});
    }
    out.row({"!EMP", "NAME", "REFNUM", "TIMESTAMP", "INIT", "ADDR1", "ADDR2", "ADDR3", "ADDR4", "ADDR5",
             "SSNO", "PHONE1", "SALUTATION", "FIRSTNAME", "MIDINIT", "LASTNAME", "HIDDEN", "DELCOUNT"});
    for (int i = 0, visible = 0; visible < perList; ++i) {
        const QByteArray h = hidden(i);
        visible += h == "N";
        out.row({"EMP", baseName("Employee", i), num(ref++), num(960000000 + stamp + i), "", num(i) + " Row",
                 "", "", "", "", "", "", "", word(i + 6) + rev, "", word(i + 7), h, "0"});
    }
    out.row({"!INVITEM", "NAME", "REFNUM", "TIMESTAMP", "INVITEMTYPE", "DESC", "PURCHASEDESC", "ACCNT",
             "ASSETACCNT", "COGSACCNT", "PRICE", "COST", "TAXABLE", "HIDDEN", "DELCOUNT"});
    for (int i = 0, visible = 0; visible < perList; ++i) {
        // Before every 101st item a group is written: a GRP row, one SERV member and ENDGRP, none
        // counted toward perList, though each takes a reference number and carries time stamp 1
        // rather than one derived from the revision.
        if (i % 101 == 100) {
            // A group whose members are not service items of their own.
            out.row({"INVITEM", "Group " + num(i), num(ref++), "1", "GRP", "", "", "", "", "", "", "", "N",
                     "N", "0"});
            out.row({"INVITEM", "Grouped " + num(i), num(ref++), "1", "SERV", "", "", "", "", "", "", "", "N",
                     "N", "0"});
            out.row({"ENDGRP"});
        }
        int level = 0;
        const QByteArray name = treeName("Service", visible, &level);
        const QByteArray h = hidden(i);
        visible += h == "N";
        // Items at indexes divisible by three, starting at 0, get an empty description; the others
        // name a word and the revision.
        out.row({"INVITEM", h == "N" ? name : name + " (old " + num(i) + ")", num(ref++),
                 num(970000000 + stamp + i), "SERV",
                 i % 3 ? "Work on site, " + word(i) + " rate per hour" + rev : QByteArray(), "", "Income", "",
                 "", "85.00", "0", "N", h, "0"});
    }
    out.row({"!CLASS", "NAME", "REFNUM", "TIMESTAMP", "HIDDEN", "DELCOUNT"});
    for (int i = 0, visible = 0; visible < perList; ++i) {
        int level = 0;
        const QByteArray name = treeName("Class", visible, &level);
        const QByteArray h = hidden(i);
        visible += h == "N";
        out.row({"CLASS", h == "N" ? name : name + " (old " + num(i) + ")", num(ref++),
                 num(980000000 + stamp + i), h, "0"});
    }
    // Flushes whatever the buffer still holds and answers the file's size in bytes.
    return out.close();
}

} // namespace bench
