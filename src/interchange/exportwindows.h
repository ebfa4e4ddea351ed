#pragma once

#include "ui/onetimeguide.h"
#include "ui/progresswindow.h"

#include "activities/datefield.h"
#include "interchange/timeexport.h"
#include "platform/progress.h"
#include "ui/percentbar.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Explains the export once: Continue goes on, Cancel stops.
class ExportGuide : public OneTimeGuide {
    Q_OBJECT
public:
    explicit ExportGuide(QWidget* parent = nullptr);
};

// The progress of the export writer, with Cancel.
class ExportProgress : public ProgressWindow {
    Q_OBJECT
public:
    ExportProgress(interchange::ExportWriter& writer, const std::vector<interchange::ExportActivity>& rows,
                   QWidget* parent = nullptr);
    // True when the whole file was written.
    bool ReturnVal = false;

    QPushButton* Button0 = nullptr;

protected:
    void run() override;

private:
    interchange::ExportWriter& writer_;
    const std::vector<interchange::ExportActivity>& rows_;
};

// Which activities to export: all unexported ones through a date, or those chosen in the log.
class Export : public QDialog {
    Q_OBJECT
public:
    explicit Export(QWidget* parent = nullptr);
    ~Export() override;

    // The activities chosen in the log, in its order; the second choice exports them.
    std::vector<interchange::ExportActivity> chosen;
    // Chooses option 0 or 1 and makes its selection at once, as a click on it does.
    void setOption(int index);

    // True after a selection that found something to export (also after an export that failed).
    bool ReturnVal = false;
    const std::vector<interchange::ExportActivity>& SelectedRows() const { return selection_.SelectedRows; }

    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 2> Option1{};
    QLineEdit* Text1 = nullptr;
    std::array<QPushButton*, 3> Button{};

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void okClicked();
    void cancelClicked();
    void optionClicked(int index);
    void selectUnexportedThrough();
    void selectChosenActivities();

    interchange::ExportSelection selection_;
    CQDate date_;
};

// What the File menu's Export needs of the main window.
class ExportCommandHost {
public:
    virtual ~ExportCommandHost() = default;
    virtual QWidget* exportParent() = 0;
    virtual bool exportTimerRunning() const = 0;
    // Whether the main window's activity recordset has rows.
    virtual bool hasActivities() = 0;
    virtual int currentActivity() const = 0;
    // After an export: the log reads its rows again, the main window its list.
    virtual void afterExport(int activityId) = 0;
};

// File, Export Time Activities.
void FileExportCommand(ExportCommandHost& host);

// The Time Activity Log's Export: the chosen activities when there are any, else all unexported
// ones through a date. Answers the dialog's ReturnVal.
bool ExportFromLog(QWidget* parent, bool timerRunning, const std::vector<qint32>& chosenActivityIds);
