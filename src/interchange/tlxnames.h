#pragma once

#include <QString>

// The record types and column names of interchange files that the import reads, in one place.
// Header rows carry the record type after a "!" ("!CUST" names the columns of "CUST" rows).
namespace tlx {

inline QString headerOf(const QString& recordType) {
    return QLatin1Char('!') + recordType;
}

// Record types.
inline const QString TIMERHDR = QStringLiteral("TIMERHDR");
inline const QString HDR = QStringLiteral("HDR");
inline const QString CUST = QStringLiteral("CUST");
inline const QString VEND = QStringLiteral("VEND");
inline const QString OTHERNAME = QStringLiteral("OTHERNAME");
inline const QString EMP = QStringLiteral("EMP");
inline const QString INVITEM = QStringLiteral("INVITEM");
inline const QString ENDGRP = QStringLiteral("ENDGRP");
inline const QString CLASS = QStringLiteral("CLASS");

// Values of INVITEMTYPE and HIDDEN.
inline const QString SERV = QStringLiteral("SERV");
inline const QString GRP = QStringLiteral("GRP");
inline const QString HiddenNo = QStringLiteral("N");

// Columns of the header rows.
inline const QString VER = QStringLiteral("VER");
inline const QString REL = QStringLiteral("REL");
inline const QString COMPANYNAME = QStringLiteral("COMPANYNAME");
inline const QString IMPORTEDBEFORE = QStringLiteral("IMPORTEDBEFORE");
inline const QString FROMTIMER = QStringLiteral("FROMTIMER");
inline const QString COMPANYCREATETIME = QStringLiteral("COMPANYCREATETIME");
inline const QString PROD = QStringLiteral("PROD");

// Columns every list record has.
inline const QString NAME = QStringLiteral("NAME");
inline const QString HIDDEN = QStringLiteral("HIDDEN");
inline const QString REFNUM = QStringLiteral("REFNUM");
inline const QString TIMESTAMP = QStringLiteral("TIMESTAMP");
inline const QString DELCOUNT = QStringLiteral("DELCOUNT");

// Names: people and addresses.
inline const QString SALUTATION = QStringLiteral("SALUTATION");
inline const QString FIRSTNAME = QStringLiteral("FIRSTNAME");
inline const QString MIDINIT = QStringLiteral("MIDINIT");
inline const QString LASTNAME = QStringLiteral("LASTNAME");
inline const QString PHONE1 = QStringLiteral("PHONE1");
inline const QString PHONE2 = QStringLiteral("PHONE2");
inline const QString FAXNUM = QStringLiteral("FAXNUM");
inline const QString CONT1 = QStringLiteral("CONT1");
inline const QString CONT2 = QStringLiteral("CONT2");
// BADDR1..5 (customers, other names), SADDR1..5 (customers' ship-to), ADDR1..5 (vendors).
inline QString BADDR(int i) {
    return QStringLiteral("BADDR") + QString::number(i);
}
inline QString SADDR(int i) {
    return QStringLiteral("SADDR") + QString::number(i);
}
inline QString ADDR(int i) {
    return QStringLiteral("ADDR") + QString::number(i);
}

// Customers and jobs.
inline const QString CTYPE = QStringLiteral("CTYPE");
inline const QString JOBDESC = QStringLiteral("JOBDESC");
inline const QString JOBTYPE = QStringLiteral("JOBTYPE");
inline const QString JOBSTATUS = QStringLiteral("JOBSTATUS");
inline const QString JOBSTART = QStringLiteral("JOBSTART");
inline const QString JOBPROJEND = QStringLiteral("JOBPROJEND");
inline const QString JOBEND = QStringLiteral("JOBEND");

// Vendors.
inline const QString VTYPE = QStringLiteral("VTYPE");
inline const QString TAXID = QStringLiteral("TAXID");

// Items.
inline const QString INVITEMTYPE = QStringLiteral("INVITEMTYPE");
inline const QString DESC = QStringLiteral("DESC");

} // namespace tlx
