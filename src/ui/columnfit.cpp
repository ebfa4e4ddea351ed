#include "ui/columnfit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// So many fitted texts are kept at most; a list holds a few thousand.
constexpr qsizetype kKeptTexts = 50000;

// Letters of the scripts whose texts grow (or keep their width) as a letter is added: Latin,
// Greek, Cyrillic with their marks, punctuation, symbols, and the Chinese, Japanese and Korean
// letters. In the other scripts a letter's shape can change with the next one (Arabic joins
// letters, Indic scripts reorder them), and a lone half of a surrogate pair can be drawn wider
// than the pair: such texts are fitted letter by letter.
bool growsLetterByLetter(char16_t c) {
    return c < 0x0590 || (c >= 0x1E00 && c < 0x2000) || (c >= 0x2010 && c < 0x2028) ||
           (c >= 0x2030 && c < 0x205F) || (c >= 0x20A0 && c < 0x20D0) || (c >= 0x2100 && c < 0x2C00) ||
           (c >= 0x3000 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4) || (c >= 0xFF01 && c < 0xFF61);
}

bool growsLetterByLetter(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return growsLetterByLetter(c.unicode()); });
}

QString withSpaces(const QString& text, int spaces) {
    return spaces > 0 ? text + QString(spaces, QLatin1Char(' ')) : text;
}

// A few measured widths of one fitting, so that no length is measured twice.
class Measured {
public:
    template <typename Measure> int get(qsizetype length, Measure&& measure) {
        for (const auto& [n, width] : known_)
            if (n == length)
                return width;
        const int width = measure(length);
        known_.emplace_back(length, width);
        return width;
    }
    int find(qsizetype length) const {
        for (const auto& [n, width] : known_)
            if (n == length)
                return width;
        return -1;
    }

private:
    std::vector<std::pair<qsizetype, int>> known_;
};

} // namespace

ColumnFitter::ColumnFitter(const TextWidths& widths, const QString& widthLetter) : widths_(widths) {
    widthOfA_ = std::max(1, measure(widthLetter));
    widthOfSpace_ = std::max(1, measure(u" "));
}

int ColumnFitter::measure(QStringView text) {
    ++measurements_;
    return widths_.width(text);
}

double ColumnFitter::guessLetter(char16_t letter) {
    auto found = letters_.constFind(letter);
    if (found != letters_.constEnd())
        return *found;
    return *letters_.insert(letter, widths_.letterWidth(letter));
}

double ColumnFitter::guessWidth(QStringView text) {
    double width = 0;
    for (const QChar c : text)
        width += guessLetter(c.unicode());
    return width;
}

QString ColumnFitter::fit(const QString& text, int widthTwips) {
    Key key{text, widthTwips};
    auto found = fitted_.constFind(key);
    if (found != fitted_.constEnd())
        return *found;
    QString result = fitNew(text, widthTwips);
    if (fitted_.size() >= kKeptTexts)
        fitted_.clear();
    fitted_.insert(std::move(key), result);
    return result;
}

