// The program as main() runs it, with one external volume whose file system hangs, quit a
// moment after it started: the test that starts it looks at whether the process ends.
//   quit_probe <hung mount point> <state folder>

#include "app/QuorvaneApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string hung = argv[1];
    const QString state = QString::fromLocal8Bit(argv[2]);
    QApplication application(argc, argv);

    qv::QuorvaneApp::Environment environment;
    QDir().mkpath(state + QStringLiteral("/favorites"));
    QFile table(state + QStringLiteral("/mountinfo"));
    table.open(QIODevice::WriteOnly);
    table.close();
    environment.sidebar.favoritesFolder = state + QStringLiteral("/favorites");
    environment.sidebar.mountTable.mountInfo = QFile::encodeName(table.fileName()).toStdString();
    environment.sidebar.listVolumes = [hung] {
        qv::MountedVolume volume;
        volume.mountPoint = hung;
        volume.name = "hung";
        volume.location = qv::VolumeLocation::external;
        return std::vector<qv::MountedVolume>{volume};
    };
    // The capacity reader is the program's own.
    environment.settingsPath = state + QStringLiteral("/settings.ini");
    environment.window.openUrl = [](const QUrl&) {};

    auto app = std::make_unique<qv::QuorvaneApp>(std::move(environment));
    app->show();
    // As the File menu's Quit does; the test times the end of the process from this line.
    QTimer::singleShot(400, &application, [] {
        std::fputs("quitting\n", stdout);
        std::fflush(stdout);
        QApplication::closeAllWindows();
    });
    const int status = application.exec();
    qv::endProcess(std::move(app), status);
}
