#pragma once

#include "model/core/FileNode.h"

#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace qv {

class QuorvaViewModel;

namespace breadcrumb_detail {
class CrumbButton;
class ChevronMark;
} // namespace breadcrumb_detail

// The thin bar above the map: home, back and forward buttons on the left, then the path
// from the scan root to the focused folder as clickable crumbs. It keeps no state of its
// own; it follows the model's root, focus and history and drives the model's focus.
//
// Child objects carry names for tests and accessibility: "homeButton", "backButton",
// "forwardButton", "crumb" for each crumb and "crumbChevron" for the mark after it (crumbs
// and marks beyond the current path are hidden).
class BreadcrumbView : public QWidget {
    Q_OBJECT

public:
    // `viewModel` must outlive the bar. `onHome` runs when the home button is clicked.
    BreadcrumbView(QuorvaViewModel* viewModel, std::function<void()> onHome, QWidget* parent = nullptr);
    ~BreadcrumbView() override;

    // The text of the crumb at `index` of the path: the node's name, or for the first
    // crumb with an empty name the node's full path. Bytes that are not UTF-8 show as
    // replacement characters; the node's name itself is never changed.
    static QString crumbTitle(const FileNode& node, size_t index);

private:
    void rebuildCrumbs();
    void updateHistoryButtons();

    QuorvaViewModel* viewModel_;
    std::function<void()> onHome_;
    QAbstractButton* homeButton_ = nullptr;
    QAbstractButton* backButton_ = nullptr;
    QAbstractButton* forwardButton_ = nullptr;
    QHBoxLayout* crumbLayout_ = nullptr;
    // Made as the path grows and reused afterwards; the ones past the path are hidden.
    std::vector<breadcrumb_detail::CrumbButton*> crumbs_;
    std::vector<breadcrumb_detail::ChevronMark*> chevrons_;
};

} // namespace qv
