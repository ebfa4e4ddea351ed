#pragma once

// A one-time explanation window (ImportGuide, ExportGuide, UseActGuide): a picture, the text,
// "&Don't show me this message again" (passed at once to COneTime for this window), Continue and
// Cancel, and Help where the window has a help topic. Centred; no close, minimise or maximise box.

#include <QDialog>

#include <array>

class QCheckBox;
class QPushButton;

class OneTimeGuide : public QDialog {
    Q_OBJECT
public:
    // name is the window's name, which is also its switch; helpContext 0 gives no Help button.
    OneTimeGuide(const QString& name, const QString& title, const QString& text, int helpContext,
                 QWidget* parent = nullptr);

    // False when loaded; true after Continue.
    bool ReturnVal = false;
    QCheckBox* Check1 = nullptr;
    // Continue, Cancel and Help (nullptr without a help topic).
    std::array<QPushButton*, 3> Command1{};
};
