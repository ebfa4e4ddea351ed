#pragma once

// The type-ahead list box: a combo box whose list shows a timer file list, and a borderless line
// edit laid over the combo box's text area where the user types the start of a name.

#include "store/engine/dao.h"
#include "ui/combolist.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QKeyEvent;
class QStyle;

// The text made safe for use inside a quoted criterion: single quotes doubled, then double quotes
// doubled, then every "|" (which the engine never accepts) replaced by "!".
QString QuoteCriteriaText(const QString& text);

// One type-ahead pair. The window owns the controls and the recordset; this object only refers to
// them. The recordset's current record is the selection.
//
// The window passes the events of both controls on (see KeyCodeOf and friends for the key codes):
//   combo box currentIndexChanged   -> Click
//   combo box key press             -> KeyDown(code, shift, false), then KeyPress(ascii)
//   combo box focus out             -> LostFocus(false), unless the focus went to the overlay
//   overlay focus in                -> GotFocus
//   overlay key press               -> KeyDown(code, shift, true), then KeyPress(ascii)
//   overlay focus out               -> LostFocus(true), unless the focus went to the combo box
//   window activated                -> AlignEditControl, ReFill, then FindFirst or PreFill
// A key is consumed when a handler sets its code to 0. The drop-down list is part of the combo box:
// focus events whose reason is Qt::PopupFocusReason are not passed on, and the widget that has the
// focus after a focus out is taken through controlOf, so that the focus moving into the open list
// is not a loss. Keys typed while the list is open reach the pair as keys of whichever of the two
// controls has the window's focus.
class CQCombo : public QObject {
    Q_OBJECT
public:
    explicit CQCombo(QObject* parent = nullptr);
    ~CQCombo() override;

    // The combo box; it is given the list model and set up for long lists.
    void setCombo(QComboBox* combo);
    QComboBox* Combo() const { return combo_; }
    // The overlay line edit.
    void setEdit(QLineEdit* edit);
    QLineEdit* Edit() const { return edit_; }
    // The list recordset: full name in NameStr, ID in IDStr, the row text in "UnQualName".
    void setRecordSet(const dao::Recordset& theRS);
    dao::Recordset RecordSet() const { return rs_; }
    void setNameStr(const QString& theNameStr) { NameStr = theNameStr; }
    // The widget that holds both controls; the overlay is placed in its coordinates.
    void setParentHwnd(QWidget* theHwnd);
    void setIDStr(const QString& theIDStr) { IDStr = theIDStr; }
    // Sets the combo box's list row, as the user would.
    void setListIndex(int theIndex);

    // The ID of the selected entry. Raises dao::DbError when the recordset has no current record.
    qint32 ItemData() const;
    bool IsDropped() const;
    void Click();
    void KeyPress(int& KeyAscii);
    // Selects the entry whose full name is ListEntry (compared without regard to case).
    bool FindFirst(const QString& ListEntry);
    // Fewer than two records.
    bool IsEmpty() const;
    int ListCount() const;
    QWidget* hWnd() const;
    void KeyDown(int& KeyCode, int Shift, bool IsEdit);
    void setText(const QString& text);
    void GotFocus();
    void LostFocus(bool IsEdit);
    void AlignEditControl();
    void Clear();
    // Selects the entry with the ID MyID, or empties both controls when it is not in the list. With
    // FillEmpty given at all (whatever its value), empties both controls.
    void PreFill(qint32 MyID, std::optional<bool> FillEmpty = std::nullopt);
    void ReFill();

    // The control that a widget with the focus stands for: the combo box for its drop-down list (which
    // takes the focus while it is open), any other widget for itself.
    QWidget* controlOf(QWidget* focusWidget) const;

    // The prefix typed so far.
    const QString& typedText() const { return TypedText; }
    ComboListModel* listModel() const { return model_; }

    // Key codes as the handlers take them, from a Qt key event.
    // Key-down code: 8 Backspace, 9 Tab, 13 Enter, 27 Escape, 33 Page Up, 34 Page Down, 35 End,
    // 36 Home, 37-40 Left, Up, Right, Down, 46 Delete, 48-57 digits, 65-90 letters, 112-123 F1-F12;
    // 0 for any other key.
    static int KeyCodeOf(const QKeyEvent* event);
    // Shift state: 1 Shift, 2 Ctrl, 4 Alt, added together.
    static int ShiftOf(const QKeyEvent* event);
    // Key-press character: a printable character's code, 8 for Backspace; 0 for everything else.
    // Enter and Escape give 0: they belong to the window's default and cancel buttons.
    static int KeyAsciiOf(const QKeyEvent* event);

    enum KeyCodes {
        vbKeyBack = 8,
        vbKeyReturn = 13,
        vbKeyPageUp = 33,
        vbKeyPageDown = 34,
        vbKeyEnd = 35,
        vbKeyHome = 36,
        vbKeyUp = 38,
        vbKeyDown = 40,
    };
    enum ShiftMask { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncEditFromList();
    void navigate(int step, int KeyCode);
    void setListRowQuietly(int row);
    void clearBoth();
    void openList();
    void closeList();
    // Watches the keys of the drop-down list (view) and its frame's hiding.
    void watchPopup(QAbstractItemView* view);
    int listRow() const;
    // The row of the first entry that starts with typed, found by halving where the list is in order:
    // -1 when none does; nothing when the list must be searched row by row.
    std::optional<int> findPrefixInOrder(const QString& typed) const;

    QPointer<QComboBox> combo_;
    QPointer<QLineEdit> edit_;
    QPointer<QWidget> parentHwnd_;
    QPointer<ComboListModel> model_;
    QPointer<QWidget> popup_;     // the drop-down list's frame
    QPointer<QWidget> popupView_; // the list inside it, which has the keyboard while it is open
    dao::Recordset rs_;
    QString NameStr;
    QString IDStr;
    QString TypedText;
    qint32 SelectIndex = 0;      // list row of the last synchronized selection
    qint32 KeydownIncrindex = 0; // rows moved by navigation keys since then
    qint32 SelectedIndex = 0;    // SelectIndex + KeydownIncrindex
    bool InListUpdate = false;   // this object is changing the list row itself
    bool FocusFromCode = false;  // this object is moving the focus into the overlay
    bool ReopenList = false;     // the list was open when the current key arrived
    bool closingList_ = false;
    bool requeryBeforeFill_ = true;
    // Whether the rows' full names are in list order: then a typed prefix is found by halving.
    bool namesInOrder_ = false;
    int nameField_ = -1;
};

// Passes the events of a type-ahead pair's two controls on to it, the way every window that holds
// one does: selection changes to Click, keys to KeyDown and KeyPress (a key whose code a handler
// set to 0 is consumed), and focus changes to GotFocus and LostFocus, leaving out focus moving
// between the two partners or into the combo box's own drop-down list.
class CQComboEvents : public QObject {
    Q_OBJECT
public:
    // Wires list's combo box and overlay; both must be set on list already.
    explicit CQComboEvents(CQCombo& list, QObject* parent = nullptr);
    ~CQComboEvents() override;
    // Called with the name of each focus handler run ("GotFocus", "LostFocus(true)", ...).
    std::function<void(const QString&)> trace;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CQCombo& list_;
    QPointer<QComboBox> combo_;
    QPointer<QLineEdit> edit_;
};
