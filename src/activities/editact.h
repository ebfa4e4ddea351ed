#pragma once

// The activity editor: the modal dialog in which one time activity is created or changed, with
// its date and duration fields, four type-ahead lists, the billable box and the note. It steps to
// the previous or next activity (saving the shown one first), asks before an exported activity is
// changed, and locks everything but the note while the shown activity is the one being timed.
//
// It is loaded once per opened timer file (its lists filled behind the "Loading Lists" window) and
// then shown with exec() each time it is needed; the opener sets ActivityID (-1 for a new
// activity) before and reads ReturnVal and ActivityID after. While the Time Activity Log is shown,
// Prev and Next step through the log's rows (Windows::activityLog).

#include "activities/activitytimer.h"
#include "activities/datefield.h"
#include "activities/duration.h"
#include "store/engine/dao.h"
#include "ui/percentbar.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class CQCombo;
class TypeAheadBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The small window shown while the editor's four lists are filled: a line saying which list is
// loading and a percentage bar counting the four lists.
class LoadProgress : public QDialog {
    Q_OBJECT
public:
    explicit LoadProgress(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    PictureBox* Picture1 = nullptr;
    PercentBar Bar;
};

class EditActModal : public QDialog {
    Q_OBJECT
public:
    // Loading: captions, the five recordsets, the duration and date fields, the four lists.
    explicit EditActModal(TimingSource& timing, QWidget* parent = nullptr);
    // Unloading: the timer stops, the lists are emptied and dropped, the placement is saved and
    // the recordsets are closed.
    ~EditActModal() override;

    // Shows the LoadProgress window and refills the four lists, one step of its bar each.
    void LoadEditActModalCombos();
    // Reloads one list (0 name, 1 customer:job, 2 service item, 3 class) from the timer file.
    void RefillCombo(int index);
    // Requeries the activity recordset, so that activities added elsewhere can be reached.
    void RequeryActivities();

    // The "ID" of the "<None>" entry of a list's table ("Names" for lists 0 and 1, "Items" for 2,
    // "Classes" for 3); -1, after a message, when the table holds none.
    qint32 FindNoneID(int list);

    int ActivityID = -1;    // the activity to show, -1 for a new one; after a save, the saved one
    bool ReturnVal = false; // false at each activation; true after a save by OK, Prev or Next

    // Refreshes the running duration while the shown activity is the one being timed.
    QTimer Timer1;

protected:
    // Activation: each showing (exec() included) prepares the activity named by ActivityID.
    void showEvent(QShowEvent* event) override;
    void setLargeFont();
    // Escape and closing the window do what Cancel does.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void openRecordsets();
    void createLists();

    void Activate();
    void PrefillCombos(bool newActivity);
    void EnableFields(bool enabled);
    void EnableButtons(bool enabled);
    bool SaveActivity();
    void CloseEditor();
    bool isTimedActivity() const;

    void okClicked();
    void cancelClicked();
    void stepClicked(int step);
    void timerTick();

    // The focus leaving the date or the duration box.
    void fieldLeft(QLineEdit* box);
    // The duration box's refusal: help message, focus and selection back in the box.
    void refuseDuration();
    // A click on a button that a refused focus change kept the focus from is dropped.
    bool clickWasRefused(QPushButton* button);
    void focusBox(QWidget* box);

    TimingSource& timing_;

    QLabel* LBLCust8 = nullptr;
    QLineEdit* Text1 = nullptr;
    std::array<QLabel*, 4> comboLabels_{};
    std::array<QComboBox*, 4> Combo{};
    std::array<QLineEdit*, 4> ComboEdit{};
    QCheckBox* Check1 = nullptr;
    QLabel* LBLCust1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* LBLCust13 = nullptr;
    QPlainTextEdit* Note = nullptr; // "TBXAddress(1)"
    QPushButton* Button0 = nullptr; // Prev
    QPushButton* Button1 = nullptr; // Cancel
    QPushButton* Button2 = nullptr; // OK
    QPushButton* Button3 = nullptr; // Next
    QPushButton* Button4 = nullptr; // Help

    dao::Recordset activities_;
    std::array<dao::Recordset, 4> listSets_;
    std::array<TypeAheadBox*, 4> boxes_{};
    std::array<CQCombo*, 4> lists_{};

    CDuration duration_;
    CQDate date_;

    bool HasPrev = false;
    bool NeedAlign = false;
    bool activatedOnce_ = false;
    bool inShowEvent_ = false;
    bool largeFontSet_ = false;       // the duration's large font, set as the editor is first shown
    bool movingFocus_ = false;        // the editor moves the focus itself: no field checks
    QPointer<QWidget> refusedTarget_; // the widget a refused focus change was going to
};
