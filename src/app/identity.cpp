#include "app/identity.h"

#include "appinfo.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QResource>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// An icon made when an image of it is first wanted, not when it is made: the program sets its
// icon before the main window exists, and a window system that shows no window icons never asks
// for one; a style's icon for a button that is seldom shown need not be read with the button.
// Every answer is the one of the icon made, made once and shared by the copies.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(std::function<QIcon()> make, bool empty)
        : make_(std::move(make)), empty_(empty), made_(std::make_shared<std::optional<QIcon>>()) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // As the made icon paints: a pixmap for the painted device's pixels.
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A ratio of 1 hands the request to the made icon's own engine unchanged.
        return icon().pixmap(size, 1.0, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The made icon gives a pixmap of exactly the size it reports here.
        return pixmap(size, mode, state).size();
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }

    bool isNull() override { return empty_; }

    QString key() const override { return QStringLiteral("DeferredIconEngine"); }

    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    DeferredIconEngine(const DeferredIconEngine&) = default;

    const QIcon& icon() {
        if (!*made_)
            *made_ = empty_ ? QIcon() : make_();
        return **made_;
    }

    std::function<QIcon()> make_;
    bool empty_;
    std::shared_ptr<std::optional<QIcon>> made_;
};

// A folder of the built-in resources, whose entries it names.
class ResourceFolder : public QResource {
public:
    using QResource::children;
    using QResource::QResource;
};

} // namespace

void SetApplicationIdentity() {
    QCoreApplication::setOrganizationDomain(QStringLiteral(CHRONEL_ORG_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral(CHRONEL_APP_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(CHRONEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(CHRONEL_APP_ID));
    // The application's icon is the one of every window that sets none of its own.
    QApplication::setWindowIcon(ApplicationIcon());
}

QIcon DeferredIcon(const QStringList& files) {
    return QIcon(new DeferredIconEngine(
        [files] {
            QIcon icon;
            for (const QString& file : files)
                icon.addFile(file);
            return icon;
        },
        files.isEmpty()));
}

QIcon DeferredIconMadeBy(std::function<QIcon()> make) {
    return QIcon(new DeferredIconEngine(std::move(make), false));
}

QIcon ApplicationIcon() {
    // The built-in folder's names read from the resource tree itself, in the order a QDir listing
    // gives them (by name, regardless of case): a QDir listing costs more than the rest of this.
    const QString folder = QStringLiteral(":/icons");
    QStringList names = ResourceFolder(folder).children();
    names.removeIf(
        [](const QString& name) { return !name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive); });
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList files;
    for (const QString& name : std::as_const(names))
        files.append(folder + QLatin1Char('/') + name);
    return DeferredIcon(files);
}
