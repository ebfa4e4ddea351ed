#include "app/application.h"

#include "store/access.h"

bool ChronelApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
