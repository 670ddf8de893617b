// Plain stand-ins for the panels still to be built.
#include "panels/SystemJunkView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

namespace {

// `view` must not have a layout yet, since the constructor of QVBoxLayout installs the new one on
// it. The view owns the layout and the label, so neither is deleted by hand.
void addCaption(QWidget* view, const QString& text) {
    auto* layout = new QVBoxLayout(view);
    auto* label = new QLabel(text, view);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

} // namespace

SystemJunkView::SystemJunkView(SystemJunkViewModel*, CleanupListStore*, SettingsStore*, Callbacks callbacks,
                               QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    addCaption(this, tr("System Junk"));
}
SystemJunkView::~SystemJunkView() = default;
void SystemJunkView::setIsThisMac(bool) {}

} // namespace qv
