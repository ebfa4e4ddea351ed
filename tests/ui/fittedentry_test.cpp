// The current-activity list's rows fitted when first read: the same texts, in the same order, with
// the same current index and signals as a list filled with the fitted texts at once, and no row
// measured before it is shown, dropped down or read.

#include "letter_fit.h"
#include "platform/twips.h"
#include "ui/combolist.h"
#include "ui/fittedentry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using testing_support::referenceFit;

struct Entry {
    QString customerJob;
    QString serviceItem;
    QString after;
};

// Long and short names, wide and narrow letters, letters outside ASCII, an empty service item.
std::vector<Entry> entries() {
    return {
        {QStringLiteral("Acme"), QStringLiteral("Consulting"), QStringLiteral("01:10")},
        {QStringLiteral("Brightwater Landscaping and Garden Design Ltd:Spring Planting of the North Lawn"),
         QStringLiteral("Consulting and Planning of Very Long Projects Indeed"), QStringLiteral("00:00")},
        {QStringLiteral("WWWWWWWWWWMMMMMMMMMMWWWWWWWWWW"), QStringLiteral("i"), QStringLiteral("-Timing-")},
        {QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiilllll"),
         QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"), QString()},
        {QStringLiteral("AVAVAVAV To Ty Wa LT:Tyrell & Wavy"), QString(), QString()},
        {QString::fromUtf8("M\u00fcller & S\u00f8n:\u00dcberf\u00fchrung der Stra\u00dfenb\u00e4ume im "
                           "Fr\u00fchjahr"),
         QString::fromUtf8("Gr\u00fcnpflege"), QString()},
        {QString::fromUtf8("\u03a9\u03bc\u03ad\u03b3\u03b1 \u039a\u03b1\u03c4\u03b1\u03c3\u03ba\u03b5\u03c5"
                           "\u03ad\u03c2"),
         QString::fromUtf8("\u6771\u4eac\u90fd\u306e\u304a\u5ba2\u69d8\u306e\u4ed5\u4e8b"), QString()},
        {QString(), QString(), QString()},
    };
}

QString heading() {
    return QString(40, QLatin1Char('-')) + QStringLiteral(" Today's Activities ") +
           QString(80, QLatin1Char('-'));
}

struct FontCase {
    const char* family;
    int pointSize;
    int columnWidth;
};

class FittedEntries : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override {
        font_ = QFont(QString::fromLatin1(GetParam().family), GetParam().pointSize);
        lazy_.setFont(font_);
        eager_.setFont(font_);
    }

    // The list filled as the main window fills it: a heading, then the entries, all fitted at once
    // in one box and fitted when read in the other; reversed, the entries in the other order.
    void fill(bool reversed = false) {
        auto fitter = std::make_shared<FontColumnFitter>();
        const auto columns =
            std::make_shared<const EntryColumns>(fitter, font_, QStringLiteral("A"), GetParam().columnWidth);
        for (QComboBox* box : {&lazy_, &eager_})
            box->addItem(heading());
        auto* model = qobject_cast<QStandardItemModel*>(lazy_.model());
        ASSERT_NE(model, nullptr);
        std::vector<Entry> all = entries();
        if (reversed)
            std::reverse(all.begin(), all.end());
        for (const Entry& e : all) {
            eager_.addItem(columns->text(e.customerJob, e.serviceItem) + e.after);
            model->insertRow(model->rowCount(),
                             new FittedEntryItem(columns, e.customerJob, e.serviceItem, e.after));
        }
    }

    // The text the letter-by-letter fitting gives an entry in this font.
    QString referenceText(const Entry& e) const {
        const QFontMetrics metrics(font_);
        const auto width = [&](const QString& s) {
            return platform::pixelsToTwips(metrics.horizontalAdvance(s));
        };
        const int column = GetParam().columnWidth;
        const QString first = referenceFit(width, QStringLiteral("A"), e.customerJob, column);
        return referenceFit(width, QStringLiteral("A"), first + e.serviceItem, 2 * column) + e.after;
    }

    int madeCount() const {
        const std::vector<bool> rows = made();
        return static_cast<int>(std::count(rows.begin(), rows.end(), true));
    }

    std::vector<bool> made() const {
        std::vector<bool> result;
        const auto* model = qobject_cast<const QStandardItemModel*>(lazy_.model());
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto* item = dynamic_cast<const FittedEntryItem*>(model->item(row));
            result.push_back(item && item->textMade());
        }
        return result;
    }

    QFont font_;
    // sized without reading its rows, as the main window's list is
    ListComboBox lazy_{nullptr, ListComboBox::DropDown::StyleOwn};
    ListComboBox eager_{nullptr, ListComboBox::DropDown::StyleOwn};
};

