#pragma once

#include <QObject>

#include <functional>
#include <string>

class QSocketNotifier;

namespace qv {

// Tells its owner when a volume is mounted or unmounted.
//
// The kernel flags the mount table file as changed (an exceptional condition on poll) after
// every mount and unmount. Each notice schedules one report for the next turn of the event
// loop; notices that arrive before that report merge into it, so a burst of mount changes
// (a disk with several partitions, a desktop mounting helpers at login) rebuilds the volume
// list once instead of once per mount.
//
// Lives on the thread that owns it (the GUI thread); the report runs there too.
class VolumeWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kMountInfoPath = "/proc/self/mountinfo";

    // `onChange` runs on every report, before `changed` is emitted; it may be empty.
    explicit VolumeWatcher(std::function<void()> onChange = {}, std::string mountInfoPath = kMountInfoPath,
                           QObject* parent = nullptr);
    ~VolumeWatcher() override;

    // Starts listening for notices. Calling it again starts over on a fresh descriptor.
    // Returns false when the mount table can't be opened; no notices arrive then.
    bool start();
    bool isWatching() const { return fd_ >= 0; }

    // What a kernel notice runs; public so that tests can stand in for the kernel.
    void noticeMountTableChange();

Q_SIGNALS:
    void changed();

private:
    void stop();
    void report();

    std::function<void()> onChange_;
    std::string mountInfoPath_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool reportPending_ = false;
};

} // namespace qv
