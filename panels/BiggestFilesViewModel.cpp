#include "panels/BiggestFilesViewModel.h"

namespace qv {

BiggestFilesViewModel::BiggestFilesViewModel(QObject* parent) : QObject(parent) {}

BiggestFilesViewModel::~BiggestFilesViewModel() = default;

void BiggestFilesViewModel::refresh(const FileNodePtr&, int64_t) {
    Q_EMIT entriesChanged();
}

} // namespace qv
