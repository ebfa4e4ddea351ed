#pragma once

#include <QString>

class QWidget;

// Switches of the one-time message windows, kept in the open timer file: one field per window,
// named as the window, in "Prefs - One Time Messages"; "Y" shows the window, "N" does not, and a
// missing value means "Y".
class COneTime {
public:
    static bool IsEnabled(const QWidget* MyForm);
    static bool IsEnabled(const QString& formName);
    // State 1 (the "Don't show me this message again" box ticked) stores "N"; any other value "Y".
    // Callers pass the box's state as 0 or 1 (Qt's Qt::Checked is 2, which would store "Y").
    static void SetStatus(const QWidget* MyForm, int State);
    static void SetStatus(const QString& formName, int State);
};
