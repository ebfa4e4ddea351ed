#pragma once

// A horizontal bar chart of a summary's largest groups, the rest as one bar: each bar's length is
// its time against the largest, its billable part drawn darker inside it, its name on the left
// (shortened with an ellipsis when it does not fit; the whole name in the tooltip) and its time on
// the right.

#include "activities/timesummary.h"

#include <QWidget>

#include <vector>

class SummaryChart : public QWidget {
    Q_OBJECT
public:
    explicit SummaryChart(QWidget* parent = nullptr);

    // At most this many bars, the last one for the rest.
    static constexpr int kMaxBars = 8;

    void setBars(std::vector<summary::Bar> bars);
    const std::vector<summary::Bar>& bars() const { return bars_; }

    // The bar under a point, -1 for none.
    int barAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout {
        int labelWidth = 0;
        int valueWidth = 0;
        int barLeft = 0;
        int barRoom = 0;
        int rowHeight = 0;
        int top = 0;
    };
    Layout layout() const;
    int legendHeight() const;
    QRect rowRect(int bar) const;

    std::vector<summary::Bar> bars_;
};
