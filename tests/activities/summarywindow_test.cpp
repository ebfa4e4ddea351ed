// The log's summary window, driven as a user would: opened by the log's button with the log's
// range, its tree and chart following the grouping and the range, copying and saving the totals.

#include "activities/allacts.h"
#include "activities/daterange.h"
#include "activities/summarychart.h"
#include "activities/summaryformat.h"
#include "activities/summarywindow.h"
#include "store/state.h"
#include "summary_data.h"
#include "test_support.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace testing_support;

namespace {

// Labels of the chart's bars in the order the chart holds them.
QStringList labels(const SummaryChart* chart) {
    QStringList out;
    for (const summary::Bar& bar : chart->bars())
        out << bar.label;
    return out;
}

// Each row of the tree as its indented label and its texts, as the view shows them.
QStringList rows(const QTreeView* tree) {
    QStringList out;
    const QAbstractItemModel* model = tree->model();
    // Depth first: each row, then its children indented two more spaces; held in a std::function
    // so the lambda can call itself.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex first = model->index(row, 0, parent);
            QString line = QString(depth * 2, ' ') + first.data().toString();
            for (int column = 1; column < model->columnCount(parent); ++column)
                line += '|' + model->index(row, column, parent).data().toString();
            out << line;
            // A child counts as shown only under an expanded parent, so the list matches what the
            // view displays.
            EXPECT_TRUE(depth == 0 || tree->isExpanded(parent)) << line.toStdString();
            walk(first, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    return out;
}

class SummaryWindowTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        // Fixes today at 11 March 2026, so ThisMonth means March and LastMonth means February
        // 2026.
        clock.set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        const QString path = copyTemplate();
        summary_data::fill(path);
        openAsTimerFile(path);
    }
    void TearDown() override {
        // Closes the timer file opened in SetUp before the base fixture tears down.
        App().TimerDB.Close();
        ChronelTest::TearDown();
    }
};

TEST_F(SummaryWindowTest, TheLogsButtonOpensTheSummaryOfTheLogsRange) {
    AllActs log;
    log.choosePreset(activitylog::ThisMonth);
    log.show();
    QStringList seen;
    QStringList bars;
    QDate from, to;
    // The summary opens modally and the click returns only once it closes, so the checks run in
    // this handler, which then closes the window.
    onNextModal([&](QWidget* window) {
        auto* summary = qobject_cast<ActivitySummary*>(window);
        ASSERT_NE(summary, nullptr);
        seen = rows(summary->tree());
        bars = labels(summary->chart());
        from = summary->current().from;
        to = summary->current().to;
        QTest::mouseClick(summary->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    });
    QTest::mouseClick(log.findChild<QPushButton*>("SummaryButton"), Qt::LeftButton);
    EXPECT_EQ(from, QDate(2026, 3, 1));
    EXPECT_EQ(to, QDate(2026, 3, 31));
    // Shares are of all 1935 minutes: 45 gives 2.3%, 1800 gives 93.0% and 90 gives 4.7%; a
    // customer's time includes its jobs.
    EXPECT_EQ(seen, (QStringList{"<None>|00:45|00:00|2.3%", "Acme|30:00|20:00|93.0%",
                                 "  Roof|20:00|10:00|62.0%", "    Gutters|10:00|00:00|31.0%",
                                 "Baker|01:30|01:30|4.7%", "  Kitchen|01:30|01:30|4.7%"}));
    // Only customers, not jobs, become bars, largest first.
    EXPECT_EQ(bars, (QStringList{"Acme", "Baker", "<None>"}));
}

TEST_F(SummaryWindowTest, TreeAndChartFollowTheGroupingAndTheRange) {
    ActivitySummary window(activitylog::Custom, QDate(2026, 3, 1), QDate(2026, 3, 31));
    window.show();
    auto* groupBy = window.findChild<QComboBox*>("GroupBy");
    groupBy->setFocus();
    QTest::keyClick(groupBy, Qt::Key_Down); // Service Item
    QTest::keyClick(groupBy, Qt::Key_Down); // Person
    // Ann Lee's 1245 minutes show as 20:45, 64.3% of 1935.
    EXPECT_EQ(rows(window.tree()), (QStringList{"Ann Lee|20:45|20:00|64.3%", "Bob Ray|11:30|01:30|35.7%"}));
    EXPECT_EQ(labels(window.chart()), (QStringList{"Ann Lee", "Bob Ray"}));
    window.choosePreset(activitylog::LastMonth); // February: one activity
    // The only February activity: 300 billable minutes on 28 February at 23:59.
    EXPECT_EQ(rows(window.tree()), (QStringList{"Ann Lee|05:00|05:00|100.0%"}));
    EXPECT_EQ(window.chart()->bars().size(), 1u);
}

TEST_F(SummaryWindowTest, TypedDatesMakeACustomRange) {
    ActivitySummary window(activitylog::ThisMonth, QDate(2026, 3, 1), QDate(2026, 3, 31));
    window.show();
    // Makes the window active so that the focus changes below take effect.
    QApplication::setActiveWindow(&window);
    auto* from = window.findChild<QLineEdit*>("FromBox");
    from->setFocus();
    from->selectAll();
    QTest::keyClicks(from, "3/15/26");
    // Moving the focus away from FromBox commits the typed date.
    window.findChild<QComboBox*>("GroupBy")->setFocus();
    EXPECT_EQ(window.findChild<QComboBox*>("Dates")->currentIndex(), activitylog::Custom);
    EXPECT_EQ(window.current().from, QDate(2026, 3, 15));
    // From 15 March on: activity 3 (600 minutes) and activity 2 on the 31st at 23:30 (600
    // minutes).
    EXPECT_EQ(window.current().totalMinutes, 1200);
    // The two-digit year is written back with four digits.
    EXPECT_EQ(from->text(), "3/15/2026");
}

TEST_F(SummaryWindowTest, CopiesAndSavesTheTotalsShown) {
    ActivitySummary window(activitylog::Custom, QDate(2026, 3, 15), QDate(2026, 3, 15));
    window.show();
    ASSERT_EQ(window.chart()->bars().size(), 1u); // one group only
    QTest::mouseClick(window.findChild<QPushButton*>("CopyButton"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), summary::toTabSeparated(window.current()));
    // Only Acme:Roof:Gutters has time on 15 March: 600 minutes, none of them billable, the whole
    // share.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Acme:Roof:Gutters\t10:00\t00:00\t100.0%"));

    const QString csv = tempPath("march15.csv");
    // Queues the path that the next save dialog returns, so no dialog waits for a user.
    fileDialogs.answerNext(csv);
    QTest::mouseClick(window.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    EXPECT_EQ(fileBytes(csv), summary::toCsv(window.current()));
    EXPECT_TRUE(fileBytes(csv).contains("Acme:Roof:Gutters,600,0,1.0000,2\r\n"));
    // An empty answer stands for a cancelled dialog; the file keeps the bytes of the first save.
    fileDialogs.answerNext(QString()); // cancelled: nothing written
    QTest::mouseClick(window.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    EXPECT_EQ(fileBytes(csv), summary::toCsv(window.current()));
}

} // namespace
