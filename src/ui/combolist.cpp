#include "ui/combolist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QtMath>

#include <algorithm>

namespace {

// Fusion (the style on Linux) shows a non-editable combo box's list as a menu that measures every
// row each time it opens; with 65,500 rows that takes hundreds of milliseconds. The plain list
// view with uniform rows opens at once.
class ListPopupStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QStyle* PlainListPopupStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new ListPopupStyle(QStyleFactory::create(StyleKey(QApplication::style())));
        style->setParent(qApp);
    }
    return style;
}

QString StyleKey(const QStyle* style) {
    while (const auto* proxy = qobject_cast<const QProxyStyle*>(style))
        style = proxy->baseStyle();
    return style ? style->name() : QString();
}

// ---------------------------------------------------------------------------------------------
// ComboListModel

ComboListModel::ComboListModel(QObject* parent) : QAbstractListModel(parent) {}

int ComboListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return source_.isOpen() ? sourceCount_ : static_cast<int>(texts_.size());
}

QString ComboListModel::textAt(int row) const {
    if (!source_.isOpen())
        return texts_[static_cast<size_t>(row)];
    try {
        return source_.valueAt(row, field_).toString();
    } catch (const dao::DbError&) {
        return {};
    }
}

QVariant ComboListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return textAt(index.row());
}

Qt::ItemFlags ComboListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool ComboListModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    if (source_.isOpen()) {
        // A part of the rows goes: the rest are held from now on.
        std::vector<QString> kept;
        for (int i = 0; i < sourceCount_; ++i)
            if (i < row || i >= row + count)
                kept.push_back(textAt(i));
        source_ = dao::Recordset();
        sourceCount_ = 0;
        texts_ = std::move(kept);
    } else {
        texts_.erase(texts_.begin() + row, texts_.begin() + row + count);
    }
    endRemoveRows();
    return true;
}

void ComboListModel::setTexts(std::vector<QString> texts) {
    beginResetModel();
    source_ = dao::Recordset();
    sourceCount_ = 0;
    texts_ = std::move(texts);
    endResetModel();
}

void ComboListModel::setSource(const dao::Recordset& rs, int field, int count) {
    beginResetModel();
    texts_.clear();
    source_ = rs;
    field_ = field;
    sourceCount_ = count;
    endResetModel();
}

// ---------------------------------------------------------------------------------------------
// The drop-down list

void SetUpLongListPopup(QComboBox* combo) {
    combo->setStyle(PlainListPopupStyle());
    // measuring 65,500 rows to size the box would take longer than filling it
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(combo->view()))
        list->setUniformItemSizes(true);
}

ListComboBox::ListComboBox(QWidget* parent, DropDown dropDown) : QComboBox(parent), dropDown_(dropDown) {}

void ListComboBox::preparePopup() {
    if (prepared_)
        return;
    prepared_ = true;
    if (dropDown_ == DropDown::PlainList)
        SetUpLongListPopup(this);
    else
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    emit popupReady(view());
}

void ListComboBox::showPopup() {
    preparePopup();
    QComboBox::showPopup();
}

QSize ListComboBox::sizeHint() const {
    return prepared_ ? QComboBox::sizeHint() : rowFreeSizeHint();
}

QSize ListComboBox::minimumSizeHint() const {
    return prepared_ ? QComboBox::minimumSizeHint() : rowFreeSizeHint();
}

// QComboBox's size for AdjustToMinimumContentsLengthWithIcon (the same for its size hint and its
// minimum size hint): no text width but the minimum contents length's and the placeholder's, the
// font's height or the icon's, whichever is taller, and what the style adds around them.
QSize ListComboBox::rowFreeSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    QSize size; // the width stays unset (-1) without a minimum length or placeholder, as in QComboBox
    if (minimumContentsLength() > 0)
        size.setWidth(minimumContentsLength() * metrics.horizontalAdvance(u'X') + iconSize().width() + 4);
    if (!placeholderText().isEmpty())
        size.setWidth(std::max(size.width(), metrics.boundingRect(placeholderText()).width()));
    size.setHeight(
        std::max(std::max(qCeil(QFontMetricsF(metrics).height()), 14) + 2, iconSize().height() + 2));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, size, this);
}
