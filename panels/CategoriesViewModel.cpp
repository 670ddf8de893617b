#include "panels/CategoriesViewModel.h"

namespace qv {

CategoriesViewModel::CategoriesViewModel(QObject* parent) : QObject(parent) {}

CategoriesViewModel::~CategoriesViewModel() = default;

void CategoriesViewModel::refresh(const FileNodePtr&) {
    Q_EMIT summariesChanged();
}

} // namespace qv
