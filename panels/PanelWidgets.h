#pragma once

// Small pieces the three panels share: the thin strips above their lists, dividers, the
// caption font and the information sheet they open from a row's menu.

#include "items/Symbols.h"
#include "model/core/FileNode.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace qv {

class ItemInfoView;

// A strip above a list: 24 points high, on the window background, in the caption font.
class HeaderStrip : public QWidget {
    Q_OBJECT

public:
    explicit HeaderStrip(QWidget* parent = nullptr);
};

// A column layout on `widget` without margins or spacing: the panels stack their parts flush.
QVBoxLayout* makeFlushColumn(QWidget* widget);

// Pages that fill `widget`: a panel shows one of its states (placeholder, empty, list) at a time.
QStackedWidget* makeStatePages(QWidget* widget);

// The small font of captions, counts and strips, from the widget's own font.
QFont captionFont(const QFont& base);
// The smallest caption font, for badges.
QFont caption2Font(const QFont& base);

// A label in the secondary text colour, which follows palette changes.
QLabel* secondaryLabel(const QString& text, QWidget* parent);

// The quiet caption a panel shows while its figures are being worked out off the GUI thread:
// "Updating…" in the secondary colour and the caption font, hidden until asked for.
QLabel* makeUpdatingLabel(QWidget* parent);

// A panel's empty state: a large symbol over a line of text, both in the secondary colour,
// centred in all the space there is. `extra`, when given, goes below them (a button).
QWidget* makeEmptyState(Symbol symbol, const QString& text, QWidget* parent, QWidget* extra = nullptr,
                        int spacing = 8);

// Opens the information sheet of `node`, window-modal over `parent`, in place of `open`
// when one is still showing; its Done closes it. Returns the sheet.
QPointer<ItemInfoView> openItemInfo(const FileNodePtr& node, QWidget* parent, QPointer<ItemInfoView> open);

} // namespace qv
