#pragma once

// What every list shows of a node: its name and path as display text, its icon and kind
// text, its modification date. Sizes come from items/SizeText (byteCountText,
// allocatedSizeText, sharedStorageExplanation), re-exported here so a row needs one header.
//
// Nothing here touches the node's file: icons and kinds are decided by the name's extension
// alone, so a list of a hundred thousand rows, a FIFO or a file on a hung network mount
// costs no file-system call.

#include "items/SizeText.h"
#include "model/core/FileNode.h"

#include <QIcon>
#include <QString>

#include <optional>
#include <string_view>

namespace qv {

// Raw name or path bytes as text to draw: invalid UTF-8 becomes U+FFFD and control
// characters (a newline in a name) become U+FFFD too, so a name always stays on one line.
// The result is plain text; callers never hand it to a rich-text renderer.
QString displayText(std::string_view bytes);
QString displayName(const FileNode& node);
QString displayPath(const FileNode& node);

// A tool tip that shows `text` as written. Qt reads a tool tip that looks like markup as rich
// text, so a file named "<b>x</b>" would show in bold: such text is escaped into a rich text
// that reads as the original. Other text is returned as it is.
QString plainToolTip(const QString& text);

// The modification date as seconds since 1970; 0 for a node without a date.
double modificationSortKey(const FileNode& node);
// "Jan 5, 2024" in the user's locale (a medium date); the lists' "Modified" column.
QString mediumDateText(Timestamp date);
// The medium date and the short time: the information sheet and the preview.
QString mediumDateTimeText(Timestamp date);
// A node's "Modified" cell: its medium date, or an em dash when it has none.
QString modificationDateText(const FileNode& node);

// The icon cache's key: "d:" or "f:" followed by the lower-cased extension; empty for a
// name without extension, which takes a generic icon without a lookup.
QString iconKey(const FileNode& node);
// The row icon: the desktop theme's icon for the extension's type, else its generic icon,
// else one of ours. Cached per key for the life of the process (GUI thread only).
QIcon icon(const FileNode& node);
const QIcon& genericFolderIcon();
const QIcon& genericFileIcon();

// The kind column's text: the node's kind label ("Folder", "File" or the upper-cased
// extension), with the two words in the user's language.
QString kindLabelText(const FileNode& node);

// The kind in words: "Folder", the type's description for a known extension ("PNG image"),
// "XYZ File" for an unknown one, "File" without extension.
QString kindText(const FileNode& node);

} // namespace qv
