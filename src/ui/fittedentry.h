#pragma once

// The entries of the current-activity list: the customer:job and service item columns fitted in the
// list's font, and a row of the list whose text is fitted only when something first reads it (the
// box showing it as its current text, the drop-down list, a search, anyone reading the list's
// texts), not when the list is filled. Filling the list with the recent days' entries then measures
// none of them; the texts read are the ones the filling would have made.

#include "ui/fontwidths.h"

#include <QComboBox>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStandardItem>
#include <QString>
#include <QTimer>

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
    // Makes the row's text now, as the first read would.
    void makeText() const { text(); }

private:
    const QString& text() const;

    std::shared_ptr<const EntryColumns> columns_;
    QString customerJob_;
    QString serviceItem_;
    QString after_;
    mutable std::optional<QString> text_;
};

// Fits the rows of a combo box's list that nothing has read yet while the program waits for the
// user: once the box has painted and the event loop has been idle for a moment (idleDelay), a few
// rows at a time (rowsPerSlice), one slice per event, so that keys, clicks and timers get through
// between slices. By the time the user drops the list down its rows are made, and the drop-down
// costs what showing made rows costs. Anything that reads a row first still makes it then.
// restart() when the box is filled anew: the old filling's work is dropped and the new rows wait
// for the next paint. Hiding the box pauses the work until it paints again; stop() ends it.
class IdleRowFitter : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleDelayMs = 250;
    static constexpr int kRowsPerSlice = 24;

    explicit IdleRowFitter(QComboBox* box, QObject* parent = nullptr);

    void setIdleDelay(int ms) { idleDelay_ = ms; }
    void setRowsPerSlice(int rows) { rowsPerSlice_ = rows > 0 ? rows : 1; }

    // The box holds a new filling: fit its rows from the first, after the box's next paint.
    void restart();
    // Fits nothing more until the next restart().
    void stop();

signals:
    // A slice made its rows; row is the next one to look at.
    void sliceDone(int row);
    // Every row of the filling is made.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Done, WaitingForPaint, Idling, Slicing };
    void slice();

    QComboBox* box() const;

    // held as a QObject: the filter still sees the box's events while it is destroyed
    QPointer<QObject> box_;
    QTimer timer_;
    State state_ = State::Done;
    int next_ = 0;
    int idleDelay_ = kIdleDelayMs;
    int rowsPerSlice_ = kRowsPerSlice;
};
