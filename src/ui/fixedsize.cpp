#include "ui/fixedsize.h"

#include <QDialog>
#include <QLayout>

#include <algorithm>

void FixDialogSize(QDialog* dialog, int minWidth) {
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    QLayout* layout = dialog->layout();
    if (layout)
        layout->activate();
    const int width = std::max(minWidth, dialog->sizeHint().width());
    // Wrapped labels grow downwards as the width shrinks: ask the layout for the height that width needs.
    const int height = layout && layout->hasHeightForWidth()
                           ? std::max(layout->totalHeightForWidth(width), dialog->minimumSizeHint().height())
                           : dialog->sizeHint().height();
    dialog->setFixedSize(width, height);
}
