#include "app/HelpWindow.h"

#include "items/WindowCloseKeys.h"
#include "platform/RegularFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr const char* kFrameKey = "HelpWindow/geometry";

// Keeps its frame between runs in `settings` when there are any, like a window with a frame
// autosave name.
class HelpFrame : public QWidget {
public:
    explicit HelpFrame(QPointer<QSettings> settings) : QWidget(nullptr, Qt::Window), settings_(settings) {
        // The program ends with its main window, help open or not.
        setAttribute(Qt::WA_QuitOnClose, false);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (settings_)
            settings_->setValue(kFrameKey, saveGeometry());
        // Closing only hides the window; it comes back as it was.
        hide();
        event->ignore();
    }

private:
    QPointer<QSettings> settings_;
};

// A page in the resources, or a regular file: anything else in a page's place (a FIFO would
// hold the window up while it is read) is passed over.
bool isPage(const QString& path) {
    if (path.startsWith(u':'))
        return QFile::exists(path);
    return fileKindAt(QFile::encodeName(path).toStdString()) == FileKind::regular;
}

} // namespace

QStringList HelpWindowController::defaultPagePaths() {
    return {QStringLiteral(":/Quorvane-Help.html"), QStringLiteral(":/Help/Quorvane-Help.html")};
}

HelpWindowController::HelpWindowController(QStringList pagePaths,
                                           std::function<void(const QUrl&)> openExternal, QObject* parent)
    : QObject(parent), pagePaths_(std::move(pagePaths)), openExternal_(std::move(openExternal)) {
    if (!openExternal_)
        openExternal_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

HelpWindowController::~HelpWindowController() {
    // The frame has no parent, so it must be deleted here; the browser goes with it as its child.
    // Deleting null, when no window was made, does nothing.
    delete window_.data();
}

bool HelpWindowController::isExternalLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

void HelpWindowController::setFrameSettings(QSettings* settings) {
    frameSettings_ = settings;
}

void HelpWindowController::showHelp() {
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    QString page;
    for (const QString& path : pagePaths_)
        if (isPage(path)) {
            page = path;
            break;
        }
    if (page.isEmpty()) {
        QApplication::beep();
        return;
    }

    auto* frame = new HelpFrame(frameSettings_);
    frame->setObjectName(QStringLiteral("helpWindow"));
    frame->setWindowTitle(tr("Quorvane Help"));
    addCloseKeys(frame);
    browser_ = new QTextBrowser(frame);
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindowController::linkClicked);
    // A resource page resolves its pictures and style sheets next to itself.
    browser_->setSource(page.startsWith(u':') ? QUrl(QStringLiteral("qrc") + page)
                                              : QUrl::fromLocalFile(page));
    ++loadCount_;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);

    frame->resize(720, 640);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        frame->move(screen->availableGeometry().center() - frame->rect().center());
    const QByteArray saved = frameSettings_ ? frameSettings_->value(kFrameKey).toByteArray() : QByteArray();
    if (!saved.isEmpty())
        frame->restoreGeometry(saved);
    window_ = frame;
    frame->show();
    frame->raise();
    frame->activateWindow();
}

void HelpWindowController::linkClicked(const QUrl& url) {
    if (isExternalLink(url)) {
        openExternal_(url);
        return;
    }
    // A link within the page may be a bare "#topic" or the page's full address with a fragment.
    // Both only scroll, without loading the page again.
    if (url.hasFragment() &&
        (url.path().isEmpty() || url.matches(browser_->source(), QUrl::RemoveFragment))) {
        browser_->scrollToAnchor(url.fragment());
        return;
    }
    // Other pages of the help, if it ever has several; nothing outside it is opened.
    if (url.isRelative() || url.scheme() == u"qrc")
        browser_->setSource(browser_->source().resolved(url));
}

} // namespace qv
