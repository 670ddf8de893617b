#include "platform/FileCopier.h"
#include "platform/FileMover.h"
#include "platform/FileOperations.h"
#include "platform/Trash.h"

namespace qv {

namespace {

// The file operations on this system's own file systems.
class SystemFileOperations final : public FileOperations {
public:
    FileOperationResult moveToTrash(const std::string& path, const FileOperationControl&) override {
        return trash_.moveToTrash(path);
    }
    FileOperationResult moveItem(const std::string& path, const std::string& destination,
                                 const FileOperationControl&) override {
        return mover_.moveItem(path, destination);
    }
    FileOperationResult copyItem(const std::string& path, const std::string& destination,
                                 const FileOperationControl&) override {
        return copier_.copyItem(path, destination);
    }
    // Linux has no cloud file provider that keeps a file's data elsewhere and could drop the
    // local copy on request.
    FileOperationResult evictItem(const std::string&) override {
        return FileOperationResult::failure("Removing downloads is not supported on this system.");
    }
    bool supportsEviction() const override { return false; }

private:
    Trash trash_ = Trash::forCurrentUser();
    FileMover mover_;
    FileCopier copier_;
};

} // namespace

std::unique_ptr<FileOperations> makeSystemFileOperations() {
    return std::make_unique<SystemFileOperations>();
}

} // namespace qv
