#pragma once

// The widths of texts as a font draws them, for the column fitting of the current-activity list,
// and a fitting kept for one font at a time.

#include "ui/columnfit.h"

#include <QFont>
#include <QFontMetrics>

#include <memory>

class FontWidths : public TextWidths {
public:
    explicit FontWidths(const QFont& font) : metrics_(font), exact_(font) {}
    int width(QStringView text) const override;
    double letterWidth(char16_t letter) const override;
    SpaceRun spaceRun(QStringView textEndingInSpace) const override;
    int runWidth(const SpaceRun& run, qsizetype moreSpaces) const override;

private:
    QFontMetrics metrics_;
    QFontMetricsF exact_;
    mutable long long perSpace_ = -1;
};

// The fitted texts of one font and one width letter: another font or letter starts afresh.
class FontColumnFitter {
public:
    QString fit(const QFont& font, const QString& widthLetter, const QString& text, int widthTwips);

private:
    QFont font_;
    QString widthLetter_;
    std::unique_ptr<FontWidths> widths_;
    std::unique_ptr<ColumnFitter> fitter_;
};
