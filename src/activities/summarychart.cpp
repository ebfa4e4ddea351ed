/*
 * Draws a horizontal bar chart of minutes per row. Each bar has its billable part in the stronger
 * shade, its name on the left and its hours on the right, with a legend at the bottom. setBars
 * stores the rows and asks for a new layout and a repaint. layout() works out every position from
 * the current font and size each time it is called, and paintEvent, rowRect and the tooltip all
 * use it, so drawing and hit testing always agree. Bar lengths are scaled to the largest minutes
 * value.
 */
#include "activities/summarychart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 8;

} // namespace

SummaryChart::SummaryChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SummaryChart"));
    // This is allowed because paintEvent fills the whole rectangle with the base colour before
    // drawing anything.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void SummaryChart::setBars(std::vector<summary::Bar> bars) {
    bars_ = std::move(bars);
    // The size hint depends on the number of bars, so the layout is asked to query it again.
    updateGeometry();
    update();
}

QSize SummaryChart::sizeHint() const {
    const int rowHeight = fontMetrics().height() + 10;
    // Room is kept for at least three rows. For example, with a font height of 16, rows are 26
    // high, and five bars give 16 + 24 + 130 = 170 pixels.
    return {360, 2 * kMargin + legendHeight() + std::max<int>(3, static_cast<int>(bars_.size())) * rowHeight};
}

QSize SummaryChart::minimumSizeHint() const {
    return {200, 2 * kMargin + legendHeight() + 3 * (fontMetrics().height() + 10)};
}

SummaryChart::Layout SummaryChart::layout() const {
    Layout l;
    const QFontMetrics fm = fontMetrics();
    // The row height follows the space available but stays between the font height + 4 and the
    // font height + 14. For example, with a font height of 16, 4 bars and a height of 200, (200 -
    // 16) / 4 = 46 is clamped down to 30.
    l.rowHeight = std::min(fm.height() + 14,
                           std::max(fm.height() + 4, (height() - 2 * kMargin) /
                                                         std::max<int>(1, static_cast<int>(bars_.size()))));
    l.top = kMargin;
    // The width of the sample text "8888:88" sets the column kept for the hours.
    l.valueWidth = fm.horizontalAdvance(QStringLiteral("8888:88"));
    // The names take what they need, up to two fifths of the width.
    int widest = 0;
    for (const summary::Bar& bar : bars_)
        widest = std::max(widest, fm.horizontalAdvance(bar.label) + 4); // a little slack: no needless "..."
    l.labelWidth = std::min(widest, (width() - 2 * kMargin) * 2 / 5);
    l.barLeft = kMargin + l.labelWidth + kGap;
    // The bar room is never below 1, even in a narrow widget.
    l.barRoom = std::max(1, width() - l.barLeft - kGap - l.valueWidth - kMargin);
    return l;
}

QRect SummaryChart::rowRect(int bar) const {
    const Layout l = layout();
    // A row spans the full width, so hovering over its name or its hours also finds it.
    return {0, l.top + bar * l.rowHeight, width(), l.rowHeight};
}

int SummaryChart::barAt(const QPoint& pos) const {
    for (int i = 0; i < static_cast<int>(bars_.size()); ++i)
        if (rowRect(i).contains(pos))
            return i;
    return -1;
}

bool SummaryChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int bar = barAt(help->pos());
        // Outside every row the tooltip is hidden and the event is marked as not handled.
        if (bar < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const summary::Bar& b = bars_[static_cast<size_t>(bar)];
        QToolTip::showText(
            help->globalPos(),
            QStringLiteral("%1\n%2 (billable %3)")
                .arg(b.label, summary::hoursText(b.minutes), summary::hoursText(b.billableMinutes)),
            this);
        return true;
    }
    return QWidget::event(event);
}

void SummaryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (bars_.empty()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No time in this range"));
        return;
    }
    const Layout l = layout();
    // largest starts at 1, so a set of bars that are all zero does not divide by zero.
    qint64 largest = 1;
    for (const summary::Bar& bar : bars_)
        largest = std::max(largest, bar.minutes);
    const QColor barColor = palette().color(QPalette::Highlight).lighter(160);
    const QColor billableColor = palette().color(QPalette::Highlight);
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
        const summary::Bar& bar = bars_[static_cast<size_t>(i)];
        const int y = l.top + i * l.rowHeight;
        const QRect labelRect(kMargin, y, l.labelWidth, l.rowHeight);
        painter.setPen(palette().color(QPalette::Text));
        QFont font = painter.font();
        // Bars marked isRest have their names drawn in italics.
        font.setItalic(bar.isRest);
        painter.setFont(font);
        painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignRight,
                         fm.elidedText(bar.label, Qt::ElideMiddle, l.labelWidth));
        // Both lengths are scaled to the largest bar. For example, with a bar room of 200 and a
        // largest value of 120, 60 minutes with 30 billable gives a length of 100 with 50
        // billable.
        const int length =
            static_cast<int>(static_cast<double>(bar.minutes) * l.barRoom / static_cast<double>(largest));
        const int billable = static_cast<int>(static_cast<double>(bar.billableMinutes) * l.barRoom /
                                              static_cast<double>(largest));
        const int barHeight = std::max(4, l.rowHeight - 8);
        // The width is at least 1, so a bar of zero minutes still shows a sliver.
        const QRect barRect(l.barLeft, y + (l.rowHeight - barHeight) / 2, std::max(1, length), barHeight);
        painter.fillRect(barRect, barColor);
        // The billable part is drawn over the left end of the full bar.
        painter.fillRect(QRect(barRect.left(), barRect.top(), billable, barHeight), billableColor);
        painter.drawText(QRect(barRect.right() + kGap, y, l.valueWidth + kGap, l.rowHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, summary::hoursText(bar.minutes));
    }
    // What the two shades mean.
    QFont font = painter.font();
    font.setItalic(false);
    painter.setFont(font);
    // The legend sits on the bottom line, inside the margin.
    const int legendTop = height() - kMargin - fm.height();
    int x = l.barLeft;
    // Each legend entry is a small square in its shade, then its text, then a gap of three kGap
    // before the next entry.
    for (const auto& [color, text] : {std::pair{billableColor, QStringLiteral("Billable")},
                                      std::pair{barColor, QStringLiteral("Not billable")}}) {
        painter.fillRect(QRect(x, legendTop + 3, fm.height() - 6, fm.height() - 6), color);
        x += fm.height();
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(x, legendTop, fm.horizontalAdvance(text) + 2, fm.height()), Qt::AlignVCenter,
                         text);
        x += fm.horizontalAdvance(text) + 3 * kGap;
    }
}

int SummaryChart::legendHeight() const {
    return fontMetrics().height() + kGap;
}
