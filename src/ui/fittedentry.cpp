#include "ui/fittedentry.h"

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
