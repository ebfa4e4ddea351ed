// The current-activity list's column fitting: the same texts as the fitting that measured the text
// again for every letter it added (tests/support/letter_fit.h keeps it as the reference), with a few
// measurements per text whatever its length.

#include "letter_fit.h"
#include "platform/twips.h"
#include "ui/columnfit.h"
#include "ui/fontwidths.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using testing_support::referenceFit;

const QStringList& names() {
    static const QStringList list{
        QString(),
        QStringLiteral("A"),
        QStringLiteral("Ann"),
        QStringLiteral("Customer 00001:Job 1"),
        QStringLiteral("Brightwater Landscaping and Garden Design Ltd:Spring Planting of the North Lawn"),
        QStringLiteral("WWWWWWWWWWMMMMMMMMMMWWWWWWWWWWMMMMMMMMMM@@@@@@"),
        QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiilllllllll"),
        QStringLiteral("AVAVAVAV To Ty Wa LT:Tyrell & Wavy"),
        QString::fromUtf8(
            "M\u00fcller & S\u00f8n:\u00dcberf\u00fchrung der Stra\u00dfenb\u00e4ume im Fr\u00fchjahr"),
        QString::fromUtf8(
            "\u03a9\u03bc\u03ad\u03b3\u03b1 \u039a\u03b1\u03c4\u03b1\u03c3\u03ba\u03b5\u03c5\u03ad\u03c2:"
            "\u0391\u03bd\u03b1\u03ba\u03b1\u03af\u03bd\u03b9\u03c3\u03b7"),
        QString::fromUtf8("\u6771\u4eac\u90fd:\u6e0b\u8c37\u533a\u306e\u304a\u5ba2\u69d8\u306e\u4ed5\u4e8b"
                          "\u3068\u305d\u306e\u4ed6\u306e\u4ed5\u4e8b"),
        QString(600, QLatin1Char('x')) + QStringLiteral(":Job"),
    };
    return list;
}

// Texts whose width can shrink as a letter is added (joined Arabic letters, a lone half of a
// surrogate pair): fitted letter by letter as before, measured as often.
const QStringList& joinedNames() {
    static const QStringList list{
        QString::fromUtf8(
            "\u0634\u0631\u0643\u0629 \u0627\u0644\u0623\u0645\u0644 \u0644\u0644\u062a\u062c"
            "\u0627\u0631\u0629:\u0645\u0634\u0631\u0648\u0639 \u0627\u0644\u0628\u0646\u0627\u0621"),
        QString::fromUtf8("Cafe\u0301 \u2615 \U0001F680 Rocket Launch \U0001F680\U0001F680 Services"),
    };
    return list;
}

QStringList allNames() {
    return names() + joinedNames();
}

// A font and the column widths to fit to: the main window's two columns, widths that a text of
// the table fits exactly, and degenerate ones.
struct FontCase {
    const char* family;
    int pointSize;
    bool bold;
};

class ColumnFitFont : public ::testing::TestWithParam<FontCase> {
protected:
    QFont font() const {
        QFont f(QString::fromLatin1(GetParam().family), GetParam().pointSize);
        f.setBold(GetParam().bold);
        return f;
    }
};

TEST_P(ColumnFitFont, GivesTheLetterByLetterTextsWithFewMeasurements) {
    const QFont f = font();
    FontWidths widths(f);
    const auto width = [&](const QString& s) { return widths.width(s); };
    const QString letterA = QStringLiteral("A");
    ColumnFitter fitter(widths, letterA);
    std::vector<int> columns{0, 15, 150, 1500, 2985, 5970, 9000};
    for (const QString& name : allNames()) {
        columns.push_back(width(name));                  // ends exactly at the column's end
        columns.push_back(width(name) + width(letterA)); // ends exactly a letter before it
        columns.push_back(width(name.left(name.size() / 2)) + width(letterA));
    }
    for (const int column : columns) {
        for (const QString& name : allNames()) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 twips").arg(name).arg(column).toStdString());
            const long long before = fitter.measurements();
            const QString fitted = fitter.fit(name, column);
            EXPECT_EQ(fitted, referenceFit(width, letterA, name, column));
            // However long the text, a handful of measurements (the reference takes one a letter).
            if (!joinedNames().contains(name)) {
                EXPECT_LE(fitter.measurements() - before, 8);
            }
            // The main window's second column: the fitted first text and the service item.
            const QString both = fitter.fit(fitted + names().at(3), 2 * column);
            EXPECT_EQ(both, referenceFit(width, letterA, fitted + names().at(3), 2 * column));
        }
    }
}

