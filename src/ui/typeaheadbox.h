#pragma once

// A type-ahead list box as a window holds it: the combo box, the line edit laid over its text and
// the CQCombo that ties them to a list recordset, with their events wired.

#include "store/engine/dao.h"
#include "ui/qcombo.h"

#include <QWidget>

#include <memory>

class TypeAheadBox : public QWidget {
    Q_OBJECT
public:
    // The combo box and the overlay take the given object names. The combo box fills the box; the
    // overlay is the tab stop, and lies over the combo box's text area whenever the box is shown
    // or resized (the window's layout sizes the combo box only then).
    TypeAheadBox(const QString& comboName, const QString& editName, QWidget* parent = nullptr);
    ~TypeAheadBox() override;

    // The list: full name in nameField, ID in idField, the row text in "UnQualName".
    void setList(const dao::Recordset& rs, const QString& nameField, const QString& idField);

    CQCombo& list() const { return *list_; }
    QComboBox* combo() const { return combo_; }
    QLineEdit* edit() const { return edit_; }
    CQComboEvents& events() const { return *events_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* combo_;
    QLineEdit* edit_;
    std::unique_ptr<CQCombo> list_;
    std::unique_ptr<CQComboEvents> events_;
};
