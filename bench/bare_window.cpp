// A bare Qt program: a main window with one list box, shown, then its event loop. Started by
// mainwindow_bench beside Chronel, as its baseline.

#include "bare_window.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    bench::buildBareWindow(window);
    window.show();
    return QApplication::exec();
}
