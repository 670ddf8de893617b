#include "filelist/FileListViewModel.h"

namespace qv {

FileListViewModel::FileListViewModel(QObject* parent) : QObject(parent) {}

FileListViewModel::~FileListViewModel() = default;

void FileListViewModel::rebuild() {
    Q_EMIT rowsChanged();
}

} // namespace qv
