#pragma once

#include "store/engine/dao.h"

#include <QDialog>

class QPlainTextEdit;
class QLabel;
class QPushButton;
class TypeAheadBox;

// "Replace <item>": an entry in use that the imported lists no longer have. The user picks a
// replacement among the entries seen in the import, keeps it, keeps all, or cancels the import.
class Merge : public QDialog {
    Q_OBJECT
public:
    explicit Merge(QWidget* parent = nullptr);

    QString WhichList;
    QString ItemName;
    qint32 ItemID = 0;
    QString ItemType;
    dao::Recordset RSMrgNames;
    // 0 Replace (ReplacementID is the choice), 1 Keep All, 2 Cancel, 3 Keep.
    int ReturnVal = 2;
    qint32 ReplacementID = -1;

    int exec() override;

    QPlainTextEdit* Label1;
    QLabel* Frame1;
    TypeAheadBox* Combo1;
    QPushButton* Button[5];
};

// "Choose a Replacement Name": a name that moved lists while activities use it in a role it may
// no longer have.
class ReplacementName : public QDialog {
    Q_OBJECT
public:
    explicit ReplacementName(QWidget* parent = nullptr);

    int ReplaceType = 0;
    QString ReplaceName;
    qint32 ReturnVal = -1;
    // Takes the candidates and sets the texts for ReplaceType; false when there is no candidate.
    bool LoadRecords(const dao::Recordset& candidates);

    int exec() override;

    QPlainTextEdit* Label1;
    QLabel* Label2;
    TypeAheadBox* Combo1;
    QPushButton* Button[3];

private:
    dao::Recordset candidates_;
};
