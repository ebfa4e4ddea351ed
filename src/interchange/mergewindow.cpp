/*
 * Two modal dialogs whose callers set public fields, call exec and read ReturnVal, which the
 * button handlers set. Merge needs WhichList, ItemName and RSMrgNames. Its exec builds the texts
 * from those fields, fills the type-ahead box from RSMrgNames and starts on the first row.
 * ReplacementName needs ReplaceType and ReplaceName set, then a LoadRecords call that returns
 * true, because only LoadRecords gives the box the list that exec refills.
 */
#include "interchange/mergewindow.h"

#include "interchange/listimport.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "resources/strings.h"
#include "ui/fixedsize.h"
#include "ui/typeaheadbox.h"
#include "ui/winpos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A read-only text box painted in the window colour, so it reads as a label but still scrolls once
// the text outgrows its fixed 90-pixel height.
QPlainTextEdit* explanationBox(QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QStringLiteral("Label1"));
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    box->setPalette(p);
    box->setFixedHeight(90);
    return box;
}

// This is the key column of the candidate recordset for a list. "Service Items" uses "Item ID",
// "Classes" uses "ID", and any other list uses "Name ID". nameColumnOf below splits the lists the
// same way.
QString idColumnOf(const QString& list) {
    if (list == QLatin1String("Service Items"))
        return QStringLiteral("Item ID");
    if (list == QLatin1String("Classes"))
        return QStringLiteral("ID");
    return QStringLiteral("Name ID");
}

QString nameColumnOf(const QString& list) {
    return list == QLatin1String("Service Items") || list == QLatin1String("Classes")
               ? QStringLiteral("Name")
               : QStringLiteral("NameStr");
}

} // namespace

Merge::Merge(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Merge"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(LoadResString(15000));
    Label1 = explanationBox(this);
    Frame1 = new QLabel(LoadResString(15004), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Combo1 = new TypeAheadBox(QStringLiteral("Combo1"), QStringLiteral("ComboEdit1"), this);
    // Captions are indexed by button number, not by position on screen.
    const int captions[5] = {15001, 15003, 1001, 5002, 15002};
    auto* buttons = new QHBoxLayout;
    // This order sets only the left-to-right placement, so Button[4] comes first. The index stays
    // each button's identity in the handlers below.
    for (int i : {4, 1, 0, 2, 3}) {
        Button[i] = new QPushButton(LoadResString(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        // With auto-default off, Enter presses only Button[4], whichever button has focus.
        Button[i]->setAutoDefault(false);
        buttons->addWidget(Button[i]);
    }
    Button[4]->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Frame1);
    layout->addWidget(Combo1);
    layout->addLayout(buttons);
    // Buttons 0, 1 and 3 give 1, 3 and 2. Only the last one rejects, which matches what closing
    // without a button gives.
    connect(Button[0], &QPushButton::clicked, this, [this] {
        ReturnVal = 1;
        accept();
    });
    connect(Button[1], &QPushButton::clicked, this, [this] {
        ReturnVal = 3;
        accept();
    });
    connect(Button[3], &QPushButton::clicked, this, [this] {
        ReturnVal = 2;
        reject();
    });
    connect(Button[2], &QPushButton::clicked, this,
            [] { platform::HelpService::instance().showContext(1000); });
    // The key comes from the selected row's key column, so ReplacementID holds a choice only when
    // ReturnVal is 0.
    connect(Button[4], &QPushButton::clicked, this, [this] {
        ReplacementID = Combo1->list().ItemData();
        ReturnVal = 0;
        accept();
    });
    FixDialogSize(this, 420);
}

// The box is refilled from RSMrgNames on every call, so the fields must be set before each exec.
int Merge::exec() {
    ItemType = interchange::listItemType(WhichList);
    setWindowTitle(interchange::mergeTitle(ItemType));
    Label1->setPlainText(interchange::mergeExplanation(ItemType, ItemName));
    Frame1->setText(interchange::mergeListLabel(ItemType));
    Combo1->setList(RSMrgNames, nameColumnOf(WhichList), idColumnOf(WhichList));
    Combo1->list().ReFill();
    Combo1->list().setListIndex(0);
    ReturnVal = 2; // closing the window any other way cancels
    CWinPos::Center(this);
    QDialog::exec();
    return ReturnVal;
}

ReplacementName::ReplacementName(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReplacementName"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(LoadResString(10500));
    Label1 = explanationBox(this);
    Label2 = new QLabel(LoadResString(10501), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Combo1 = new TypeAheadBox(QStringLiteral("Combo1"), QStringLiteral("ComboEdit1"), this);
    const int captions[3] = {501, 5002, 1001};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        Button[i] = new QPushButton(LoadResString(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        Button[i]->setAutoDefault(false);
        buttons->addWidget(Button[i]);
    }
    Button[0]->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Combo1);
    layout->addLayout(buttons);
    connect(Button[0], &QPushButton::clicked, this, [this] {
        ReturnVal = Combo1->list().ItemData();
        accept();
    });
    connect(Button[1], &QPushButton::clicked, this, [this] {
        ReturnVal = -1;
        reject();
    });
    connect(Button[2], &QPushButton::clicked, this,
            [] { platform::HelpService::instance().showContext(1900); });
    FixDialogSize(this, 420);
}

// When ReplaceType is neither 100 nor 101, the title is empty: the user is told and false is
// returned before the candidates are stored. With no rows it also returns false, but by then the
// texts are already set.
bool ReplacementName::LoadRecords(const dao::Recordset& candidates) {
    const QString title = interchange::replacementTitle(ReplaceType);
    if (title.isEmpty()) {
        ShowMsg(LoadResString(10512));
        return false;
    }
    setWindowTitle(title);
    Label1->setPlainText(interchange::replacementExplanation(ReplaceType, ReplaceName));
    candidates_ = candidates;
    if (candidates_.RecordCount() <= 0)
        return false;
    // The box is bound to the member candidates_, not to the argument.
    Combo1->setList(candidates_, QStringLiteral("NameStr"), QStringLiteral("Name ID"));
    return true;
}

// Anything but Button[0] leaves -1, including Button[1] and closing the window.
int ReplacementName::exec() {
    Combo1->list().ReFill();
    Combo1->list().setListIndex(0);
    ReturnVal = -1;
    CWinPos::Center(this);
    QDialog::exec();
    return ReturnVal;
}
