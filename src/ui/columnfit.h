#pragma once

// Fitting a text to a column of the current-activity list: a text that fits is padded with spaces
// to the column's width, a longer one is cut short a letter's width before the column's end and
// then padded. Measuring a text is the costly step, so a text is measured a few times at most
// (never once a letter), and the texts already fitted are kept for the next filling of the list.

#include <QHash>
#include <QString>
#include <QStringView>

// Widths of texts in twips, as a font draws them.
class TextWidths {
public:
    virtual ~TextWidths() = default;
    // The width of the whole text as drawn: the measure the fitting must agree with.
    virtual int width(QStringView text) const = 0;
    // The width of one letter on its own, in fractions of a twip: only a guess of where a fitted
    // text ends.
    virtual double letterWidth(char16_t letter) const = 0;

    // A text followed by a run of spaces widens by the same amount with each space, so one
    // measurement tells the width of the text with any number of spaces after it. base: the
    // exact width of a text that ends in a space, perSpace: what each further space adds, in
    // units the widths know; base < 0 when these widths cannot tell (each text is measured).
    struct SpaceRun {
        long long base = -1;
        long long perSpace = 0;
    };
    virtual SpaceRun spaceRun(QStringView textEndingInSpace) const {
        Q_UNUSED(textEndingInSpace);
        return {};
    }
    // The width (as width() gives it) of the run's text with so many more spaces.
    virtual int runWidth(const SpaceRun& run, qsizetype moreSpaces) const {
        Q_UNUSED(run);
        Q_UNUSED(moreSpaces);
        return 0;
    }
};

class ColumnFitter {
public:
    // widthLetter: the letter whose width sets how many letters a column holds at least.
    ColumnFitter(const TextWidths& widths, const QString& widthLetter);

    // The text fitted to widthTwips: the same text the letter-by-letter fitting gives.
    QString fit(const QString& text, int widthTwips);

    // The measurements taken so far (the texts fitted again from the kept ones take none).
    long long measurements() const { return measurements_; }

private:
    int measure(QStringView text);
    double guessWidth(QStringView text);
    double guessLetter(char16_t letter);
    QString fitNew(const QString& text, int widthTwips);
    // The text with the fewest added spaces that reaches widthTwips (knownWidth: the text's
    // measured width, or -1; guessedWidth: where to start looking).
    QString pad(const QString& text, int knownWidth, double guessedWidth, int widthTwips);
    QString fitLetterByLetter(const QString& text, int widthTwips);

    const TextWidths& widths_;
    int widthOfA_ = 1;
    int widthOfSpace_ = 1;
    long long measurements_ = 0;
    QHash<char16_t, double> letters_;
    struct Key {
        QString text;
        int width = 0;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0) noexcept {
            return qHashMulti(seed, key.text, key.width);
        }
    };
    QHash<Key, QString> fitted_;
};
