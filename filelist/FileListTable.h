#pragma once

#include "items/CleanupRules.h"

#include <QTableView>

#include <optional>

namespace qv {

// The folder list's table widget. It reports what the user does to a row with the modifier
// keys of that very event, rather than leaving it to the selection: in a single-selection
// table a click on the selected row changes nothing, and a Ctrl-click would even deselect it,
// so rules applied on selection changes would never see those clicks. Mouse clicks always
// select the clicked row (Ctrl does not deselect it); moves of the current row by the
// navigation keys are reported with the key's modifiers, other moves (the type-ahead search)
// as plain ones. Clicks on the checkbox column only toggle the checkbox, a right click only
// asks for the menu; neither changes the selection. Space toggles the current row's
// checkbox; the Menu key and Shift+F10 ask for its menu.
class FileListTable : public QTableView {
    Q_OBJECT

public:
    explicit FileListTable(QWidget* parent = nullptr);
    ~FileListTable() override;

    static constexpr int kRowHeight = 24;

Q_SIGNALS:
    // A left-button press on a row outside the checkbox column, after it was selected.
    void rowPressed(int row, ClickModifiers modifiers);
    // A click on the row's checkbox, or Space on the current row.
    void checkboxClicked(int row);
    void rowDoubleClicked(int row);
    // The keyboard moved the current row.
    void keyboardMovedTo(int row, ClickModifiers modifiers);
    void goBackRequested();
    void drillInRequested();
    // The pointer entered the name cell of `row`, or left every name cell (none).
    void nameHoverChanged(std::optional<int> row);
    void contextMenuRequestedForRow(int row, const QPoint& globalPosition);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void setHoveredRow(std::optional<int> row);

    std::optional<ClickModifiers> keyModifiers_;
    std::optional<int> pressedCheckboxRow_;
    std::optional<int> hoveredRow_;
};

} // namespace qv
