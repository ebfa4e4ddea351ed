// A bare Qt program: a main window with one list box, shown, then its event loop. Started by
// mainwindow_bench beside Chronel, as its baseline.

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* current = new QComboBox(&window);
    window.setCentralWidget(current);
    window.resize(520, 120);
    current->addItem(QStringLiteral("Today's Activities"));
    window.show();
    return QApplication::exec();
}
