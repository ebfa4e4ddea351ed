#pragma once

#include <QtGlobal>

#include <optional>

namespace platform {

// How long the desktop has had no keyboard or mouse input. The program installs the desktop's
// own source (desktopidle.h); without one, idle time is unknown.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Seconds since the last input; nothing when this desktop cannot tell.
    virtual std::optional<qint64> idleSeconds() = 0;
    // Whether this desktop can tell at all.
    virtual bool available() { return idleSeconds().has_value(); }

    static IdleSource& instance();
    // Installs a source (not owned); nullptr goes back to none.
    static void install(IdleSource* source);
};

} // namespace platform
