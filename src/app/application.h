#pragma once

#include <QApplication>

// The program's application object. A database failure that reaches the event loop is a damaged
// timer file, like any failure of the guarded operations: it goes to the repair flow, also while a
// FullDiskRaised of the work the event interrupts lives.
class ChronelApplication : public QApplication {
public:
    ChronelApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
