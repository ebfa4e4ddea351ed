/*
 * Routes the program's end through an installable handler, by default one that exits the process.
 */
#include "platform/programend.h"

#include "platform/settings.h"

#include <cstdlib>

namespace platform {

namespace {

class ProcessEnd : public ProgramEnd {
public:
    [[noreturn]] void end(int exitCode) override { std::exit(exitCode); }
};

ProcessEnd processEnd;
ProgramEnd* installed = nullptr;

} // namespace

ProgramEnd& ProgramEnd::instance() {
    return installed ? *installed : processEnd;
}

void ProgramEnd::install(ProgramEnd* handler) {
    installed = handler;
}

} // namespace platform

void EndProgram(int exitCode) {
    platform::syncSettings();
    platform::ProgramEnd::instance().end(exitCode);
    // Reached only if a handler returns despite its no-return promise; aborting keeps EndProgram
    // from returning.
    std::abort(); // an end handler must not come back
}
