#include "model/VolumeWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace qv {

VolumeWatcher::VolumeWatcher(std::function<void()> onChange, std::string mountInfoPath, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)), mountInfoPath_(std::move(mountInfoPath)) {}

VolumeWatcher::~VolumeWatcher() {
    stop();
}

bool VolumeWatcher::start() {
    stop();
    fd_ = ::open(mountInfoPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    // The kernel resets the change mark when it reports it to poll, so the file need not be
    // read again to arm the next notice.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { noticeMountTableChange(); });
    return true;
}

void VolumeWatcher::stop() {
    if (notifier_) {
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void VolumeWatcher::noticeMountTableChange() {
    if (reportPending_)
        return;
    reportPending_ = true;
    QMetaObject::invokeMethod(this, &VolumeWatcher::report, Qt::QueuedConnection);
}

void VolumeWatcher::report() {
    // Cleared first: a notice that arrives while the owner rebuilds its list gets a report
    // of its own.
    reportPending_ = false;
    if (onChange_)
        onChange_();
    Q_EMIT changed();
}

} // namespace qv
