/*
 * Turns a scan source into the icon shown for it, in two steps. The source's kind, and for a
 * favourite its path, first select a SourceIconKind; that kind then selects a QIcon, from the icon
 * theme if it has one of two names, otherwise drawn here with QPainter. Paths are compared as
 * normalised byte strings against the user's standard folders, which are looked up once and kept.
 * Finished icons stay in an unlocked static cache shared by all callers, so calls belong on the
 * GUI thread.
 */
#include "shell/SourceIcons.h"

#include "items/Symbols.h"
#include "model/FavoritesStore.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <array>

namespace qv {

namespace {

// Encodes Qt's text back to file-system bytes and normalises it as sourceIconKind() does the
// source's path; the two are compared byte for byte, so both sides must be prepared alike.
std::string standardLocation(QStandardPaths::StandardLocation location) {
    return lexicallyNormalPath(QFile::encodeName(QStandardPaths::writableLocation(location)).toStdString());
}

// Two icon theme names for one kind, tried in this order by sourceIcon().
struct ThemeName {
    const char* primary;
    const char* secondary;
};

// The plain folder breaks out to the return at the end, which also serves as the result for a
// value outside the enumerators.
ThemeName themeNames(SourceIconKind kind) {
    switch (kind) {
    case SourceIconKind::internalDrive:
        return {"drive-harddisk", "drive-harddisk-system"};
    case SourceIconKind::externalDrive:
        return {"drive-removable-media", "drive-harddisk-usb"};
    case SourceIconKind::networkDrive:
        return {"folder-remote", "network-server"};
    case SourceIconKind::folder:
        break;
    case SourceIconKind::homeFolder:
        return {"user-home", "folder-home"};
    case SourceIconKind::desktopFolder:
        return {"user-desktop", "folder-desktop"};
    case SourceIconKind::documentsFolder:
        return {"folder-documents", "folder"};
    case SourceIconKind::downloadsFolder:
        return {"folder-download", "folder-downloads"};
    case SourceIconKind::videosFolder:
        return {"folder-videos", "folder-video"};
    case SourceIconKind::musicFolder:
        return {"folder-music", "folder-sound"};
    case SourceIconKind::picturesFolder:
        return {"folder-pictures", "folder-images"};
    }
    return {"folder", "inode-directory"};
}

bool isDrive(SourceIconKind kind) {
    return kind == SourceIconKind::internalDrive || kind == SourceIconKind::externalDrive ||
           kind == SourceIconKind::networkDrive;
}

// The drawn icons: a grey drive body, or a blue folder with a light mark for the special
// folders, in a box of `s` pixels.
void paintFallback(QPainter& p, SourceIconKind kind, double s) {
    // Every coordinate is a fraction of `s`, so one drawing serves all sizes: at 16 pixels the
    // drive body below starts at (0.96, 4.16) and measures 14.08 by 8.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (isDrive(kind)) {
        const QRectF body(s * 0.06, s * 0.26, s * 0.88, s * 0.5);
        QLinearGradient fill(body.topLeft(), body.bottomLeft());
        fill.setColorAt(0, QColor(214, 217, 222));
        fill.setColorAt(1, QColor(160, 165, 172));
        p.setBrush(fill);
        p.drawRoundedRect(body, s * 0.1, s * 0.1);
        p.setBrush(QColor(90, 95, 102));
        p.drawRect(QRectF(s * 0.16, s * 0.58, s * 0.44, s * 0.06));
        // The small light is the only difference between the drives: blue for network, orange for
        // external, green for internal.
        const QColor light = kind == SourceIconKind::networkDrive    ? QColor(60, 150, 240)
                             : kind == SourceIconKind::externalDrive ? QColor(240, 160, 40)
                                                                     : QColor(70, 200, 90);
        p.setBrush(light);
        p.drawEllipse(QPointF(s * 0.8, s * 0.61), s * 0.05, s * 0.05);
        return;
    }
    // The tab and the back panel overlap between 0.24 and 0.36 of the height. simplified() merges
    // them into one outline; with the path's default odd-even fill the overlap would be left as a
    // hole.
    QPainterPath back;
    back.addRoundedRect(QRectF(s * 0.06, s * 0.16, s * 0.4, s * 0.2), s * 0.06, s * 0.06);
    back.addRoundedRect(QRectF(s * 0.06, s * 0.24, s * 0.88, s * 0.62), s * 0.08, s * 0.08);
    p.setBrush(QColor(70, 140, 215));
    p.drawPath(back.simplified());
    // The gradient ends where the front panel does, at 0.32 + 0.54 = 0.86. The panel starts 0.08
    // below the back one, which leaves a darker strip showing above it.
    QLinearGradient front(0, s * 0.32, 0, s * 0.86);
    front.setColorAt(0, QColor(130, 190, 245));
    front.setColorAt(1, QColor(90, 160, 230));
    p.setBrush(front);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.32, s * 0.88, s * 0.54), s * 0.08, s * 0.08);
    if (kind == SourceIconKind::folder)
        return;
    // A light mark tells the special folders apart.
    p.setBrush(QColor(255, 255, 255, 210));
    // The marks are laid out around `c` in units of `r` and reach at most 1.2 r from it in either
    // axis. At 64 pixels that is about 10 pixels around (32, 38.4), well inside the front panel.
    const QPointF c(s * 0.5, s * 0.6);
    const double r = s * 0.13;
    switch (kind) {
    case SourceIconKind::homeFolder: {
        // Starts at the roof's tip; the eaves reach 1.2 r to each side and the walls stand in at
        // 0.8 r.
        QPainterPath house(QPointF(c.x(), c.y() - r * 1.2));
        house.lineTo(c.x() + r * 1.2, c.y());
        house.lineTo(c.x() + r * 0.8, c.y());
        house.lineTo(c.x() + r * 0.8, c.y() + r);
        house.lineTo(c.x() - r * 0.8, c.y() + r);
        house.lineTo(c.x() - r * 0.8, c.y());
        house.lineTo(c.x() - r * 1.2, c.y());
        house.closeSubpath();
        p.drawPath(house);
        break;
    }
    case SourceIconKind::downloadsFolder: {
        // A shaft 0.7 r wide runs down to the centre line, where the head widens to 2 r and
        // narrows to its tip.
        QPainterPath arrow(QPointF(c.x() - r * 0.35, c.y() - r));
        arrow.lineTo(c.x() + r * 0.35, c.y() - r);
        arrow.lineTo(c.x() + r * 0.35, c.y());
        arrow.lineTo(c.x() + r, c.y());
        arrow.lineTo(c.x(), c.y() + r);
        arrow.lineTo(c.x() - r, c.y());
        arrow.lineTo(c.x() - r * 0.35, c.y());
        arrow.closeSubpath();
        p.drawPath(arrow);
        break;
    }
    case SourceIconKind::documentsFolder:
        p.drawRect(QRectF(c.x() - r * 0.75, c.y() - r, r * 1.5, r * 2));
        break;
    case SourceIconKind::desktopFolder:
        // Wider than high, like a screen, where the documents mark is an upright page.
        p.drawRect(QRectF(c.x() - r * 1.1, c.y() - r * 0.8, r * 2.2, r * 1.4));
        break;
    case SourceIconKind::videosFolder: {
        QPainterPath play(QPointF(c.x() - r * 0.7, c.y() - r));
        play.lineTo(c.x() + r, c.y());
        play.lineTo(c.x() - r * 0.7, c.y() + r);
        play.closeSubpath();
        p.drawPath(play);
        break;
    }
    case SourceIconKind::musicFolder:
        // The note's head reaches 0.2 r right of the centre and the stem starts at 0.05 r, so the
        // two shapes join.
        p.drawEllipse(QPointF(c.x() - r * 0.3, c.y() + r * 0.55), r * 0.5, r * 0.45);
        p.drawRect(QRectF(c.x() + r * 0.05, c.y() - r, r * 0.22, r * 1.6));
        break;
    case SourceIconKind::picturesFolder: {
        // Two peaks, the left one higher, with a dip between them.
        QPainterPath hill(QPointF(c.x() - r * 1.1, c.y() + r * 0.8));
        hill.lineTo(c.x() - r * 0.2, c.y() - r * 0.4);
        hill.lineTo(c.x() + r * 0.4, c.y() + r * 0.3);
        hill.lineTo(c.x() + r * 0.8, c.y() - r * 0.1);
        hill.lineTo(c.x() + r * 1.2, c.y() + r * 0.8);
        hill.closeSubpath();
        p.drawPath(hill);
        break;
    }
    // Drives and the plain folder have returned before this switch.
    default:
        break;
    }
}

