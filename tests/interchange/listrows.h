#pragma once

// Interchange rows for the tests: a data row of one record type under a header of every column
// the import reads for it, each column empty unless given.

#include "interchange/tlxnames.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testing_support {

inline QStringList listColumns(const QString& type) {
    using namespace tlx;
    QStringList c{NAME, REFNUM, TIMESTAMP, HIDDEN, DELCOUNT};
    const QStringList person{SALUTATION, FIRSTNAME, MIDINIT, LASTNAME};
    auto address = [](QString (*column)(int)) {
        QStringList a;
        for (int i = 1; i <= 5; ++i)
            a << column(i);
        return a;
    };
    if (type == CUST)
        c << address(BADDR) << address(SADDR) << PHONE1 << PHONE2 << FAXNUM << CONT1 << CONT2 << CTYPE
          << COMPANYNAME << person << JOBDESC << JOBTYPE << JOBSTATUS << JOBSTART << JOBPROJEND << JOBEND;
    else if (type == VEND)
        c << address(ADDR) << VTYPE << CONT1 << CONT2 << PHONE1 << PHONE2 << FAXNUM << TAXID << COMPANYNAME
          << person;
    else if (type == OTHERNAME)
        c << address(BADDR) << PHONE1 << PHONE2 << FAXNUM << CONT1 << COMPANYNAME << person;
    else if (type == EMP)
        c << address(ADDR) << person;
    else if (type == INVITEM)
        c << INVITEMTYPE << DESC;
    return c;
}

// The header row and one data row, ended by CR LF, as Latin-1 text (the tests use no other).
inline QByteArray listRecord(const QString& type, const QMap<QString, QString>& values) {
    const QStringList columns = listColumns(type);
    QStringList row{type};
    for (const QString& column : columns)
        row << values.value(column, column == tlx::HIDDEN ? QStringLiteral("N") : QString());
    return (tlx::headerOf(type) + QLatin1Char('\t') + columns.join(QLatin1Char('\t')) +
            QStringLiteral("\r\n") + row.join(QLatin1Char('\t')) + QStringLiteral("\r\n"))
        .toLatin1();
}

} // namespace testing_support
