#pragma once

// The program's style: the desktop's own in every respect, except that the icons of the menu bar's
// and tool bars' extension buttons are made when first shown. Qt makes those buttons with every
// menu bar and tool bar and shows them only when the bar is too narrow for its items; reading
// their image files as the bar is made looks for image formats in every image plugin installed,
// a cost the main window's start would pay for a button it does not show.

#include <QProxyStyle>

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps base (and takes it over, as QProxyStyle does).
    explicit AppStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes the application's style, as the desktop or the command line chose it, an AppStyle over
// it. Called once, before the first window is made.
void InstallAppStyle();
