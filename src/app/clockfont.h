#pragma once

// The main window's clock face: Arial, bold, 28.5 points, as the window was drawn for.

#include <QFont>
#include <QString>
#include <QStringList>

// The family to ask for, given the installed families: Arial where it is installed, else the
// first installed face the desktop's font configuration accepts for Arial with the same metrics
// (Arimo, Liberation Sans, Albany, Albany AMT, in that order), else Arial, and the font
// configuration then chooses the face.
QString ClockFontFamily(const QStringList& installedFamilies);

// The clock's font, for the families installed here. Asking for an installed family directly
// finds the face that a request for Arial would end at, without Qt's search through the
// configuration's substitutes for a family that is not there.
QFont ClockFont();
