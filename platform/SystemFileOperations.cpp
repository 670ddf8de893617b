#include "platform/ErrorText.h"
#include "platform/FileCopier.h"
#include "platform/FileMover.h"
#include "platform/FileOperations.h"
#include "platform/Trash.h"

namespace qv {

namespace {

// Whatever a lower layer put into a message, the window gets one clean line.
FileOperationResult oneLine(FileOperationResult result) {
    result.message = oneLineText(result.message);
    return result;
}

// The file operations on this system's own file systems. Nothing here changes between
// calls: a call may run on any thread, one at a time.
class SystemFileOperations final : public FileOperations {
public:
    FileOperationResult moveToTrash(const std::string& path, const FileOperationControl& control) override {
        return oneLine(trash_.moveToTrash(path, control));
    }
    FileOperationResult moveItem(const std::string& path, const std::string& destination,
                                 const FileOperationControl& control) override {
        return oneLine(mover_.moveItem(path, destination, control));
    }
    FileOperationResult copyItem(const std::string& path, const std::string& destination,
                                 const FileOperationControl& control) override {
        return oneLine(copier_.copyItem(path, destination, control));
    }
    // Linux has no cloud file provider that keeps a file's data elsewhere and could drop the
    // local copy on request.
    FileOperationResult evictItem(const std::string&) override {
        return FileOperationResult::failure("Removing downloads is not supported on this system.");
    }
    bool supportsEviction() const override { return false; }

private:
    const Trash trash_ = Trash::forCurrentUser();
    const FileMover mover_;
    const FileCopier copier_;
};

} // namespace

std::unique_ptr<FileOperations> makeSystemFileOperations() {
    return std::make_unique<SystemFileOperations>();
}

} // namespace qv
