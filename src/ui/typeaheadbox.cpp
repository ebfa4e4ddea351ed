#include "ui/typeaheadbox.h"

#include <QVBoxLayout>

TypeAheadBox::TypeAheadBox(const QString& comboName, const QString& editName, QWidget* parent)
    : QWidget(parent), combo_(new ListComboBox(this)), edit_(new QLineEdit(this)),
      list_(std::make_unique<CQCombo>()) {
    setObjectName(comboName + QStringLiteral("Box"));
    combo_->setObjectName(comboName);
    combo_->setFocusPolicy(Qt::ClickFocus); // the overlay is the tab stop
    edit_->setObjectName(editName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(combo_);
    setFocusProxy(edit_);

    list_->setCombo(combo_);
    list_->setEdit(edit_);
    list_->setParentHwnd(this);
    events_ = std::make_unique<CQComboEvents>(*list_);
    edit_->raise();
}

TypeAheadBox::~TypeAheadBox() {
    // The events refer to the list: they go first.
    events_.reset();
    list_.reset();
}

// The layout has placed the combo box before the box hears of its own new size.
void TypeAheadBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    list_->AlignEditControl();
}

void TypeAheadBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    list_->AlignEditControl();
}

void TypeAheadBox::setList(const dao::Recordset& rs, const QString& nameField, const QString& idField) {
    list_->setNameStr(nameField);
    list_->setIDStr(idField);
    list_->setRecordSet(rs);
}
