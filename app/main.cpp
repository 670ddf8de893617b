// The program: one application object, one main window.
#include "app/QuorvaneApp.h"
#include "app/SupportLinks.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(qv::applicationVersion());
    QApplication::setDesktopFileName(QStringLiteral("quorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvane.png")));

    // Built after the names and version are set, so its constructor already sees them. Being
    // declared after the QApplication, it is destroyed before it, as widgets require.
    qv::QuorvaneApp app({});
    app.show();
    return application.exec();
}
