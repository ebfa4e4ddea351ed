#include "ui/qcombo.h"

#include "store/engine/collation.h"

#include <QFocusEvent>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionComboBox>

#include <algorithm>

QString QuoteCriteriaText(const QString& text) {
    if (text.isEmpty())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    quoted.replace(QLatin1Char('|'), QLatin1Char('!'));
    return quoted;
}

namespace {

// A typed prefix as a Like pattern: quoted for the criterion, with the characters that mean
// something in a pattern matched as themselves, so typing "#" looks for a "#" and not a digit.
QString likePrefixPattern(const QString& typed) {
    const QString quoted = QuoteCriteriaText(typed);
    QString pattern;
    pattern.reserve(quoted.size() + 8);
    for (const QChar c : quoted) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') ||
            c == QLatin1Char('[')) {
            pattern += QLatin1Char('[');
            pattern += c;
            pattern += QLatin1Char(']');
        } else {
            pattern += c;
        }
    }
    return pattern + QLatin1Char('*');
}

// The list order of names (the order the lists are read in): an entry that starts with a given text
// then stands in one run with every other such entry, which a halving search finds.
int compareInListOrder(const QByteArray& a, const QByteArray& b) {
    return dao::compareListUtf8(
        reinterpret_cast<const unsigned char*>(a.constData()), static_cast<int>(a.size()),
        reinterpret_cast<const unsigned char*>(b.constData()), static_cast<int>(b.size()));
}

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CQCombo: the controls and the recordset

CQCombo::CQCombo(QObject* parent) : QObject(parent) {}

CQCombo::~CQCombo() {
    if (popupView_)
        popupView_->removeEventFilter(this);
    if (popup_)
        popup_->removeEventFilter(this);
}

void CQCombo::setCombo(QComboBox* combo) {
    if (popupView_)
        popupView_->removeEventFilter(this);
    if (popup_)
        popup_->removeEventFilter(this);
    popupView_ = nullptr;
    popup_ = nullptr;
    if (combo_)
        disconnect(combo_, nullptr, this, nullptr);
    combo_ = combo;
    if (!combo)
        return;
    model_ = new ComboListModel(combo);
    combo->setModel(model_);
    auto* longList = qobject_cast<ListComboBox*>(combo);
    if (longList && !longList->popupPrepared()) {
        // built when it first drops down
        connect(longList, &ListComboBox::popupReady, this, &CQCombo::watchPopup);
        return;
    }
    if (!longList)
        SetUpLongListPopup(combo);
    watchPopup(combo->view());
}

void CQCombo::watchPopup(QAbstractItemView* view) {
    popupView_ = view;
    popup_ = view->parentWidget();
    popupView_->installEventFilter(this);
    if (popup_)
        popup_->installEventFilter(this);
}

void CQCombo::setEdit(QLineEdit* edit) {
    edit_ = edit;
    if (edit)
        edit->setFrame(false);
}

void CQCombo::setRecordSet(const dao::Recordset& theRS) {
    rs_ = theRS;
    // A set just opened holds the rows as they are: the first fill need not read them again.
    requeryBeforeFill_ = false;
}

void CQCombo::setParentHwnd(QWidget* theHwnd) {
    parentHwnd_ = theHwnd;
}

QWidget* CQCombo::hWnd() const {
    return combo_;
}

void CQCombo::setListIndex(int theIndex) {
    if (combo_)
        combo_->setCurrentIndex(theIndex);
}

qint32 CQCombo::ItemData() const {
    return rs_.value(IDStr).toInt();
}

bool CQCombo::IsDropped() const {
    return popup_ && popup_->isVisible();
}

bool CQCombo::IsEmpty() const {
    return rs_.RecordCount() < 2;
}

int CQCombo::ListCount() const {
    return rs_.RecordCount();
}

QWidget* CQCombo::controlOf(QWidget* focusWidget) const {
    for (QWidget* w = focusWidget; w && popup_; w = w->parentWidget()) {
        if (w == popup_)
            return combo_;
    }
    return focusWidget;
}

int CQCombo::listRow() const {
    return combo_ ? combo_->currentIndex() : -1;
}

void CQCombo::openList() {
    if (!combo_)
        return;
    if (!IsDropped()) {
        combo_->showPopup();
        return;
    }
    // Already open: let it show the current row.
    QAbstractItemView* view = combo_->view();
    const QModelIndex current = combo_->model()->index(combo_->currentIndex(), combo_->modelColumn());
    view->setCurrentIndex(current);
    if (current.isValid())
        view->scrollTo(current);
}

void CQCombo::closeList() {
    if (!combo_ || !IsDropped())
        return;
    closingList_ = true;
    combo_->hidePopup();
    closingList_ = false;
}

