// The transaction guard.

#include "store/engine/dao.h"

namespace dao {

Transaction::Transaction() {
    auto& workspace = DBEngine::Workspaces(0);
    level_ = workspace.transactionDepth();
    workspace.BeginTrans();
    active_ = true;
}

Transaction::~Transaction() {
    if (!active_)
        return;
    // Unwinding: a failed rollback has nothing left to report to, and SQLite has then given the
    // transaction up already.
    try {
        rollback();
    } catch (...) {
    }
}

bool Transaction::isActive() const {
    return active_ && DBEngine::Workspaces(0).transactionDepth() > level_;
}

void Transaction::commit() {
    auto& workspace = DBEngine::Workspaces(0);
    const bool held = active_ && workspace.transactionDepth() > level_;
    active_ = false;
    // A level the engine has given up already (a failed commit inside it) cannot be committed.
    if (!held)
        throw DbError(errNoTransaction,
                      QStringLiteral("The transaction was already rolled back; nothing was saved."));
    workspace.CommitTrans();
}

void Transaction::rollback() {
    if (!active_)
        return;
    active_ = false;
    auto& workspace = DBEngine::Workspaces(0);
    // levels begun inside this one and left open go with it
    while (workspace.transactionDepth() > level_)
        workspace.Rollback();
}

} // namespace dao
