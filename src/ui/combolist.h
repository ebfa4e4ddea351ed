#pragma once

// A combo box over a long list: the model that gives it its rows without copying them, the style
// that drops its list down as a plain list view instead of a menu, and the box that builds its
// drop-down list only when the list first drops down.

#include "store/engine/dao.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QString>

#include <vector>

class QAbstractItemView;
class QStyle;

// The name to make another of the style from (QStyleFactory::create): the style's own, or where it
// is a proxy, which has none, the name of the style beneath it.
QString StyleKey(const QStyle* style);

// The rows of a combo box over a long list: one text per row, read-only. The texts are either held
// (setTexts) or read from a recordset's field row by row as the view asks for them (setSource), so
// that a list of 65,500 entries is not copied. Rows can be removed (so that QComboBox::clear()
// works) but not inserted.
class ComboListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ComboListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Replaces every row at once (one model reset).
    void setTexts(std::vector<QString> texts);
    // The rows are field of the first count rows of rs.
    void setSource(const dao::Recordset& rs, int field, int count);

private:
    QString textAt(int row) const;

    std::vector<QString> texts_;
    dao::Recordset source_;
    int field_ = -1;
    int sourceCount_ = 0;
};

// The application's style, except that a combo box's list drops down as a plain list view (which,
// with uniform rows, opens at once over 65,500 rows) and not as a menu (which measures every row).
// One for the application.
QStyle* PlainListPopupStyle();

// Gives combo a drop-down list for a long list: the plain-list style, uniform rows, and a size that
// reads no row (QComboBox::AdjustToMinimumContentsLengthWithIcon). This builds the drop-down list.
void SetUpLongListPopup(QComboBox* combo);

// A combo box over a long list whose drop-down list is built when it first drops down (showPopup),
// set up by SetUpLongListPopup. Building it is most of what making a combo box costs, and such
// boxes stand on windows made hidden (the activity editor, made as a file opens) whose lists may
// never drop down. Until then the box asks for the size that SetUpLongListPopup gives it, computed
// the way QComboBox computes it for that policy, which reads no row.
class ListComboBox : public QComboBox {
    Q_OBJECT
public:
    // How the list drops down: as a plain list view (SetUpLongListPopup), or as the application's
    // style shows it, only the size policy being set.
    enum class DropDown { PlainList, StyleOwn };

    explicit ListComboBox(QWidget* parent = nullptr, DropDown dropDown = DropDown::PlainList);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

    // Builds the drop-down list now, once.
    void preparePopup();
    bool popupPrepared() const { return prepared_; }

signals:
    // The drop-down list has been built; view is the list, which has the keyboard while it is open.
    void popupReady(QAbstractItemView* view);

private:
    QSize rowFreeSizeHint() const;

    DropDown dropDown_;
    bool prepared_ = false;
};