// The combo box's row changes only through here when this object sets it, so that the change
// (which raises Click) is not taken for the user's.
void CQCombo::setListRowQuietly(int row) {
    if (!combo_ || row >= combo_->count())
        return;
    InListUpdate = true;
    combo_->setCurrentIndex(row);
    InListUpdate = false;
}

void CQCombo::clearBoth() {
    setListRowQuietly(-1);
    if (edit_)
        edit_->clear();
}

void CQCombo::setText(const QString& text) {
    if (edit_)
        edit_->setText(text);
    if (combo_)
        setListRowQuietly(text.isEmpty() ? -1
                                         : combo_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// ---------------------------------------------------------------------------------------------
// Filling and selecting

void CQCombo::Clear() {
    if (!model_)
        return;
    InListUpdate = true;
    model_->setTexts({});
    setListRowQuietly(-1);
}

void CQCombo::ReFill() {
    if (!model_)
        return;
    if (requeryBeforeFill_) {
        try {
            rs_.Requery();
        } catch (const dao::DbError&) {
        }
    }
    requeryBeforeFill_ = true;
    int count = 0;
    int shownField = -1;
    nameField_ = -1;
    namesInOrder_ = false;
    try {
        count = rs_.RecordCount();
        for (int f = 0; f < rs_.fieldCount(); ++f) {
            const QString field = rs_.fieldInfo(f).name;
            if (field.compare(QLatin1String("UnQualName"), Qt::CaseInsensitive) == 0)
                shownField = f;
            if (field.compare(NameStr, Qt::CaseInsensitive) == 0)
                nameField_ = f;
        }
    } catch (const dao::DbError&) {
        count = 0;
    }
    if (shownField < 0)
        count = 0;
    if (count > 0 && nameField_ >= 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            namesInOrder_ = true;
            QByteArray previous = rs_.textAt(0, nameField_);
            for (int row = 1; row < count && namesInOrder_; ++row) {
                QByteArray name = rs_.textAt(row, nameField_);
                namesInOrder_ = compareInListOrder(previous, name) <= 0;
                previous = std::move(name);
            }
        } catch (const dao::DbError&) {
            namesInOrder_ = false;
        }
        QApplication::restoreOverrideCursor();
    }
    // Nothing is selected after a fill: the recordset has no current record, as after reading it to
    // its end.
    if (count > 0) {
        try {
            rs_.MoveLast();
            rs_.MoveNext();
        } catch (const dao::DbError&) {
        }
    }
    // An empty list empties the box too: rows left from an earlier fill would no longer match the
    // recordset's positions.
    InListUpdate = true;
    if (count > 0)
        model_->setSource(rs_, shownField, count);
    else
        model_->setTexts({});
    setListRowQuietly(-1);
    InListUpdate = false;
}

std::optional<int> CQCombo::findPrefixInOrder(const QString& typed) const {
    // Letters outside ASCII match without regard to case in every script, which the list order does
    // not follow: such a prefix is searched row by row.
    if (!namesInOrder_ || nameField_ < 0 || !isAscii(typed))
        return std::nullopt;
    // As in a criterion, a "|" (which the engine never takes) stands for "!".
    QString text = typed;
    text.replace(QLatin1Char('|'), QLatin1Char('!'));
    const QByteArray prefix = text.toUtf8();
    try {
        int low = 0;
        int high = model_ ? model_->rowCount() : 0;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (compareInListOrder(rs_.textAt(middle, nameField_), prefix) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        if (model_ && low < model_->rowCount()) {
            const QByteArray name = rs_.textAt(low, nameField_);
            if (name.size() >= prefix.size() && compareInListOrder(name.left(prefix.size()), prefix) == 0)
                return low;
        }
    } catch (const dao::DbError&) {
        return std::nullopt;
    }
    return -1;
}

bool CQCombo::FindFirst(const QString& ListEntry) {
    rs_.FindFirst(NameStr + QStringLiteral(" = '") + QuoteCriteriaText(ListEntry) + QLatin1Char('\''));
    if (rs_.NoMatch()) {
        clearBoth();
        return false;
    }
    // the combo box shows the entry's row, whose text is its "UnQualName"
    setListRowQuietly(rs_.AbsolutePosition());
    if (edit_)
        edit_->setText(ListEntry);
    return true;
}

void CQCombo::PreFill(qint32 MyID, std::optional<bool> FillEmpty) {
    if (FillEmpty.has_value()) {
        clearBoth();
        return;
    }
    if (rs_.RecordCount() == 0)
        return;
    rs_.FindFirst(QLatin1Char('[') + IDStr + QStringLiteral("] = ") + QString::number(MyID));
    if (rs_.NoMatch()) {
        clearBoth();
        return;
    }
    setListRowQuietly(rs_.AbsolutePosition());
    if (edit_)
        edit_->setText(rs_.value(NameStr).toString());
}

// ---------------------------------------------------------------------------------------------
// Events

void CQCombo::SyncEditFromList() {
    try {
        SelectIndex = listRow();
        KeydownIncrindex = 0;
        if (InListUpdate)
            return; // this object changed the row and has set the overlay already
        rs_.setAbsolutePosition(SelectIndex);
        const QString name = rs_.value(NameStr).toString();
        if (edit_) {
            edit_->setText(name);
            edit_->selectAll();
        }
        TypedText = name;
    } catch (const dao::DbError&) {
        // no row selected, or the list and the recordset disagree: the previous selection stays
    }
}

void CQCombo::Click() {
    const bool ownChange = InListUpdate;
    SyncEditFromList();
    if (ownChange) {
        InListUpdate = false;
        return;
    }
    // the user picked a row
    FocusFromCode = true;
    if (edit_)
        edit_->setFocus(Qt::OtherFocusReason);
    if (ReopenList) {
        openList();
        ReopenList = false;
    }
}

void CQCombo::KeyPress(int& KeyAscii) {
    ReopenList = IsDropped();
    if (KeyAscii == vbKeyReturn && ReopenList) {
        closeList();
        SyncEditFromList();
    }
    KeydownIncrindex = 0;
    if (!edit_)
        return;
    if (edit_->selectedText().size() == edit_->text().size())
        TypedText.clear(); // the whole text is selected: a fresh search
    if (KeyAscii == ':')
        TypedText = edit_->text(); // take the shown name and go on into its sub-entries
    if (KeyAscii != vbKeyBack) {
        const char32_t c = static_cast<char32_t>(KeyAscii);
        TypedText += QString::fromUcs4(&c, 1);
    } else if (!TypedText.isEmpty()) {
        TypedText.chop(1);
    }
    if (TypedText.isEmpty()) {
        // Nothing typed is left: nothing is selected either, in both controls, so that a window
        // reading the combo box sees the empty box the user sees.
        clearBoth();
        return;
    }

    bool found = false;
    try {
        int position = -1;
        if (const std::optional<int> row = findPrefixInOrder(TypedText)) {
            position = *row;
            if (position >= 0)
                rs_.setAbsolutePosition(position);
        } else {
            rs_.FindFirst(NameStr + QStringLiteral(" Like \"") + likePrefixPattern(TypedText) +
                          QLatin1Char('"'));
            if (!rs_.NoMatch())
                position = rs_.AbsolutePosition();
        }
        found = position >= 0;
        if (found) {
            edit_->setText(rs_.value(NameStr).toString());
            setListRowQuietly(position);
            SelectIndex = position;
        }
    } catch (const dao::DbError&) {
        found = false; // a character the criterion cannot take is refused like one that matches nothing
    }
    if (!found)
        TypedText.chop(1);

    FocusFromCode = true;
    edit_->setFocus(Qt::OtherFocusReason);
    const int start = std::min(static_cast<int>(TypedText.size()), static_cast<int>(edit_->text().size()));
    edit_->setSelection(start, static_cast<int>(edit_->text().size()) - start);
    if (ReopenList)
        openList();
    KeyAscii = 0;
}

void CQCombo::navigate(int step, int KeyCode) {
    try {
        SelectedIndex = SelectIndex;
        const int target = listRow() + step;
        KeydownIncrindex += step;
        SelectedIndex = SelectIndex + KeydownIncrindex;
        const int count = rs_.RecordCount();
        if ((KeyCode == vbKeyDown || KeyCode == vbKeyPageDown) && SelectedIndex >= count - 1)
            KeydownIncrindex -= step; // repeated Down at the end does not drift past the list
        // Every row of a Qt combo box is reachable, so the list row always follows.
        const int row = std::clamp(target, 0, std::max(count - 1, 0));
        if (count > 0 && combo_ && row < combo_->count())
            combo_->setCurrentIndex(row); // raises Click
    } catch (const dao::DbError&) {
    }
}

void CQCombo::KeyDown(int& KeyCode, int Shift, bool IsEdit) {
    ReopenList = IsDropped();
    int step = 0;
    switch (KeyCode) {
    case vbKeyUp:
        step = -1;
        break;
    case vbKeyDown:
        step = 1;
        break;
    case vbKeyPageUp:
        step = -7;
        break;
    case vbKeyPageDown:
        step = 7;
        break;
    default:
        break;
    }
    const bool alt = (Shift & vbAltMask) != 0;
    if (IsEdit) {
        if (step != 0) {
            if (alt) {
                openList();
                ReopenList = true;
            } else {
                navigate(step, KeyCode);
            }
            KeyCode = 0;
        } else if (KeyCode == vbKeyHome) {
            TypedText.clear();
        } else if (KeyCode == vbKeyEnd) {
            TypedText = edit_ ? edit_->text() : QString();
        }
        return;
    }
    if (step != 0 && !alt) {
        navigate(step, KeyCode);
        KeyCode = 0;
        ReopenList = true;
    } else if (KeyCode == vbKeyReturn) {
        closeList();
        GotFocus();
        KeyCode = 0;
    }
}

void CQCombo::GotFocus() {
    if (!edit_ || !edit_->isEnabled())
        return;
    if (FocusFromCode) {
        FocusFromCode = false;
        return;
    }
    edit_->selectAll();
    TypedText = edit_->text();
    edit_->setFocus(Qt::OtherFocusReason);
}

void CQCombo::LostFocus(bool IsEdit) {
    if (IsEdit)
        closeList();
    FocusFromCode = false;
}

void CQCombo::AlignEditControl() {
    if (!combo_ || !edit_)
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo_);
    option.editable = combo_->isEditable();
    option.frame = combo_->hasFrame();
    option.subControls = QStyle::SC_All;
    option.currentText = combo_->currentText();
    const QRect field =
        combo_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo_);
    QWidget* into = parentHwnd_ ? parentHwnd_.data() : edit_->parentWidget();
    QPoint topLeft = field.topLeft();
    if (into && into->isAncestorOf(combo_))
        topLeft = combo_->mapTo(into, topLeft);
    else if (into)
        topLeft = into->mapFromGlobal(combo_->mapToGlobal(topLeft));
    edit_->setGeometry(QRect(topLeft, field.size()));
    edit_->raise();
    edit_->update();
}

