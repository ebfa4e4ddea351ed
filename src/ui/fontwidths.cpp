#include "ui/fontwidths.h"

#include "platform/twips.h"

int FontWidths::width(QStringView text) const {
    return platform::pixelsToTwips(metrics_.horizontalAdvance(text.toString()));
}

double FontWidths::letterWidth(char16_t letter) const {
    return exact_.horizontalAdvance(QChar(letter)) * platform::TwipsPerPixel;
}

QString FontColumnFitter::fit(const QFont& font, const QString& widthLetter, const QString& text,
                              int widthTwips) {
    if (!fitter_ || font != font_ || widthLetter != widthLetter_) {
        fitter_.reset();
        font_ = font;
        widthLetter_ = widthLetter;
        widths_ = std::make_unique<FontWidths>(font);
        fitter_ = std::make_unique<ColumnFitter>(*widths_, widthLetter);
    }
    return fitter_->fit(text, widthTwips);
}
