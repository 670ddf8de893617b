#include "items/PreviewLoader.h"

#include "platform/UniqueFd.h"

#include <QFile>
#include <QImageReader>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// Opens `path` only when it is a regular file, and checks after opening that the file opened
// is the one looked at: the name may have been swapped for a FIFO or a device in between.
UniqueFd openRegularFile(const std::string& path) {
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return {};
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    UniqueFd file(fd);
    if (!file)
        return {};
    struct stat after {};
    if (::fstat(file.get(), &after) != 0 || !S_ISREG(after.st_mode) || after.st_dev != before.st_dev ||
        after.st_ino != before.st_ino)
        return {};
    return file;
}

// A file that stops answering reads once a stop is requested, so that a picture decoder
// working on a stale selection gives up at its next read instead of finishing the picture.
class StoppableFile : public QFile {
public:
    explicit StoppableFile(std::stop_token stop) : stop_(std::move(stop)) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (stop_.stop_requested())
            return -1;
        return QFile::readData(data, maxSize);
    }

private:
    std::stop_token stop_;
};

// Reads in pieces so that a stop is seen between them.
constexpr size_t kTextReadChunk = 64 * 1024;

QByteArray readAtMost(int fd, size_t limit, const std::stop_token& stop) {
    QByteArray bytes;
    bytes.resize(qsizetype(limit));
    size_t filled = 0;
    while (filled < limit) {
        if (stop.stop_requested())
            return {};
        const ssize_t n =
            ::pread(fd, bytes.data() + filled, std::min(limit - filled, kTextReadChunk), off_t(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += size_t(n);
    }
    bytes.resize(qsizetype(filled));
    return bytes;
}

QSize fitWithin(QSize size, QSize bounds) {
    if (size.width() <= bounds.width() && size.height() <= bounds.height())
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// `bytes` as text, or none when they do not read as text (see looksLikeText).
std::optional<QString> decodedText(const QByteArray& bytes, bool isCut) {
    if (bytes.contains('\0'))
        return std::nullopt;
    // A stateful decoder holds back a sequence cut at the end instead of calling it an error;
    // that is right only where the read stopped before the end of the file.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           isCut ? QStringConverter::Flag::Default : QStringConverter::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace

bool looksLikeText(const QByteArray& bytes, bool isCut) {
    return decodedText(bytes, isCut).has_value();
}

PreviewContent loadPreviewContent(const std::string& path, const PreviewLimits& limits,
                                  std::stop_token stop) {
    PreviewContent content;
    if (stop.stop_requested())
        return content;
    const UniqueFd file = openRegularFile(path);
    if (!file)
        return content;

    {
        StoppableFile device(stop);
        if (device.open(file.get(), QIODevice::ReadOnly, QFile::DontCloseHandle)) {
            QImageReader reader(&device);
            reader.setAllocationLimit(limits.imageAllocationLimitMiB);
            reader.setAutoTransform(true);
            if (reader.canRead()) {
                const QSize size = reader.size();
                if (size.isValid())
                    reader.setScaledSize(fitWithin(size, limits.maximumImageSize));
                QImage image = reader.read();
                if (stop.stop_requested())
                    return content;
                if (!image.isNull()) {
                    content.kind = PreviewContent::Kind::image;
                    content.image = std::move(image);
                    return content;
                }
            }
        }
    }

    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return content;
    const QByteArray bytes = readAtMost(file.get(), limits.maximumTextBytes, stop);
    const bool isCut = size_t(st.st_size) > size_t(bytes.size());
    if (bytes.isEmpty())
        return content;
    std::optional<QString> text = decodedText(bytes, isCut);
    if (!text)
        return content;
    content.kind = PreviewContent::Kind::text;
    content.text = std::move(*text);
    content.isTruncated = isCut;
    return content;
}

} // namespace qv
