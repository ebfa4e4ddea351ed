#include "ui/fittedentry.h"

#include <QEvent>
#include <QStandardItemModel>

#include <utility>

EntryColumns::EntryColumns(std::shared_ptr<FontColumnFitter> fitter, const QFont& font, QString widthLetter,
                           int columnWidth)
    : fitter_(std::move(fitter)), font_(font), widthLetter_(std::move(widthLetter)),
      columnWidth_(columnWidth) {}

QString EntryColumns::text(const QString& customerJob, const QString& serviceItem) const {
    const QString first = fitter_->fit(font_, widthLetter_, customerJob, columnWidth_);
    return fitter_->fit(font_, widthLetter_, first + serviceItem, 2 * columnWidth_);
}

FittedEntryItem::FittedEntryItem(std::shared_ptr<const EntryColumns> columns, QString customerJob,
                                 QString serviceItem, QString after)
    : columns_(std::move(columns)), customerJob_(std::move(customerJob)),
      serviceItem_(std::move(serviceItem)), after_(std::move(after)) {}

const QString& FittedEntryItem::text() const {
    if (!text_)
        text_ = columns_->text(customerJob_, serviceItem_) + after_;
    return *text_;
}

// Every read of a role goes through here (QStandardItem::multiData, which views use, included); the
// stored roles first, so that a text set on the row wins over the fitted one.
QVariant FittedEntryItem::data(int role) const {
    QVariant stored = QStandardItem::data(role);
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && !stored.isValid())
        return text();
    return stored;
}

QStandardItem* FittedEntryItem::clone() const {
    return new FittedEntryItem(*this);
}

IdleRowFitter::IdleRowFitter(QComboBox* box, QObject* parent) : QObject(parent), box_(box) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &IdleRowFitter::slice);
    if (box)
        box->installEventFilter(this);
}

QComboBox* IdleRowFitter::box() const {
    return qobject_cast<QComboBox*>(box_.data());
}

void IdleRowFitter::restart() {
    timer_.stop();
    next_ = 0;
    state_ = State::WaitingForPaint;
    // A box refilled while shown paints again anyway; this makes sure of it.
    if (QComboBox* combo = box())
        combo->update();
}

void IdleRowFitter::stop() {
    timer_.stop();
    state_ = State::Done;
}

bool IdleRowFitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_) {
        if (event->type() == QEvent::Paint && (state_ == State::WaitingForPaint || state_ == State::Idling)) {
            // Each paint counts the idle moment anew: the slices start once the window has settled.
            state_ = State::Idling;
            timer_.start(idleDelay_);
        } else if (event->type() == QEvent::Hide && state_ != State::Done) {
            timer_.stop();
            state_ = State::WaitingForPaint;
        }
    }
    return QObject::eventFilter(watched, event);
}

void IdleRowFitter::slice() {
    const QComboBox* combo = box();
    const auto* model = combo ? qobject_cast<const QStandardItemModel*>(combo->model()) : nullptr;
    if (!model) {
        stop();
        return;
    }
    state_ = State::Slicing;
    const int rows = model->rowCount();
    int made = 0;
    for (; next_ < rows && made < rowsPerSlice_; ++next_) {
        const auto* item = dynamic_cast<const FittedEntryItem*>(model->item(next_));
        if (item && !item->textMade()) {
            item->makeText();
            ++made;
        }
    }
    emit sliceDone(next_);
    if (state_ != State::Slicing)
        return; // restarted or stopped by a receiver
    if (next_ < rows) {
        timer_.start(0); // the next slice after whatever events came in meanwhile
        return;
    }
    state_ = State::Done;
    emit finished();
}
