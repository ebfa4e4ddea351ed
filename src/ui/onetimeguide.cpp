/*
 * Builds a guide dialog with an icon, the wrapped text, a check box whose clicks store the
 * window's switch at once through COneTime, and a row of buttons. Continue sets ReturnVal and
 * accepts, Cancel rejects, and Help, when there is one, opens the help context. The size is then
 * fixed and the dialog centred.
 */
#include "ui/onetimeguide.h"

#include "platform/help.h"
#include "resources/strings.h"
#include "ui/fixedsize.h"
#include "ui/onetime.h"
#include "ui/winpos.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

OneTimeGuide::OneTimeGuide(const QString& name, const QString& title, const QString& text, int helpContext,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Set first: the check box handler passes this dialog to SetStatus, which keys the switch by
    // this name.
    setObjectName(name);
    setWindowTitle(title);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    Check1 = new QCheckBox(LoadResString(7001), this);
    Check1->setObjectName(QStringLiteral("Check1"));

    const int captions[3] = {7002, 5002, 1001};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Two buttons without a help context, so Command1[2] stays nullptr, which the check before
    // connecting Help relies on.
    for (int i = 0; i < (helpContext != 0 ? 3 : 2); ++i) {
        auto* button = new QPushButton(LoadResString(captions[i]), this);
        button->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        // No button takes Enter of its own; only Continue, made default below, answers it.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        Command1[static_cast<size_t>(i)] = button;
    }
    Command1[0]->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Check1, 0, Qt::AlignLeft); // only its box and text take a click
    layout->addLayout(buttons);

    connect(Check1, &QCheckBox::clicked, this,
            [this](bool checked) { COneTime::SetStatus(this, checked ? 1 : 0); });
    connect(Command1[0], &QPushButton::clicked, this, [this] {
        ReturnVal = true;
        accept();
    });
    connect(Command1[1], &QPushButton::clicked, this, [this] {
        ReturnVal = false;
        reject();
    });
    if (Command1[2])
        connect(Command1[2], &QPushButton::clicked, this,
                [helpContext] { platform::HelpService::instance().showContext(helpContext); });
    // Called after the layout is complete, so the wrapped label's height is measured at the final
    // width of at least 360.
    FixDialogSize(this, 360);
    CWinPos::Center(this);
}
