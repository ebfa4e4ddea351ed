/*
 * Hands out the installed idle source, or a fallback that always reports idle time as unknown when
 * none is installed.
 */
#include "platform/idle.h"

namespace platform {

namespace {

class NoIdleSource final : public IdleSource {
public:
    std::optional<qint64> idleSeconds() override { return std::nullopt; }
};

NoIdleSource none;
IdleSource* installed = nullptr;

} // namespace

IdleSource& IdleSource::instance() {
    return installed ? *installed : none;
}

void IdleSource::install(IdleSource* source) {
    installed = source;
}

} // namespace platform
