#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

class QSettings;
class QTextBrowser;
class QWidget;

namespace qv {

// The help window: the help page that ships with the application, shown in a window of its
// own that is made once and then only shown again. Links to the web or to mail open in the
// user's programs; links inside the page stay in it.
class HelpWindowController : public QObject {
    Q_OBJECT

public:
    // Where the page is looked for, in order: the top of the resources, then their Help folder.
    static QStringList defaultPagePaths();

    // `openExternal` opens a link that leaves the page; empty: the desktop's handler.
    explicit HelpWindowController(QStringList pagePaths = defaultPagePaths(),
                                  std::function<void(const QUrl&)> openExternal = {},
                                  QObject* parent = nullptr);
    ~HelpWindowController() override;

    // Where the window's frame is kept between runs (the application's settings); without
    // any it is not kept.
    void setFrameSettings(QSettings* settings);
    // Shows the window, made on first use from the first of the page paths that is a
    // resource or a regular file; without a page it beeps and makes none.
    void showHelp();
    // The window once made (none before, or when no page was found).
    QWidget* window() const { return window_; }
    QTextBrowser* browser() const { return browser_; }
    // How often the page was loaded.
    int loadCount() const { return loadCount_; }

    // Whether a link leaves the page (web, mail) rather than moving within it.
    static bool isExternalLink(const QUrl& url);

private:
    void linkClicked(const QUrl& url);

    QStringList pagePaths_;
    std::function<void(const QUrl&)> openExternal_;
    QPointer<QWidget> window_;
    QPointer<QSettings> frameSettings_;
    QTextBrowser* browser_ = nullptr;
    int loadCount_ = 0;
};

} // namespace qv
