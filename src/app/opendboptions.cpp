/*
 * Builds a modal choice of three radio options with OK, Cancel and Help buttons, and records the
 * choice in ReturnVal before closing. OK stores the index of the checked option and accepts.
 * Cancel stores -1 and rejects. Help opens a help context and leaves the dialog open.
 */
#include "app/opendboptions.h"

#include "platform/help.h"
#include "resources/strings.h"
#include "ui/fixedsize.h"
#include "ui/winpos.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

OpenDBOptions::OpenDBOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OpenDBOptions"));
    setWindowTitle(LoadResString(9000));
    auto* layout = new QVBoxLayout(this);
    const int captions[3] = {9003, 9002, 9001};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(LoadResString(captions[i]), this);
        option->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        layout->addWidget(option);
        Option1[static_cast<size_t>(i)] = option;
    }
    // One option is checked from the start and all three share a parent, so Qt's auto-exclusive
    // radio buttons keep exactly one checked and OK always finds an index.
    Option1[0]->setChecked(true);

    auto* buttons = new QHBoxLayout;
    const int buttonCaptions[3] = {501, 5002, 1001};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(LoadResString(buttonCaptions[i]), this);
        button->setObjectName(QStringLiteral("Button(%1)").arg(i));
        buttons->addWidget(button);
        Button[static_cast<size_t>(i)] = button;
    }
    layout->addLayout(buttons);
    Button[0]->setDefault(true);

    connect(Button[0], &QPushButton::clicked, this, [this] {
        for (int i = 0; i < 3; ++i)
            if (Option1[static_cast<size_t>(i)]->isChecked())
                ReturnVal = i;
        accept();
    });
    connect(Button[1], &QPushButton::clicked, this, [this] {
        ReturnVal = -1;
        reject();
    });
    connect(Button[2], &QPushButton::clicked, this,
            [] { platform::HelpService::instance().showContext(100); });
    FixDialogSize(this);
    CWinPos::Center(this);
}