QString ColumnFitter::fitNew(const QString& text, int widthTwips) {
    const int a = static_cast<int>(std::lround(static_cast<double>(widthTwips) / widthOfA_));
    if (text.size() < a) {
        // Short enough: padded with the spaces its measured width leaves room for, less one, then
        // with as many more as reach the column's end.
        const int width = measure(text);
        const int first = (widthTwips - width) / widthOfSpace_ - 1;
        if (first > 0)
            return pad(withSpaces(text, first), -1, width + first * widthOfSpace_, widthTwips);
        return pad(text, width, width, widthTwips);
    }
    // Too long: at least the letters a column surely holds, then every next letter that ends
    // a letter's width before the column's end.
    const qsizetype from = std::max(0, a - 1);
    const int limit = widthTwips - widthOfA_;
    Measured measured;
    const auto prefix = [&](qsizetype length) {
        return measured.get(length, [&](qsizetype n) { return measure(QStringView(text).left(n)); });
    };
    // The guess from the letters' own widths, then the measured widths move it to the cut that
    // adding letter by letter stops at: the prefix before it ends before the limit (or is the
    // least cut), the prefix one letter longer does not (or there is no further letter).
    const auto guessCut = [&](double scale) {
        qsizetype n = from;
        for (double guess = guessWidth(QStringView(text).left(from)) * scale; n < text.size(); ++n) {
            guess += guessLetter(text[n].unicode()) * scale;
            if (guess >= limit)
                break;
        }
        return n;
    };
    qsizetype cut = guessCut(1.0);
    if (cut > from) {
        // Drawn letters seldom add up to their own widths (hinting, kerning): the guess scaled by
        // the measured width of its cut lands within a letter or two.
        const double guessed = guessWidth(QStringView(text).left(cut));
        if (guessed > 0)
            cut = guessCut(prefix(cut) / guessed);
    }
    for (;;) {
        if (cut > from && prefix(cut) >= limit)
            --cut;
        else if (cut < text.size() && prefix(cut + 1) < limit)
            ++cut;
        else
            break;
    }
    if (!growsLetterByLetter(QStringView(text).left(std::min(text.size(), cut + 1))))
        return fitLetterByLetter(text, widthTwips);
    const int cutWidth = measured.find(cut);
    return pad(text.left(cut), cutWidth, cutWidth >= 0 ? cutWidth : guessWidth(QStringView(text).left(cut)),
               widthTwips);
}

QString ColumnFitter::pad(const QString& text, int knownWidth, double guessedWidth, int widthTwips) {
    // The fewest spaces with which the text reaches the column's end; each space widens it.
    Measured measured;
    // The text with one space (or the text itself when it ends in one) measured once tells the
    // width with any more spaces, where the widths can tell it.
    const int runFrom = text.endsWith(QLatin1Char(' ')) ? 0 : 1;
    std::optional<TextWidths::SpaceRun> run;
    const auto widthWith = [&](int spaces) {
        if (spaces == 0 && knownWidth >= 0)
            return knownWidth;
        if (spaces >= runFrom) {
            if (!run) {
                run = widths_.spaceRun(withSpaces(text, runFrom));
                if (run->base >= 0)
                    ++measurements_;
            }
            if (run->base >= 0)
                return widths_.runWidth(*run, spaces - runFrom);
        }
        return measured.get(spaces,
                            [&](qsizetype n) { return measure(withSpaces(text, static_cast<int>(n))); });
    };
    // A run of spaces seldom measures its spaces' own widths added up: the first guess measured
    // tells the width a space adds in the run.
    const auto spacesFor = [&](double from, double spaceWidth) {
        return from >= widthTwips ? 0 : static_cast<int>(std::ceil((widthTwips - from) / spaceWidth));
    };
    const double spaceGuess = std::max(1.0, guessLetter(u' '));
    int spaces = spacesFor(guessedWidth, spaceGuess);
    if (spaces > 0) {
        const int base = widthWith(0);
        const double added = widthWith(spaces) - base;
        if (added > 0)
            spaces = spacesFor(base, added / spaces);
    }
    for (;;) {
        if (spaces > 0 && widthWith(spaces - 1) >= widthTwips)
            --spaces;
        else if (widthWith(spaces) < widthTwips && spaces <= widthTwips) // a font's space has a width
            ++spaces;
        else
            break;
    }
    return withSpaces(text, spaces);
}

QString ColumnFitter::fitLetterByLetter(const QString& text, int widthTwips) {
    const int a = static_cast<int>(std::lround(static_cast<double>(widthTwips) / widthOfA_));
    QString result;
    if (text.size() < a) {
        result = text;
        const int first = (widthTwips - measure(result)) / widthOfSpace_ - 1;
        if (first > 0)
            result += QString(first, QLatin1Char(' '));
    } else {
        result = text.left(std::max(0, a - 1));
        qsizetype next = result.size();
        while (next < text.size() && measure(QString(result + text[next])) < widthTwips - widthOfA_)
            result += text[next++];
    }
    while (measure(result) < widthTwips)
        result += QLatin1Char(' ');
    return result;
}