TEST_P(FittedEntries, ReadTheTextsOfTheLetterByLetterFittingInTheFilledOrder) {
    fill();
    ASSERT_EQ(lazy_.count(), eager_.count());
    EXPECT_EQ(lazy_.currentIndex(), eager_.currentIndex());
    const std::vector<Entry> all = entries();
    for (int row = 0; row < lazy_.count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(lazy_.itemText(row), eager_.itemText(row));
        if (row > 0) {
            EXPECT_EQ(lazy_.itemText(row), referenceText(all[static_cast<size_t>(row - 1)]));
        }
        // as a view's delegate reads it, and as an editor would
        const QModelIndex index = lazy_.model()->index(row, 0);
        QModelRoleData display(Qt::DisplayRole);
        index.multiData(display);
        EXPECT_EQ(display.data().toString(), eager_.itemText(row));
        EXPECT_EQ(index.data(Qt::EditRole).toString(), eager_.itemText(row));
        EXPECT_FALSE(index.data(Qt::ToolTipRole).isValid());
    }
    EXPECT_EQ(lazy_.findText(eager_.itemText(3)), 3);
}

TEST_P(FittedEntries, AreMeasuredOnlyWhenShownOrRead) {
    fill();
    const auto none = std::vector<bool>(static_cast<size_t>(lazy_.count()), false);
    EXPECT_EQ(made(), none) << "filling the list fits no entry";

    lazy_.setCurrentIndex(2);
    std::vector<bool> expected = none;
    expected[2] = true;
    EXPECT_EQ(made(), expected) << "the box's current text is fitted, no other";
    lazy_.show();
    QApplication::processEvents();
    lazy_.grab();
    EXPECT_EQ(made(), expected) << "painting the box shows its current entry only";

    lazy_.showPopup();
    ASSERT_TRUE(lazy_.view()->isVisible());
    for (size_t row = 1; row < expected.size(); ++row)
        EXPECT_TRUE(made()[row]) << "the dropped-down list shows entry " << row;
    lazy_.hidePopup();
}

TEST_P(FittedEntries, GiveTheSameSignalsAsTextsFittedAtOnce) {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QComboBox* box : {&lazy_, &eager_}) {
        spies.push_back(std::make_unique<QSignalSpy>(box, &QComboBox::currentIndexChanged));
        spies.push_back(std::make_unique<QSignalSpy>(box, &QComboBox::currentTextChanged));
    }
    fill();
    for (QComboBox* box : {&lazy_, &eager_}) {
        box->setCurrentIndex(3);
        box->setCurrentIndex(1);
        box->removeItem(1);
        box->setItemText(2, QStringLiteral("set"));
    }
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QSignalSpy& lazy = *spies[i];
        const QSignalSpy& eager = *spies[i + 2];
        ASSERT_EQ(lazy.count(), eager.count());
        for (qsizetype n = 0; n < lazy.count(); ++n)
            EXPECT_EQ(lazy.at(n), eager.at(n));
    }
    EXPECT_EQ(lazy_.itemText(2), QStringLiteral("set")) << "a text set on an entry reads as set";
    EXPECT_EQ(lazy_.currentText(), eager_.currentText());
    const auto* model = qobject_cast<const QStandardItemModel*>(lazy_.model());
    const std::unique_ptr<QStandardItem> copy(model->item(3)->clone());
    EXPECT_EQ(copy->text(), eager_.itemText(3));
}

// The rows fitted in the background once the box is shown and the loop idle, one row per slice
// here so that every step between slices shows.
class IdleFitting : public FittedEntries {
protected:
    void SetUp() override {
        FittedEntries::SetUp();
        fitter_.setIdleDelay(5);
        fitter_.setRowsPerSlice(1);
    }

    void fillAndRestart(bool reversed = false) {
        lazy_.clear();
        eager_.clear();
        fill(reversed);
        fitter_.restart();
    }

    // Every entry made, with the texts, order and current entry of the box filled with them at once.
    void expectAllMadeAsTheEagerBox() {
        const std::vector<bool> rows = made();
        EXPECT_EQ(std::count(rows.begin() + 1, rows.end(), false), 0) << "every entry is made";
        ASSERT_EQ(lazy_.count(), eager_.count());
        EXPECT_EQ(lazy_.currentIndex(), eager_.currentIndex());
        for (int row = 0; row < lazy_.count(); ++row)
            EXPECT_EQ(lazy_.itemText(row), eager_.itemText(row)) << row;
    }

    static constexpr int kEntries = 8;
    IdleRowFitter fitter_{&lazy_};
};

