#include "platform/firstidle.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <memory>

namespace platform {

namespace {
int notIdleScopes = 0;
} // namespace

NotIdle::NotIdle() {
    ++notIdleScopes;
}

NotIdle::~NotIdle() {
    --notIdleScopes;
}

void whenFirstIdle(QObject* context, std::function<void()> work) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        work();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context,
                                   [connection, context, work = std::move(work)] {
                                       if (notIdleScopes > 0)
                                           return;
                                       QObject::disconnect(*connection);
                                       // Run as the loop's next piece of work, not while it is
                                       // about to wait: work that processes events must not
                                       // nest inside the dispatcher's own call.
                                       QTimer::singleShot(0, context, work);
                                   });
}

} // namespace platform
