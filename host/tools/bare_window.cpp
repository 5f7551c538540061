// A bare Qt window, the yardstick for the program's start-up time and memory
// (scripts/measure-startup).
#include "startup_probe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(1320, 860);
    kwantel::host::startup::watch(window);
    window.show();
    return QApplication::exec();
}
