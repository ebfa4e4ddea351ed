#pragma once

#include <QString>

class QWidget;

// Window placement in the settings store: "Left", "Top", "Height" and "Width" in twips, in the
// section named by the window's objectName, or that name, a space and a description. The position
// is the outer (frame) position; height and width are the window's own size.
class CWinPos {
public:
    static void SavePosEx(QWidget* MyForm, const QString& Desc);
    // Reads the placement back and puts the window back at 100 twips from the screen's edge where
    // it would lie off the screen. Where nothing is stored the window keeps its size and its place
    // once shown or moved; one never placed is centred over its parent window (or the screen).
    static void GetPosEx(QWidget* MyForm, const QString& Desc);
    static void SavePos(QWidget* MyForm) { SavePosEx(MyForm, QString()); }
    static void GetPos(QWidget* MyForm) { GetPosEx(MyForm, QString()); }
    // Centres a window in the normal state on the screen; a minimised, maximised or full-screen
    // window stays where it is.
    static void Center(QWidget* MyForm);
};
