/*
 * Each closing key becomes a shortcut owned by the window and wired to its close().
 */
#include "items/WindowCloseKeys.h"

#include <QShortcut>
#include <QWidget>

namespace qv {

void addCloseKeys(QWidget* window, std::initializer_list<QKeySequence> extra) {
    std::vector<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // A key repeated here would stop closing the window: Qt then emits activatedAmbiguously
    // instead of activated.
    keys.insert(keys.end(), extra.begin(), extra.end());
    for (const QKeySequence& sequence : keys) {
        auto* shortcut = new QShortcut(sequence, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

} // namespace qv
