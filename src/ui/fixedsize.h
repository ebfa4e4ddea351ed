#pragma once

class QDialog;

// Gives a dialog whose contents never change size a fixed size with no maximise button: at least
// minWidth wide (and as wide as its contents ask), as tall as its layout needs at that width.
void FixDialogSize(QDialog* dialog, int minWidth = 0);
