#pragma once

#include "store/engine/dao.h"

namespace customers {

// A transaction of the default workspace that rolls back unless it was committed, so that an
// error part way leaves the timer file as it was.
class WorkTransaction {
public:
    WorkTransaction() { dao::DBEngine::Workspaces(0).BeginTrans(); }
    ~WorkTransaction() {
        if (open_) {
            try {
                dao::DBEngine::Workspaces(0).Rollback();
            } catch (...) {
                // the repair flow may already have rolled the workspace back
            }
        }
    }
    WorkTransaction(const WorkTransaction&) = delete;
    WorkTransaction& operator=(const WorkTransaction&) = delete;

    void commit() {
        open_ = false; // a failed commit has given up the transaction: nothing is left to roll back
        dao::DBEngine::Workspaces(0).CommitTrans();
    }
    void rollback() {
        open_ = false;
        dao::DBEngine::Workspaces(0).Rollback();
    }

private:
    bool open_ = true;
};

} // namespace customers
