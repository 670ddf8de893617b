#pragma once

// Reads what the preview shows of a file: a picture, the start of a text, or nothing. Runs
// off the GUI thread; only regular files are opened, and only in a way that cannot block
// or take over a terminal (FIFOs, devices and sockets are never opened, nor is a path whose
// last component is a symbolic link).

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <stop_token>
#include <string>

namespace qv {

struct PreviewContent {
    enum class Kind {
        none, // nothing to show but the icon and the facts
        image,
        text,
    };
    Kind kind = Kind::none;
    QImage image;
    QString text;
    // The text is the start of a longer file.
    bool isTruncated = false;
};

struct PreviewLimits {
    // Pictures larger than this are scaled down while they are decoded.
    QSize maximumImageSize{1600, 1600};
    // The decoder may not allocate more than this for one picture.
    int imageAllocationLimitMiB = 256;
    // How much of a text file is read.
    size_t maximumTextBytes = 256 * 1024;
};

// What to preview of the file at `path` (raw bytes). Never throws; anything that cannot be
// read safely gives Kind::none. A stop requested on `stop` ends the load at the next read
// of the file (a decoder stops between the chunks it reads) and gives Kind::none.
PreviewContent loadPreviewContent(const std::string& path, const PreviewLimits& limits = {},
                                  std::stop_token stop = {});

// Whether `bytes` read as text: no NUL byte, and valid UTF-8. `isCut`: the bytes are the
// start of a longer file, so a sequence cut at their end is no fault.
bool looksLikeText(const QByteArray& bytes, bool isCut = false);

} // namespace qv
