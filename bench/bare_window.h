#pragma once

// The bare window the start-up is measured against: a main window with one list box. The same in
// process (mainwindow_bench) and as a program of its own (bare_window).

#include <QComboBox>
#include <QMainWindow>

namespace bench {

// Returns the list box.
inline QComboBox* buildBareWindow(QMainWindow& window) {
    auto* current = new QComboBox(&window);
    window.setCentralWidget(current);
    window.resize(520, 120);
    current->addItem(QStringLiteral("Today's Activities"));
    return current;
}

} // namespace bench