TEST_P(IdleFitting, FitsEveryEntryOnceShownAndIdleWithoutASignal) {
    QSignalSpy index(&lazy_, &QComboBox::currentIndexChanged);
    QSignalSpy text(&lazy_, &QComboBox::currentTextChanged);
    fillAndRestart();
    lazy_.setCurrentIndex(2);
    const qsizetype indexSignals = index.count();
    const qsizetype textSignals = text.count();
    QTest::qWait(50);
    EXPECT_EQ(madeCount(), 1) << "nothing but the current entry is made before the box paints";

    QSignalSpy finished(&fitter_, &IdleRowFitter::finished);
    lazy_.show();
    ASSERT_TRUE(finished.wait(10000));
    eager_.setCurrentIndex(2);
    expectAllMadeAsTheEagerBox();
    EXPECT_EQ(index.count(), indexSignals) << "fitting in the background changes no entry";
    EXPECT_EQ(text.count(), textSignals);
}

// A key and a timer's tick that come in while the rows are fitted are delivered before the last
// slice, not after all of them.
TEST_P(IdleFitting, LetsKeysAndTimersThroughBetweenSlices) {
    fillAndRestart();
    int madeAtKey = -1;
    QObject::connect(&lazy_, &QComboBox::currentIndexChanged, &lazy_, [&] { madeAtKey = madeCount(); });
    std::vector<int> madeAtTicks;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] { madeAtTicks.push_back(madeCount()); });
    int madeAtFirstSlice = -1;
    QObject::connect(&fitter_, &IdleRowFitter::sliceDone, &lazy_, [&] {
        if (madeAtFirstSlice >= 0)
            return;
        madeAtFirstSlice = madeCount();
        QCoreApplication::postEvent(&lazy_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        tick.start();
    });
    QSignalSpy finished(&fitter_, &IdleRowFitter::finished);
    lazy_.show();
    ASSERT_TRUE(finished.wait(10000));
    tick.stop();
    EXPECT_EQ(madeAtFirstSlice, 1);
    EXPECT_EQ(lazy_.currentIndex(), 1) << "the key moved to the first entry";
    EXPECT_GE(madeAtKey, 1);
    EXPECT_LT(madeAtKey, kEntries) << "the key waited for every slice";
    ASSERT_FALSE(madeAtTicks.empty());
    EXPECT_LT(madeAtTicks.front(), kEntries) << "the timer waited for every slice";
    eager_.setCurrentIndex(1);
    expectAllMadeAsTheEagerBox();
}

// Filled anew halfway, the old filling's work is dropped and the new rows are fitted from the
// first: none is skipped where the old work had got to.
TEST_P(IdleFitting, StartsAfreshOnARefill) {
    fillAndRestart();
    bool refilled = false;
    QObject::connect(&fitter_, &IdleRowFitter::sliceDone, &lazy_, [&](int row) {
        if (!refilled && row >= 3) {
            refilled = true;
            fillAndRestart(true);
        }
    });
    QSignalSpy finished(&fitter_, &IdleRowFitter::finished);
    lazy_.show();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(refilled);
    EXPECT_EQ(finished.count(), 1) << "the old filling never finishes";
    expectAllMadeAsTheEagerBox();
}

// Hidden (the window closed), the slices stop until the box paints again; stopped, they stop for
// good; read meanwhile, the rows still come out right.
TEST_P(IdleFitting, PausesWhenHiddenAndEndsWhenStopped) {
    fillAndRestart();
    int stoppedAt = -1;
    QObject::connect(&fitter_, &IdleRowFitter::sliceDone, &lazy_, [&] {
        if (stoppedAt < 0) {
            lazy_.hide();
            stoppedAt = madeCount();
        }
    });
    QSignalSpy slices(&fitter_, &IdleRowFitter::sliceDone);
    lazy_.show();
    ASSERT_TRUE(slices.wait(10000));
    ASSERT_GE(stoppedAt, 1);
    QTest::qWait(50);
    EXPECT_EQ(madeCount(), stoppedAt) << "nothing is fitted while the box is hidden";

    QSignalSpy finished(&fitter_, &IdleRowFitter::finished);
    lazy_.show();
    ASSERT_TRUE(finished.wait(10000)) << "shown again, the rest is fitted";
    expectAllMadeAsTheEagerBox();

    fillAndRestart();
    fitter_.stop();
    lazy_.update();
    QTest::qWait(50);
    EXPECT_EQ(madeCount(), 0) << "stopped, nothing is fitted";
    for (int row = 0; row < lazy_.count(); ++row)
        EXPECT_EQ(lazy_.itemText(row), eager_.itemText(row)) << "read, entry " << row << " is fitted";
}

INSTANTIATE_TEST_SUITE_P(Fonts, IdleFitting,
                         ::testing::Values(FontCase{"DejaVu Sans", 9, 2985},
                                           FontCase{"Liberation Serif", 13, 1500}));

INSTANTIATE_TEST_SUITE_P(Fonts, FittedEntries,
                         ::testing::Values(FontCase{"DejaVu Sans", 9, 2985},
                                           FontCase{"Liberation Serif", 13, 1500},
                                           FontCase{"DejaVu Sans Mono", 10, 4000}));

} // namespace
