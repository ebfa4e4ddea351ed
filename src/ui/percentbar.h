#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

// A picture area: a surface the size of the widget that drawing code paints into and that stays
// on screen until it is cleared or the widget is resized. Progress windows give one to PercentBar.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // In invert mode, drawing reverses the colours of the pixels it covers; the owning window
    // switches it on for a progress bar.
    void setInvertDrawing(bool invert) { invert_ = invert; }
    bool invertDrawing() const { return invert_; }

    // A bar frame: the surface, when clear, shows the style's frame and track of a progress bar,
    // and drawing stays inside the frame (drawArea()), so the user sees where the bar ends.
    void setBarFrame(bool framed);
    bool barFrame() const { return framed_; }
    // The part of the surface that drawing code uses: the whole of it, or the inside of the frame.
    QRect drawArea() const;

    // Fills the surface with the background colour (and draws the bar frame's frame and track).
    void Cls();

    // The surface, always the widget's size; after drawing into it, call update() to show it.
    QImage& image();
    const QImage& image() const;
    QColor backColor() const;

    QSize sizeHint() const override { return {200, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A hidden widget hears of a new size only when it is shown, so the surface follows the size
    // whenever it is used. A new size starts blank.
    void fitSurface() const;
    void clearSurface() const;

    mutable QImage image_;
    // The last blank surface drawn with the bar frame and what it was drawn from: a bar cleared
    // again at each step copies it instead of drawing the frame anew.
    struct BlankKey {
        QSize size;
        QRgb color = 0;
        const QStyle* style = nullptr;
        qint64 palette = 0;
        int colorGroup = 0;
        int state = 0;
        int direction = 0;
        bool operator==(const BlankKey&) const = default;
    };
    mutable QImage blankFramed_;
    mutable BlankKey blankKey_;
    bool invert_ = false;
    bool framed_ = false;
};

// A percentage bar with its number, drawn into a PictureBox. The owner sets Picture and Range (and
// Count when it reuses the bar) and calls PlusPlus once per unit of work. The bar is redrawn only
// when the whole-number percentage changes, and each redraw lets pending events run so that the
// owner's Cancel button is seen: the owner's handlers may run inside PlusPlus and ShowProgress.
class PercentBar {
public:
    void Picture(PictureBox* thePicture) { picture_ = thePicture; }
    // Below 1 warns "Range must be >= 1" and is stored all the same; the bar then draws nothing.
    void Range(std::int32_t theRange);
    // Stores the position without drawing. Below 0 warns "Count must be >= 0" and is stored.
    void Count(std::int32_t theCount);
    void ShowProgress(std::int32_t progress);
    std::int32_t PlusPlus();

    std::int32_t range() const { return range_; }
    std::int32_t count() const { return count_; }
    std::int16_t lastPercentage() const { return lastPercentage_; }
    // How many times the bar has been drawn.
    int drawCount() const { return drawCount_; }

    // progress / range * 100 in double precision, rounded half to even and held to 16 bits;
    // nothing for a range below 1.
    static std::optional<std::int16_t> percentageOf(std::int32_t progress, std::int32_t range);

private:
    void draw(int percentage);

    QPointer<PictureBox> picture_;
    std::int32_t range_ = 100;
    std::int32_t count_ = 0;
    std::int16_t lastPercentage_ = 0;
    int drawCount_ = 0;
};
