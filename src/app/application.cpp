#include "app/application.h"

#include "store/access.h"

bool ChronelApplication::notify(QObject* receiver, QEvent* event) {
    // An event delivered while the list import runs (a dialog's, the clock's) is not the import's:
    // a full disk there is what any failure of a window's is.
    const FullDiskRaised::Suspended notTheImports;
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
