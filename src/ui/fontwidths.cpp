/*
 * Measures texts in twips for column fitting from two views of one font: the integer metrics give
 * whole-pixel widths, and the exact metrics give fractional widths summed in 64ths of a pixel.
 * FontColumnFitter keeps one FontWidths and ColumnFitter for the last font and width letter it
 * saw, and builds both anew when either changes.
 */
#include "ui/fontwidths.h"

#include "platform/twips.h"

#include <cmath>

int FontWidths::width(QStringView text) const {
    return platform::pixelsToTwips(metrics_.horizontalAdvance(text.toString()));
}

// Unrounded: the exact fractional advance scaled to twips.
double FontWidths::letterWidth(char16_t letter) const {
    return exact_.horizontalAdvance(QChar(letter)) * platform::TwipsPerPixel;
}

namespace {

// Text widths add up exactly in 64ths of a pixel; a text's width in whole pixels is its exact
// width rounded (halves up), as QFontMetrics rounds it.
long long sixtyFourths(qreal pixels) {
    return std::llround(pixels * 64);
}

} // namespace

TextWidths::SpaceRun FontWidths::spaceRun(QStringView textEndingInSpace) const {
    // Worked out on the first call and kept for this font: three spaces less two, in 64ths.
    if (perSpace_ < 0)
        perSpace_ = sixtyFourths(exact_.horizontalAdvance(QStringLiteral("   "))) -
                    sixtyFourths(exact_.horizontalAdvance(QStringLiteral("  ")));
    return {sixtyFourths(exact_.horizontalAdvance(textEndingInSpace.toString())), perSpace_};
}

int FontWidths::runWidth(const SpaceRun& run, qsizetype moreSpaces) const {
    const long long exact = run.base + moreSpaces * run.perSpace;
    // Adding 32 before dropping six bits rounds halves up: 160 (2.5 px) gives 192 >> 6 = 3.
    return platform::pixelsToTwips(static_cast<int>((exact + 32) >> 6));
}

QString FontColumnFitter::fit(const QFont& font, const QString& widthLetter, const QString& text,
                              int widthTwips) {
    if (!fitter_ || font != font_ || widthLetter != widthLetter_) {
        // The fitter, made from *widths_, goes before those widths are replaced.
        fitter_.reset();
        font_ = font;
        widthLetter_ = widthLetter;
        widths_ = std::make_unique<FontWidths>(font);
        fitter_ = std::make_unique<ColumnFitter>(*widths_, widthLetter);
    }
    return fitter_->fit(text, widthTwips);
}
