// The program: one application object, one main window.
#include "app/QuorvaneApp.h"
#include "app/SupportLinks.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char** argv) {
    // Must exist before any widget or icon is made. The names follow before QuorvaneApp is built,
    // because a default QSettings finds its storage by them.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(qv::applicationVersion());
    QApplication::setDesktopFileName(QStringLiteral("quorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvane.png")));

    auto app = std::make_unique<qv::QuorvaneApp>(qv::QuorvaneApp::Environment{});
    app->show();
    const int status = application.exec();
    // Hands over the application object together with the event loop's status; `app` must not be
    // used after this.
    qv::endProcess(std::move(app), status);
}
