/*
 * Turns a node's name, path, date and extension into the text and icons that a list row shows.
 * Icons and kinds start from the lower-cased extension, which is matched as a glob in the MIME
 * database. icon() then tries the desktop theme, falls back to an icon drawn here, and keeps the
 * outcome in a cache under the key from iconKey(), so a repeated extension costs one hash lookup.
 * The database, the cache and the two generic icons are function-local statics, created on first
 * use and shared by later calls.
 */
#include "items/RowPresentation.h"

#include "items/PlainTextLabels.h"
#include "items/Symbols.h"
#include "model/core/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <cmath>

namespace qv {

QString displayText(std::string_view bytes) {
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // fromUtf8 has already replaced invalid sequences; this pass swaps control characters one for
    // one, so the length stays the same. "a\nb" becomes three characters with U+FFFD in the
    // middle. Surrogate pairs lie far above 0x20 and pass through intact.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar(QChar::ReplacementCharacter);
    return text;
}

QString displayName(const FileNode& node) {
    return displayText(node.name());
}

QString displayPath(const FileNode& node) {
    return isolatedPath(displayText(node.url()));
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping alone would not do, because rich text collapses runs of spaces and line breaks;
    // pre-wrap keeps them.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

double modificationSortKey(const FileNode& node) {
    // An undated node ties with one dated exactly at the start of 1970 and ranks above nodes with
    // earlier, negative dates.
    return node.modificationDate().value_or(0);
}

namespace {

QDateTime localDateTime(Timestamp date) {
    // floor rounds towards the past on both sides of 1970: -0.0005 s becomes -1 ms, where a bare
    // cast would give 0.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date * 1000)));
}

// The locale's long date without the weekday and with the month abbreviated: "Jan 5, 2024"
// in the US, "5 Jan 2024" in Britain. Qt offers no medium style of its own.
QString mediumDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The longer patterns go first so the weekday takes its comma and space with it. "dddd, MMMM
    // d, yyyy" becomes "MMMM d, yyyy" here and "MMM d, yyyy" below; removing the bare "dddd" first
    // would leave a leading comma.
    for (const QString& weekday : {QStringLiteral("dddd, "), QStringLiteral("dddd "),
                                   QStringLiteral(", dddd"), QStringLiteral("dddd")})
        format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

QString mediumDateText(Timestamp date) {
    const QLocale locale;
    return locale.toString(localDateTime(date).date(), mediumDateFormat(locale));
}

QString mediumDateTimeText(Timestamp date) {
    const QLocale locale;
    const QDateTime dateTime = localDateTime(date);
    // Both values go into one arg() call, which fills the two places in a single pass, and a
    // translation can put the time before the date.
    return QCoreApplication::translate("RowPresentation", "%1 at %2")
        .arg(locale.toString(dateTime.date(), mediumDateFormat(locale)),
             locale.toString(dateTime.time(), QLocale::ShortFormat));
}

QString modificationDateText(const FileNode& node) {
    if (const auto date = node.modificationDate())
        return mediumDateText(*date);
    return QStringLiteral("\u2014");
}

namespace {

QString lowerExtension(const FileNode& node) {
    return displayText(pathExtension(node.name())).toLower();
}

// The type of an extension by its glob alone: mimeTypeForFile's default mode would open
// the file to read its content.
QMimeType mimeTypeForExtension(const QString& extension) {
    static const QMimeDatabase database;
    // The glob needs a whole file name, so "png" is looked up as "x.png". An extension without a
    // match yields the default type, which callers test with isDefault().
    return database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
}

// Our own icons for desktops without an icon theme: a folder, and a page whose band tells
// the broad kind of content.
QIcon drawnIcon(bool isFolder, const QColor& band) {
    static constexpr int kSizes[] = {16, 32, 64};
    return paintedIcon(kSizes, 1, [&](QPainter& p, const QRectF& square) {
        p.setRenderHint(QPainter::Antialiasing);
        // From here on coordinates are in a 16-unit square whatever the icon size; at 64 pixels
        // the factor is 4, so the 0.6 pen becomes 2.4 wide.
        p.scale(square.width() / 16.0, square.height() / 16.0);
        if (isFolder) {
            QPainterPath back;
            back.addRoundedRect(QRectF(1, 2.5, 6.5, 4), 1, 1);
            p.fillPath(back, QColor(0x4a, 0x90, 0xd9));
            QPainterPath front;
            front.addRoundedRect(QRectF(1, 4, 14, 9.5), 1.2, 1.2);
            p.fillPath(front, QColor(0x6c, 0xb0, 0xf0));
            p.setPen(QPen(QColor(0x3a, 0x7c, 0xc4), 0.6));
            p.drawPath(front);
        } else {
            QPainterPath page;
            page.moveTo(3, 1);
            page.lineTo(9.8, 1);
            page.lineTo(13, 4.2);
            page.lineTo(13, 15);
            page.lineTo(3, 15);
            page.closeSubpath();
            p.fillPath(page, QColor(0xfa, 0xfa, 0xfa));
            p.fillRect(QRectF(3, 10, 10, 3), band);
            p.setPen(QPen(QColor(0x8a, 0x8a, 0x8a), 0.6));
            p.drawPath(page);
            QPainterPath fold;
            fold.moveTo(9.8, 1);
            fold.lineTo(9.8, 4.2);
            fold.lineTo(13, 4.2);
            p.drawPath(fold);
        }
    });
}

QColor bandFor(const QMimeType& type) {
    const QString name = type.name();
    if (name.startsWith(QLatin1String("image/")))
        return QColor(0x3f, 0xb0, 0x8f);
    if (name.startsWith(QLatin1String("audio/")))
        return QColor(0xe0, 0x5a, 0x8c);
    if (name.startsWith(QLatin1String("video/")))
        return QColor(0x8a, 0x5c, 0xd6);
    // The inheritance test also catches text formats whose name starts with "application/". The
    // tests run in order, so such a type takes the text colour before the archive test sees it.
    if (name.startsWith(QLatin1String("text/")) || type.inherits(QStringLiteral("text/plain")))
        return QColor(0x6f, 0x86, 0xa6);
    if (name == QLatin1String("application/pdf"))
        return QColor(0xd9, 0x4b, 0x3f);
    if (type.inherits(QStringLiteral("application/zip")) || name.contains(QLatin1String("compressed")) ||
        name.contains(QLatin1String("archive")) || name.contains(QLatin1String("tar")) ||
        name == QLatin1String("application/gzip"))
        return QColor(0xb0, 0x84, 0x4c);
    return QColor(0xa8, 0xa8, 0xa8);
}

QIcon themeIcon(std::initializer_list<QString> names) {
    for (const QString& name : names)
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return {};
}

} // namespace

const QIcon& genericFolderIcon() {
    static const QIcon icon = [] {
        QIcon theme = themeIcon({QStringLiteral("folder"), QStringLiteral("inode-directory")});
        return theme.isNull() ? drawnIcon(true, {}) : theme;
    }();
    return icon;
}

const QIcon& genericFileIcon() {
    static const QIcon icon = [] {
        QIcon theme = themeIcon({QStringLiteral("application-octet-stream"), QStringLiteral("text-x-generic"),
                                 QStringLiteral("unknown")});
        return theme.isNull() ? drawnIcon(false, QColor(0xa8, 0xa8, 0xa8)) : theme;
    }();
    return icon;
}

QString iconKey(const FileNode& node) {
    const QString extension = lowerExtension(node);
    if (extension.isEmpty())
        return {};
    // The prefix keeps a folder named "a.png" ("d:png") apart from a file of that name ("f:png").
    return (node.isDirectory() ? QStringLiteral("d:") : QStringLiteral("f:")) + extension;
}

QIcon icon(const FileNode& node) {
    const QString key = iconKey(node);
    if (key.isEmpty())
        return node.isDirectory() ? genericFolderIcon() : genericFileIcon();
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QIcon result;
    if (node.isDirectory()) {
        // Folders are folders here, whatever their name ends in.
        result = genericFolderIcon();
    } else {
        // mid(2) strips the "f:" put on by iconKey, so both must change together: "f:png" gives
        // "png".
        const QMimeType type = mimeTypeForExtension(key.mid(2));
        if (!type.isDefault())
            result = themeIcon({type.iconName(), type.genericIconName()});
        // A known type that the theme has no icon for gets a page with its colour band; an unknown
        // extension gets the generic file icon.
        if (result.isNull())
            result = type.isDefault() ? genericFileIcon() : drawnIcon(false, bandFor(type));
    }
    // Fallbacks are stored too, so an extension the theme lacks is not searched for again.
    cache.insert(key, result);
    return result;
}

QString kindLabelText(const FileNode& node) {
    // An extension comes back upper-cased, so neither word can be one.
    const std::string label = node.kindLabel();
    if (label == "Folder")
        return QCoreApplication::translate("RowPresentation", "Folder");
    if (label == "File")
        return QCoreApplication::translate("RowPresentation", "File");
    return QString::fromStdString(label);
}

QString kindText(const FileNode& node) {
    if (node.isDirectory())
        return QCoreApplication::translate("RowPresentation", "Folder");
    const QString extension = lowerExtension(node);
    if (extension.isEmpty())
        return QCoreApplication::translate("RowPresentation", "File");
    const QMimeType type = mimeTypeForExtension(extension);
    if (!type.isDefault() && !type.comment().isEmpty())
        return type.comment();
    return QCoreApplication::translate("RowPresentation", "%1 File").arg(extension.toUpper());
}

} // namespace qv
