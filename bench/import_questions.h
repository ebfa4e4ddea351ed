#pragma once

// The answers of a benchmark's import: nothing is asked, since every entry is in the file; were it
// asked, every entry in use would be kept.

#include "interchange/listimport.h"

namespace bench {

class NoQuestions : public interchange::ImportQuestions {
public:
    MergeAnswer askUnseenEntry(const QString&, const QString&, qint32, const dao::Recordset&,
                               qint32*) override {
        return KeepAll;
    }
    qint32 askReplacementName(int, const QString&, const dao::Recordset&) override { return -1; }
};

} // namespace bench
