#pragma once

#include <QtGlobal>

namespace platform {

// How a long run (import, export, update, repair) tells how far it has come and hears of Cancel.
// A progress window or the command line's terminal bar implements it; the run itself links Qt Core
// only. setValue is called as often as once per row: an implementation redraws, and lets pending
// window events run, at a bounded rate, so that the calls cost next to nothing.
class Progress {
public:
    virtual ~Progress() = default;
    // The amount of work in the run's own units (rows, lines, tables); 0 when it is not known.
    virtual void setRange(qint64 total) = 0;
    // The units done so far.
    virtual void setValue(qint64 done) = 0;
    // True once the user has asked to stop; the run stops at its next safe point and rolls back.
    virtual bool cancelRequested() = 0;
};

// A run nobody watches: shows nothing and is never cancelled.
class NoProgress final : public Progress {
public:
    void setRange(qint64) override {}
    void setValue(qint64) override {}
    bool cancelRequested() override { return false; }
};

} // namespace platform