QIcon fallbackIcon(SourceIconKind kind) {
    // paintFallback() draws from the origin and takes the rect's width as the side of its square
    // box.
    static constexpr int kSizes[] = {16, 20, 24, 32, 48, 64};
    return paintedIcon(kSizes, 1.0,
                       [kind](QPainter& painter, const QRectF& rect) { paintFallback(painter, kind, rect.width()); });
}

} // namespace

// Filled on the first call; a standard folder moved later is not noticed until the program
// restarts.
const StandardFolders& StandardFolders::current() {
    static const StandardFolders folders{
        .home = lexicallyNormalPath(FavoritesStore::homeFolderPath()),
        .desktop = standardLocation(QStandardPaths::DesktopLocation),
        .documents = standardLocation(QStandardPaths::DocumentsLocation),
        .downloads = standardLocation(QStandardPaths::DownloadLocation),
        .videos = standardLocation(QStandardPaths::MoviesLocation),
        .music = standardLocation(QStandardPaths::MusicLocation),
        .pictures = standardLocation(QStandardPaths::PicturesLocation),
    };
    return folders;
}

// A volume is settled by its kind alone, so one mounted at a standard folder's path still gets a
// drive icon.
SourceIconKind sourceIconKind(const ScanSource& source, const StandardFolders& folders) {
    switch (source.kind) {
    case ScanSourceKind::internalVolume:
        return SourceIconKind::internalDrive;
    case ScanSourceKind::externalVolume:
        return SourceIconKind::externalDrive;
    case ScanSourceKind::networkVolume:
        return SourceIconKind::networkDrive;
    case ScanSourceKind::favoriteFolder:
        break;
    }
    const std::string path = lexicallyNormalPath(source.url);
    // The pairs refer to the strings in `folders` without copying them. Their order decides ties:
    // if music and home are both /home/u, a favourite of /home/u matches home first.
    const std::pair<const std::string&, SourceIconKind> special[] = {
        {folders.home, SourceIconKind::homeFolder},
        {folders.desktop, SourceIconKind::desktopFolder},
        {folders.documents, SourceIconKind::documentsFolder},
        {folders.downloads, SourceIconKind::downloadsFolder},
        {folders.videos, SourceIconKind::videosFolder},
        {folders.music, SourceIconKind::musicFolder},
        {folders.pictures, SourceIconKind::picturesFolder},
    };
    // A disabled standard folder points at the home folder; the home folder wins.
    for (const auto& [folder, kind] : special)
        if (!folder.empty() && folder == path)
            return kind;
    return SourceIconKind::folder;
}

// The cache is indexed by the enumerator's value and has one slot for each of the eleven kinds,
// picturesFolder being the last at 10. A new kind needs a larger array as well as its theme names.
QIcon sourceIcon(SourceIconKind kind) {
    static std::array<QIcon, 11> cache;
    QIcon& icon = cache[size_t(kind)];
    // A null icon marks a slot not filled yet. fromTheme() also returns null for a name the theme
    // lacks, which leads on to the next choice.
    if (icon.isNull()) {
        const ThemeName names = themeNames(kind);
        icon = QIcon::fromTheme(QString::fromLatin1(names.primary));
        if (icon.isNull())
            icon = QIcon::fromTheme(QString::fromLatin1(names.secondary));
        if (icon.isNull())
            icon = fallbackIcon(kind);
    }
    return icon;
}

QIcon sourceIcon(const ScanSource& source) {
    return sourceIcon(sourceIconKind(source, StandardFolders::current()));
}

} // namespace qv
