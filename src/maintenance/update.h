#pragma once

// Converting a timer file of an older data version: its rows are copied into a fresh copy of the
// template under new keys, every reference is pointed at the new keys, and the converted copy
// takes the file's name while the old file is kept as its backup.

#include "platform/progress.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TimerFileUpdate {
public:
    enum Result { Updated = 0, Failed = 1, Cancelled = 2 };

    explicit TimerFileUpdate(platform::Progress& progress) : progress_(progress) {}

    // The data versions of the file and of the template.
    int OldVer = 0;
    int NewVer = 0;
    int ReturnVal = Updated;

    // Converts App().TimerFilePath (closed) after App().TemplateFilePath; answers ReturnVal.
    int DoUpdate();

    // Copies every table a row at a time through a recordset, as a table whose values need
    // converting always is; otherwise whole tables go over in a few statements. The result is
    // the same either way.
    bool copyRowByRow = false;

    // When set, the converted copy's "Version Number" is written with its rows, so that the file
    // that takes the timer file's name is of that version or is not there at all.
    std::optional<int> stampVersion;

    // The hourglass while it works; nothing when not set.
    std::function<void(bool)> setBusyPointer;

    // Rows that could not be placed (a table the template lacks, a key taken twice).
    qint64 rowsSkipped() const { return skipped_; }

    // The tables the last run copied in a few statements rather than a row at a time.
    const QStringList& tablesCopiedInBulk() const { return inBulk_; }

private:
    int run();
    platform::Progress& progress_;
    qint64 skipped_ = 0;
    QStringList inBulk_;
};
