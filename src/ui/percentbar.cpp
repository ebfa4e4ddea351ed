#include "ui/percentbar.h"

#include "platform/messages.h"
#include "resources/strings.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The widest band of columns the bar frame is drawn in, under the raster engine's 96 (see
// clearSurface).
constexpr int kBandWidth = 64;

// 0.5 gives 0, 1.5 gives 2, 2.5 gives 2; independent of the floating-point rounding mode.
double roundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

} // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

QColor PictureBox::backColor() const {
    return palette().color(QPalette::Button);
}

void PictureBox::setBarFrame(bool framed) {
    framed_ = framed;
    // The surface is made anew when it is next used (painted or drawn into) rather than now: a bar
    // set up in a window not yet shown would draw its frame for the hidden window, then again for
    // the shown one.
    image_ = QImage();
    update();
}

void PictureBox::fitSurface() const {
    if (image_.size() == size())
        return;
    image_ = QImage(size(), QImage::Format_RGB32);
    clearSurface();
}

void PictureBox::clearSurface() const {
    const QColor back = backColor();
    if (!framed_ || image_.isNull()) {
        image_.fill(back);
        return;
    }
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.rect = QRect(QPoint(0, 0), image_.size());
    option.minimum = 0;
    option.maximum = 100;
    option.progress = 0;
    option.textVisible = false;
    // Everything the frame is drawn from; the same again gives the same pixels.
    const BlankKey key{image_.size(),
                       back.rgba(),
                       style(),
                       option.palette.cacheKey(),
                       static_cast<int>(option.palette.currentColorGroup()),
                       static_cast<int>(option.state),
                       static_cast<int>(option.direction)};
    if (!blankFramed_.isNull() && key == blankKey_) {
        image_ = blankFramed_;
        return;
    }
    image_.fill(back);
    QPainter painter(&image_);
    // Drawn in bands of kBandWidth columns: the raster engine hands a translucent run of 96 pixels
    // or more (the style's shadow line along the top) to a pool of threads it starts for it, which
    // costs a progress window shown at start more than the whole frame. Clipped bands give the
    // same pixels, each drawn once.
    for (int left = 0; left < image_.width(); left += kBandWidth) {
        painter.setClipRect(QRect(left, 0, std::min(kBandWidth, image_.width() - left), image_.height()));
        style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    }
    painter.end();
    blankFramed_ = image_;
    blankKey_ = key;
}

QRect PictureBox::drawArea() const {
    const QRect all(QPoint(0, 0), size());
    if (!framed_)
        return all;
    const int frame = std::max(2, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
    return all.adjusted(frame, frame, -frame, -frame);
}

QImage& PictureBox::image() {
    fitSurface();
    return image_;
}

const QImage& PictureBox::image() const {
    fitSurface();
    return image_;
}

void PictureBox::Cls() {
    fitSurface();
    clearSurface();
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image(), event->rect());
}

// ---------------------------------------------------------------------------------------------

void PercentBar::Range(std::int32_t theRange) {
    if (theRange < 1)
        ShowMsg(LoadResString(9500));
    range_ = theRange;
}

void PercentBar::Count(std::int32_t theCount) {
    if (theCount < 0)
        ShowMsg(LoadResString(9501));
    count_ = theCount;
}

std::int32_t PercentBar::PlusPlus() {
    ++count_;
    ShowProgress(count_);
    return count_;
}

std::optional<std::int16_t> PercentBar::percentageOf(std::int32_t progress, std::int32_t range) {
    if (range < 1)
        return std::nullopt;
    const double rounded = roundHalfToEven(static_cast<double>(progress) / range * 100.0);
    // Far beyond the range the quotient leaves 16 bits; it is then simply "above 100".
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::clamp(rounded, lowest, highest));
}

void PercentBar::ShowProgress(std::int32_t progress) {
    const std::optional<std::int16_t> percentage = percentageOf(progress, range_);
    if (!percentage || *percentage == lastPercentage_ || *percentage > 100 || *percentage < 0)
        return;
    if (picture_)
        draw(*percentage);
    lastPercentage_ = *percentage;
    QCoreApplication::processEvents();
}

void PercentBar::draw(int percentage) {
    PictureBox& picture = *picture_;
    picture.Cls();
    QImage& image = picture.image();
    if (image.isNull())
        return;
    ++drawCount_;

    // A user scale of 100 by 10 units over the surface (inside a bar frame).
    const QRect area = picture.drawArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const double unitX = area.width() / 100.0;
    const double unitY = area.height() / 10.0;
    const QColor foreColor = picture.palette().color(QPalette::ButtonText);

    QPainter painter(&image);
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    if (picture.invertDrawing()) {
        // XOR with white reverses every colour it touches; a second pass restores it, which is how
        // the bar shows the text it covers in the background colour.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(Qt::white);
    } else {
        painter.setPen(foreColor);
    }
    QFont font = picture.font();
    font.setPointSize(8);
    // Partly covered edge pixels would not invert cleanly.
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);

    const double textX = (100.0 / 2 - 100.0 / 15) * unitX;
    const double textTop = 2 * unitY;
    const QString text = QLatin1Char(' ') + QString::number(percentage) + QLatin1Char('%');
    painter.drawText(QPointF(textX, textTop + painter.fontMetrics().ascent()), text);

    const QRectF bar(0, 0, percentage * unitX, area.height());
    painter.fillRect(bar, picture.invertDrawing() ? QColor(Qt::white) : foreColor);
    painter.end();
    picture.update();
}
