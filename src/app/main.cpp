#include "platform/qtservices.h"
#include "platform/settings.h"
#include "store/shared.h"
#include "store/state.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    platform::QtMessageService messages;
    platform::QtFileDialogService fileDialogs;
    platform::MessageService::install(&messages);
    platform::FileDialogService::install(&fileDialogs);

    auto& app = App();
    app.AppPath = GetAppPath();
    app.TemplateFilePath = app.AppPath + QStringLiteral("NewTimer.tdb");
    app.SampleFilePath = app.AppPath + QStringLiteral("Sample.tdb");

    QMainWindow window;
    window.setWindowTitle(QStringLiteral(" Chronel"));
    window.setCentralWidget(new QLabel(QStringLiteral("No Timer File Is Open ")));
    window.resize(519, 144);
    window.show();
    const int result = application.exec();
    platform::syncSettings();
    return result;
}
