#pragma once

// The summary of the Time Activity Log: where the time of a range of days went, by customer:job (a
// tree with subtotals), service item, person, class, day, week or month, with each group's time,
// billable part and share of the range, and a bar chart of the largest groups. The range is chosen
// with the log's presets and date boxes and starts as the log's own. The totals can be copied to
// the clipboard and saved as CSV.

#include "activities/datefield.h"
#include "activities/timesummary.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class SummaryModel;
class SummaryChart;

class ActivitySummary : public QDialog {
    Q_OBJECT
public:
    // Starts with the log's preset and, for Custom and All, its days.
    ActivitySummary(int preset, const QDate& from, const QDate& to, QWidget* parent = nullptr);
    // The tree lets go of the summary before the summary goes.
    ~ActivitySummary() override;

    // The Dates list's choice, as a click on it.
    void choosePreset(int index);
    void chooseGrouping(int index);
    // Copies the totals to the clipboard, tab-separated.
    void copyToClipboard();
    // Asks for a file and writes the totals there as CSV.
    void saveAsCsv();

    const summary::Summary& current() const { return summary_; }
    QTreeView* tree() const { return Tree; }
    SummaryChart* chart() const { return Chart; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void refresh();

    QComboBox* Dates = nullptr;
    QLineEdit* FromBox = nullptr;
    QLineEdit* ToBox = nullptr;
    QComboBox* GroupBy = nullptr;
    QTreeView* Tree = nullptr;
    SummaryModel* Model = nullptr;
    SummaryChart* Chart = nullptr;
    QLabel* TotalLabel = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;

    CQDate fromDate_;
    CQDate toDate_;
    QDate from_;
    QDate to_;
    bool datesTyped_ = false;
    summary::Summary summary_;
};
