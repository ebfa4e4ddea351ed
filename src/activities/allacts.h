#pragma once

#include "ui/onetimeguide.h"

// The Time Activity Log: the activities of a range of days in a grid with their total time, the
// ten ranges of the Dates list, sorting by a header click, selection with Ctrl and Shift, a
// double click that edits, and the nine buttons under the grid.
//
// It is loaded on first use while a file is open and shown with exec(); Close only hides it, so it
// keeps its range, sort and selection until the file closes or the user closes it with the
// window's close box (unloadRequested() tells the owner to drop it). The opener sets ActivityID,
// calls InitForTodays, shows it and reads ReturnVal and ActivityID afterwards.

#include "activities/activitylogmodel.h"
#include "activities/datefield.h"
#include "ui/windows.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The one-time explanation of Use Activity.
class UseActGuide : public OneTimeGuide {
    Q_OBJECT
public:
    explicit UseActGuide(QWidget* parent = nullptr);
};

class AllActs : public QDialog, public ActivityLogView {
    Q_OBJECT
public:
    explicit AllActs(QWidget* parent = nullptr);
    ~AllActs() override;

    int ActivityID = -1;
    int ReturnVal = 0; // 0 nothing, 1 new saved, 2 edited, 3 deleted, 4 copied by Use Activity
    // Grid rows of the selected activities, in the order they were selected.
    std::vector<int> SelectedRows;

    void InitForTodays();
    void SeekToRow();
    void GetAllDates();
    void RequeryActivities() { NeedRequery = true; }
    void LoadActivities();
    void ShowTotalTime();
    void SetUpGrid();
    void LayOutColumns();
    void EnableRowButtons(bool single);
    void ShowSelectMessage();

    // The Dates list's choice, as a click on it.
    void choosePreset(int index);
    // The nine buttons' one handler.
    void previewClicked(int index);

    // The user closed the window with its close box: the owner unloads it.
    bool unloadRequested() const { return unloadRequested_; }
    ActivityLogModel& model() { return model_; }
    QTableView* grid() const { return DBGrid1; }

    // ActivityLogView
    bool isVisible() const override { return QDialog::isVisible(); }
    std::optional<int> stepRow(int step) override;
    void showActivity(int activityId) override;
    void requeryActivities() override { RequeryActivities(); }
    void showOnly(const std::vector<qint32>& activityIds, double firstDate, double lastDate) override;

    QTimer Timer1; // the double-click window

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void layOutControls();
    void rowChanged(int row);
    void gridButtonEvent(const QPoint& pos, Qt::KeyboardModifiers modifiers);
    void actAsDoubleClick();
    void showAll();
    void dateBoxLeft(QLineEdit* box);
    void applyTypedRange(QLineEdit* box);
    void sectionClicked(int column);
    void columnResized(int column, int newSize);
    void setSelectAllCaption(bool selectAllNext);
    void selectRows(const std::vector<int>& rows, bool clearFirst);
    int currentRow() const;
    int fittingWidth(int column) const;
    int firstSelectedRow() const;
    bool datesValid();

    void newCommand();
    void editCommand();
    void deleteCommand();
    void exportCommand();
    void useActivityCommand();
    void contactInfoCommand();
    void selectAllCommand();
    void closeCommand();
    void summaryCommand();

    std::array<QLabel*, 4> Label1{};
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QTableView* DBGrid1 = nullptr;
    std::array<QPushButton*, 9> Preview{};
    QPushButton* SummaryButton = nullptr; // the summary of the range, beside it

    ActivityLogModel model_;
    CQDate fromDate_;
    CQDate toDate_;

    QString SortField;
    QDate FromDate;
    QDate ToDate;
    bool NeedRequery = true;
    int LastRow = -1;
    bool ShiftDown = false;
    bool CtrlDown = false;
    bool ClickPending = false;
    bool PendingDoubleClick = false;
    bool SelectAllNext = true;
    bool layingOut_ = false;
    bool unloadRequested_ = false;
    quint64 lastPressTime_ = 0;
};
