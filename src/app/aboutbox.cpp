/*
 * Builds the About dialog as one column of word-wrapped labels with the program's name, version,
 * company and fixed notes, then a default OK button that accepts it, before fixing its size and
 * centring it. companyText is static, so it can be read without the dialog.
 */
#include "app/aboutbox.h"

#include "appinfo.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "ui/fixedsize.h"
#include "ui/winpos.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(LoadResString(500));
    auto* layout = new QVBoxLayout(this);
    // Each label belongs to the dialog and is added in call order, so the n of Label(n) counts the
    // labels from the top.
    auto addLabel = [&](const QString& name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    addLabel(QStringLiteral("Label(0)"), QStringLiteral("Chronel"));
    addLabel(QStringLiteral("Label(1)"), LoadResString(505) + QStringLiteral(CHRONEL_VERSION));
    addLabel(QStringLiteral("Label(2)"), companyText());
    addLabel(QStringLiteral("Label(3)"),
             QStringLiteral("A time tracker that works beside Halvern Accounts."));
    addLabel(QStringLiteral("Label(4)"),
             QStringLiteral("Halvern Accounts and Vantoro are trademarks of their owner."));
    addLabel(QStringLiteral("Label(5)"), QStringLiteral("Timer files are kept in SQLite databases."));
    auto* ok = new QPushButton(LoadResString(501), this);
    ok->setObjectName(QStringLiteral("Button(0)"));
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    FixDialogSize(this, 320);
    CWinPos::Center(this);
}

// Starts from the text of string 507 and replaces it with the first Company Info record's
// CompanyName only when a file is open and that table has rows. NullToStr turns a null name into
// text. The snapshot is closed before the prefix from string 508 is added.
QString AboutBox::companyText() {
    QString company = LoadResString(507);
    if (App().TimerFileOpen) {
        auto info = GetRecordSet(QStringLiteral("Company Info"), dao::dbOpenSnapshot);
        if (info.RecordCount() > 0)
            company = NullToStr(info.value(QStringLiteral("CompanyName")));
        info.Close();
    }
    return LoadResString(508) + company;
}
