#pragma once

// chronel-cli run as the program it is: its exit status, standard output and standard error.

#include "test_support.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace cli_run {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

inline QString program() {
    return testing_support::binDir() + QStringLiteral("/chronel-cli");
}

inline Outcome run(const QStringList& arguments) {
    QProcess process;
    process.start(program(), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace cli_run