// A text that fits is padded from two measurements whatever the number of spaces: its own width
// and one of it with a space, which tells the width with any more; still the reference's texts.
TEST_P(ColumnFitFont, PadsFromOneMeasurementOfTheTextWithASpace) {
    const QFont f = font();
    FontWidths widths(f);
    const auto width = [&](const QString& s) { return widths.width(s); };
    const QString letterA = QStringLiteral("A");
    ColumnFitter fitter(widths, letterA);
    for (const QString& name : names()) {
        for (const int column : {width(name) + 1, width(name) + 2 * width(letterA), 2 * width(name) + 9000}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 twips").arg(name).arg(column).toStdString());
            const long long before = fitter.measurements();
            const QString fitted = fitter.fit(name, column);
            EXPECT_EQ(fitted, referenceFit(width, letterA, name, column));
            if (name.size() < std::lround(static_cast<double>(column) / width(letterA))) {
                EXPECT_LE(fitter.measurements() - before, 2);
            }
            EXPECT_GE(width(fitted), column);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ColumnFitFont,
                         ::testing::Values(FontCase{"DejaVu Sans", 8, false},
                                           FontCase{"Liberation Serif", 13, true},
                                           FontCase{"DejaVu Sans Mono", 10, false},
                                           FontCase{"Nimbus Sans Narrow", 11, false}));

// Widths that the letters' own widths guess badly: pairs kerned, a letter drawn wider after
// another; the measured widths still decide.
class KernedWidths : public TextWidths {
public:
    mutable int calls = 0;
    int width(QStringView text) const override {
        ++calls;
        int w = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            w += static_cast<int>(letterWidth(text[i].unicode())) + 15 * (text[i].unicode() % 3);
            if (i > 0 && text[i - 1] == QLatin1Char('A') && text[i] == QLatin1Char('V'))
                w -= 60;
        }
        return w;
    }
    double letterWidth(char16_t letter) const override {
        return letter == u' ' ? 45 : 90 + 15 * (letter % 4);
    }
};

// Widths that shrink as a letter is added after an Arabic letter (as joined letters do).
class JoiningWidths : public KernedWidths {
public:
    int width(QStringView text) const override {
        int w = KernedWidths::width(text);
        if (!text.isEmpty() && text.back().unicode() >= 0x0600 && text.back().unicode() < 0x0700)
            w += 200;
        return w;
    }
};

TEST(ColumnFit, MeasuredWidthsDecideWhereTheGuessIsWrong) {
    KernedWidths kerned;
    JoiningWidths joining;
    for (const TextWidths* widths :
         {static_cast<const TextWidths*>(&kerned), static_cast<const TextWidths*>(&joining)}) {
        const auto width = [&](const QString& s) { return widths->width(s); };
        ColumnFitter fitter(*widths, QStringLiteral("A"));
        for (const int column : {0, 100, 1000, 2000, 3000, 4500})
            for (const QString& name : allNames()) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 twips").arg(name).arg(column).toStdString());
                EXPECT_EQ(fitter.fit(name, column), referenceFit(width, QStringLiteral("A"), name, column));
            }
    }
}

TEST(ColumnFit, TextsFittedAgainTakeNoMeasurement) {
    KernedWidths widths;
    ColumnFitter fitter(widths, QStringLiteral("A"));
    const QString first = fitter.fit(names().at(4), 3000);
    const long long taken = fitter.measurements();
    EXPECT_EQ(fitter.fit(names().at(4), 3000), first);
    EXPECT_EQ(fitter.measurements(), taken);
    // Another width is another text.
    EXPECT_NE(fitter.fit(names().at(4), 1500), first);
    EXPECT_GT(fitter.measurements(), taken);
}

TEST(ColumnFit, AnotherFontStartsAfresh) {
    FontColumnFitter fitter;
    const QFont small(QStringLiteral("DejaVu Sans"), 8);
    const QFont large(QStringLiteral("DejaVu Sans"), 16);
    const QString name = names().at(4);
    const QString inSmall = fitter.fit(small, QStringLiteral("A"), name, 3000);
    const QString inLarge = fitter.fit(large, QStringLiteral("A"), name, 3000);
    FontWidths largeWidths(large);
    EXPECT_EQ(inLarge, referenceFit([&](const QString& s) { return largeWidths.width(s); },
                                    QStringLiteral("A"), name, 3000));
    EXPECT_LT(inLarge.trimmed().size(), inSmall.trimmed().size());
    EXPECT_EQ(fitter.fit(small, QStringLiteral("A"), name, 3000), inSmall);
}

} // namespace
