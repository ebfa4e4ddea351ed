#include "app/prefsdialogs.h"

#include "ui/qcombo.h"
#include "store/timerfile.h"
#include "ui/winpos.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kStartup = QStringLiteral("Prefs - Startup");

std::array<QPushButton*, 3> addButtons(QDialog* dialog, QBoxLayout* layout, int helpContext) {
    std::array<QPushButton*, 3> buttons{};
    auto* row = new QHBoxLayout;
    row->addStretch();
    const int captions[3] = {501, 5002, 1001};
    for (int i = 0; i < 3; ++i) {
        buttons[static_cast<size_t>(i)] = new QPushButton(LoadResString(captions[i]), dialog);
        buttons[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        row->addWidget(buttons[static_cast<size_t>(i)]);
    }
    layout->addLayout(row);
    buttons[0]->setDefault(true);
    QObject::connect(buttons[1], &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(buttons[2], &QPushButton::clicked, dialog,
                     [helpContext] { platform::HelpService::instance().showContext(helpContext); });
    return buttons;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// RememberActs

RememberActs::RememberActs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RememberActs"));
    setWindowTitle(LoadResString(10000));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Enter the number of days for which activities will be appended to the "
                                       "Activity Templates section of the Current Activity List."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    Text1 = new QLineEdit(QString::number(Prefs().RecentDays), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(6);
    layout->addWidget(Text1);
    Button = addButtons(this, layout, 1200);
    connect(Button[0], &QPushButton::clicked, this, &RememberActs::save);
    resize(360, sizeHint().height());
    CWinPos::Center(this);
}

bool RememberActs::ParseRecentDays(const QString& text, int* days) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 32000)
        return false;
    *days = static_cast<int>(std::nearbyint(value)); // halves go to the even neighbour
    return true;
}

void RememberActs::save() {
    int days = 0;
    if (!ParseRecentDays(Text1->text(), &days)) {
        ShowMsg(LoadResString(10001));
        return;
    }
    Prefs().RecentDays = days;
    CPrefs::SaveStrSetting(kStartup, QStringLiteral("RecentDays"), platform::numText(static_cast<qint64>(days)));
    accept();
}

// ---------------------------------------------------------------------------------------------
// DefaultName

DefaultName::DefaultName(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DefaultName"));
    setWindowTitle(LoadResString(5000));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Choose the name of the person whose time is to be tracked. This is usually "
                                       "your name."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);

    // The overlay lies over the combo box's own text, so both share one place in the layout.
    auto* pair = new QWidget(this);
    pair->setObjectName(QStringLiteral("ComboPair"));
    Combo1 = new QComboBox(pair);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setFocusPolicy(Qt::ClickFocus);
    ComboEdit1 = new QLineEdit(pair);
    ComboEdit1->setObjectName(QStringLiteral("ComboEdit1"));
    auto* pairLayout = new QVBoxLayout(pair);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    pairLayout->addWidget(Combo1);
    layout->addWidget(pair);

    Check1 = new QCheckBox(LoadResString(5001), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(Check1);
    Button = addButtons(this, layout, 1100);
    connect(Button[0], &QPushButton::clicked, this, &DefaultName::save);

    names_ = std::make_unique<CQCombo>();
    names_->setCombo(Combo1);
    names_->setEdit(ComboEdit1);
    names_->setParentHwnd(pair);
    names_->setNameStr(LoadResString(5005));
    names_->setIDStr(LoadResString(5006));
    names_->setRecordSet(GetRecordSet(QStringLiteral("Employees Vendors And Other Names"), dao::dbOpenDynaset));
    events_ = std::make_unique<CQComboEvents>(*names_);
    // after the pair has moved its recordset to the chosen entry
    connect(Combo1, &QComboBox::currentIndexChanged, this, &DefaultName::nameChosen);
    Check1->setChecked(Prefs().Billable != 0);
    setTabOrder(ComboEdit1, Check1);
    resize(380, sizeHint().height());
    CWinPos::Center(this);
}

DefaultName::~DefaultName() {
    disconnect(Combo1, nullptr, this, nullptr);
    events_.reset();
    dao::Recordset rs = names_->RecordSet();
    names_.reset();
    rs.Close();
}

void DefaultName::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    names_->AlignEditControl();
    names_->ReFill();
    names_->FindFirst(Prefs().DefaultName);
    ComboEdit1->setFocus();
}

void DefaultName::nameChosen() {
    if (Combo1->currentIndex() < 0)
        return;
    try {
        const qint32 id = names_->ItemData();
        dao::Recordset rs = names_->RecordSet();
        rs.FindFirst(LoadResString(4506) + QString::number(id));
        if (!rs.NoMatch())
            Check1->setChecked(rs.value(QStringLiteral("Type")).toInt() != 2);
    } catch (const dao::DbError&) {
        // no entry is chosen
    }
}

void DefaultName::save() {
    auto& prefs = Prefs();
    prefs.DefaultName = ComboEdit1->text();
    if (prefs.DefaultName.isEmpty()) {
        if (!CPrefs::GetStrSetting(kStartup, QStringLiteral("DefaultName"), QString()).isEmpty())
            CPrefs::DeleteStrSetting(kStartup, QStringLiteral("DefaultName"));
    } else {
        CPrefs::SaveStrSetting(kStartup, QStringLiteral("DefaultName"), prefs.DefaultName);
    }
    prefs.Billable = Check1->isChecked() ? 1 : 0;
    CPrefs::SaveStrSetting(kStartup, QStringLiteral("Billable"), platform::numText(static_cast<qint64>(prefs.Billable)));
    accept();
}
