/*
 * Turns raw file-name bytes into text, and text into tool tips that keep their spaces and line
 * breaks.
 */
#include "app/PlainText.h"

namespace qv {

QString nameText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace qv
