#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <functional>

// Sends the box's typed characters to a field's key handler and swallows what it handled.
class FieldKeyFilter : public QObject {
public:
    FieldKeyFilter(QLineEdit* box, std::function<bool(QChar)> handler)
        : QObject(box), handler_(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box || box->isReadOnly())
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        return text.size() == 1 && handler_(text.front());
    }

private:
    std::function<bool(QChar)> handler_;
};

// Puts a new key filter on box in place of the one in current (if any).
inline void replaceFieldKeyFilter(QLineEdit* box, QPointer<QObject>& current,
                                  std::function<bool(QChar)> handler) {
    delete current.data();
    if (!box)
        return;
    auto* filter = new FieldKeyFilter(box, std::move(handler));
    box->installEventFilter(filter);
    current = filter;
}