// Keys typed while the list is open go to the popup, which has the keyboard. They belong to the
// control of the pair that has the focus, as they would if the list were drawn in the window; the
// popup keeps the keys that pick a row or close it.
bool CQCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popup_ && event->type() == QEvent::Hide && !closingList_)
        ReopenList = false; // the user closed the list (picked a row or pressed Escape)
    if (watched == popupView_ && event->type() == QEvent::KeyPress && combo_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_F4:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (key->modifiers() & Qt::AltModifier)
                return false;
            break;
        default:
            break;
        }
        QWidget* target = combo_.data();
        if (edit_ && (QApplication::focusWidget() == edit_ || combo_->window()->focusWidget() == edit_))
            target = edit_;
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       static_cast<quint16>(key->count()));
        QCoreApplication::sendEvent(target, &copy);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Key codes

int CQCombo::KeyCodeOf(const QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // 65-90, as the codes are
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key; // 48-57
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

int CQCombo::ShiftOf(const QKeyEvent* event) {
    const Qt::KeyboardModifiers m = event->modifiers();
    return ((m & Qt::ShiftModifier) ? vbShiftMask : 0) | ((m & Qt::ControlModifier) ? vbCtrlMask : 0) |
           ((m & Qt::AltModifier) ? vbAltMask : 0);
}

int CQCombo::KeyAsciiOf(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace)
        return vbKeyBack;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return 0; // shortcuts such as copy and paste stay with the line edit
    const QList<uint> chars = event->text().toUcs4();
    if (chars.size() != 1 || !QChar::isPrint(static_cast<char32_t>(chars.front())))
        return 0;
    return static_cast<int>(chars.front());
}

