// The yardstick for the start-up benchmark: the least a Qt program with a window like Kalvora's
// does before its first frame (a main window with a menu bar, one tab and a status bar).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"), &app, &QApplication::quit);
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QLabel(QStringLiteral("A page")), QStringLiteral("Planning"));
    window.setCentralWidget(tabs);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(908, 640);
    window.show();
    return app.exec();
}
