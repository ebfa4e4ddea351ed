#pragma once

// A re-import after a month of changes in the accounting program: an earlier list file, the
// activities recorded against its entries, and a later list file in which entries were renamed,
// hidden, left out or moved to another list. Used by interchange_bench and by the test that holds
// the reconciliation to its recorded outcome.

#include "interchange/listimport.h"

#include <QString>
#include <QStringList>

#include <array>

namespace bench {

struct ReimportShape {
    // Per list, in the order of ListImport::ListIndex (customers:jobs, vendors, other names,
    // employees, service items, classes).
    std::array<int, 6> earlier{};
    std::array<int, 6> later{}; // records of the later file (hidden ones included)
    // About this many entries of the earlier file are left out of the later one.
    std::array<int, 6> gone{};
    int renameEvery = 10; // every n-th entry (family, on the three-level lists) had an older name
    int hiddenEvery = 50; // every n-th record of the later file is hidden
    int movedEvery = 0;   // every n-th other name of the earlier file is a customer in the later one
    int activities = 3000;
};

// 4,000 customers:jobs, 3,000 of each name list, 2,000 service items, 1,000 classes and 3,000
// activities, then 6 lists of 20,000 records with 500 names and 100 items and classes gone.
ReimportShape issueShape();
// 6 lists of 65,500 records in both files, about 5% of the entries gone, renamed or hidden.
ReimportShape fullShape();
// A few hundred entries with every case of the large shapes, for tests.
ReimportShape smallShape();

void writeEarlierFile(const QString& path, const ReimportShape& shape);
void writeLaterFile(const QString& path, const ReimportShape& shape);

// Adds the shape's activities to the open timer file, spread over the entries of the earlier
// file (which must have been imported).
void addActivities(const ReimportShape& shape);

// Answers the reconciliation as a user working through it would (replacing some entries, keeping
// others, keeping all of a list after a dozen questions) and writes every question and answer
// down in order.
class RecordingQuestions : public interchange::ImportQuestions {
public:
    MergeAnswer askUnseenEntry(const QString& listName, const QString& itemName, qint32 itemId,
                               const dao::Recordset& candidates, qint32* replacementId) override;
    qint32 askReplacementName(int replaceType, const QString& name,
                              const dao::Recordset& candidates) override;

    QStringList transcript;
    int asked = 0;
    int keepAllAfter = 11; // questions of a list answered one by one before Keep All

private:
    QString list_;
    int inList_ = 0;
};

} // namespace bench
