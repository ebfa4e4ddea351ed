#pragma once

#include <exception>

namespace platform {

// Ending the program from deep inside a flow (the repair of a damaged timer file) goes through
// here, so that tests can see the end instead of losing the process.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    [[noreturn]] virtual void end(int exitCode) = 0;

    static ProgramEnd& instance();
    // Not owned; nullptr goes back to ending the process.
    static void install(ProgramEnd* handler);
};

// Thrown by the test handler: the program would have ended here.
struct ProgramEnded : std::exception {
    explicit ProgramEnded(int code) : exitCode(code) {}
    const char* what() const noexcept override { return "program ended"; }
    int exitCode;
};

} // namespace platform

// Ends the program at once, after the settings store is written out.
[[noreturn]] void EndProgram(int exitCode = 0);
