#include "panels/SystemJunkViewModel.h"

namespace qv {

SystemJunkViewModel::SystemJunkViewModel(QObject* parent) : QObject(parent) {}

SystemJunkViewModel::~SystemJunkViewModel() = default;

void SystemJunkViewModel::update(const FileNodePtr&, CleanupListStore*, int64_t, int64_t) {}

} // namespace qv