CQComboEvents::CQComboEvents(CQCombo& list, QObject* parent)
    : QObject(parent), list_(list), combo_(list.Combo()), edit_(list.Edit()) {
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { list_.Click(); });
    combo_->installEventFilter(this);
    edit_->installEventFilter(this);
}

CQComboEvents::~CQComboEvents() {
    if (combo_) {
        combo_->removeEventFilter(this);
        disconnect(combo_, nullptr, this, nullptr);
    }
    if (edit_)
        edit_->removeEventFilter(this);
}

bool CQComboEvents::eventFilter(QObject* watched, QEvent* event) {
    const bool isEdit = watched == edit_;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        int code = CQCombo::KeyCodeOf(key);
        if (code != 0) {
            list_.KeyDown(code, CQCombo::ShiftOf(key), isEdit);
            if (code == 0)
                return true;
        }
        int ascii = CQCombo::KeyAsciiOf(key);
        if (ascii != 0) {
            list_.KeyPress(ascii);
            if (ascii == 0)
                return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        if (isEdit && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            if (trace)
                trace(QStringLiteral("GotFocus"));
            list_.GotFocus();
        }
        return false;
    case QEvent::FocusOut: {
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            return false;
        const QWidget* now = list_.controlOf(QApplication::focusWidget());
        if (now == watched)
            return false; // into its own drop-down list
        const QWidget* partner = isEdit ? static_cast<QWidget*>(combo_) : static_cast<QWidget*>(edit_);
        if (now != partner) {
            if (trace)
                trace(isEdit ? QStringLiteral("LostFocus(true)") : QStringLiteral("LostFocus(false)"));
            list_.LostFocus(isEdit);
        }
        return false;
    }
    default:
        return false;
    }
}
