#pragma once

// The entries of the current-activity list: the customer:job and service item columns fitted in the
// list's font, and a row of the list whose text is fitted only when something first reads it (the
// box showing it as its current text, the drop-down list, a search, anyone reading the list's
// texts), not when the list is filled. Filling the list with the recent days' entries then measures
// none of them; the texts read are the ones the filling would have made.

#include "ui/fontwidths.h"

#include <QFont>
#include <QStandardItem>
#include <QString>

#include <memory>
#include <optional>

// The two name columns of an entry as one filling of the list fits them: the font, the width letter
// and the column width the list was filled with, whatever they become later.
class EntryColumns {
public:
    EntryColumns(std::shared_ptr<FontColumnFitter> fitter, const QFont& font, QString widthLetter,
                 int columnWidth);

    // The customer:job fitted to the first column, then that followed by the service item fitted to
    // both.
    QString text(const QString& customerJob, const QString& serviceItem) const;

private:
    std::shared_ptr<FontColumnFitter> fitter_;
    QFont font_;
    QString widthLetter_;
    int columnWidth_ = 0;
};

// A row of a combo box's list (its QStandardItemModel) whose text is its two columns followed by
// `after` (a duration, "-Timing-", or nothing), made the first time the row's text is read. A text
// set on the row later (QComboBox::setItemText) reads as set.
class FittedEntryItem : public QStandardItem {
public:
    FittedEntryItem(std::shared_ptr<const EntryColumns> columns, QString customerJob, QString serviceItem,
                    QString after);

    QVariant data(int role) const override;
    QStandardItem* clone() const override;

    // Whether the row's text has been made (read) yet.
    bool textMade() const { return text_.has_value(); }

private:
    const QString& text() const;

    std::shared_ptr<const EntryColumns> columns_;
    QString customerJob_;
    QString serviceItem_;
    QString after_;
    mutable std::optional<QString> text_;
};
