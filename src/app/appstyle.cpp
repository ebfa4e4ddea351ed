#include "app/appstyle.h"

#include "app/identity.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

AppStyle::AppStyle(QStyle* base) : QProxyStyle(base) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (!option &&
        (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)) {
        // The base style's own icon, asked for with the same widget when an image is wanted.
        const QPointer<QStyle> base(baseStyle());
        const QPointer<QWidget> asking(const_cast<QWidget*>(widget));
        const bool hadWidget = widget != nullptr;
        return DeferredIconMadeBy([base, asking, hadWidget, icon]() -> QIcon {
            if (!base || (hadWidget && !asking))
                return base ? base->standardIcon(icon) : QIcon();
            return base->standardIcon(icon, nullptr, asking.data());
        });
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void InstallAppStyle() {
    if (qobject_cast<AppStyle*>(QApplication::style()))
        return;
    // The proxy takes the application's style over as its base; the application then owns the
    // proxy, and no longer the style it had.
    QApplication::setStyle(new AppStyle(QApplication::style()));
}
