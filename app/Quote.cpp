#include "app/Quote.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>

namespace qv {

namespace {

const QString kSeparator = QStringLiteral("\" \u2014 ");
// Far more than any quotes file; what is bigger is not one.
constexpr size_t kMaxQuotesFileSize = 4 << 20;

bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString& s, bool (*isTrimmed)(QChar)) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmed(s[begin]))
        ++begin;
    while (end > begin && isTrimmed(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

bool isQuoteMarkOrSpace(QChar c) {
    return c == u'"' || c == u' ';
}

} // namespace

std::optional<Quote> Quote::fromLine(const QString& line) {
    const QString trimmedLine = trimmed(line, isBlank);
    if (!trimmedLine.startsWith(u'"'))
        return std::nullopt;
    // The separator includes the closing quotation mark, so that mark is cut off with it.
    // Searching from the right lets the text hold a separator itself: `"A" — B" — C` gives the
    // text `A" — B` and the attribution `C`.
    const qsizetype at = trimmedLine.lastIndexOf(kSeparator);
    if (at < 0)
        return std::nullopt;
    Quote quote{trimmed(trimmedLine.left(at), isQuoteMarkOrSpace),
                trimmed(trimmedLine.mid(at + kSeparator.size()), isBlank)};
    if (quote.text.isEmpty() || quote.attribution.isEmpty() || quote.attribution == u"Author Name")
        return std::nullopt;
    return quote;
}

std::vector<Quote> Quote::parse(const QString& text) {
    // A file saved with CRLF endings is still one quote a line; splitting at LF alone
    // would leave a CR on every attribution, or make the whole file one line where CR LF
    // is read as one character.
    std::vector<Quote> quotes;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Runs one position past the last character, so the end of the text closes the last line even
    // without a line ending.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\n' && text[i] != u'\r')
            continue;
        if (i > start)
            if (std::optional<Quote> quote = fromLine(text.mid(start, i - start)))
                quotes.push_back(std::move(*quote));
        if (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return quotes;
}

std::vector<Quote> Quote::load(const QString& path) {
    QByteArray bytes;
    if (path.startsWith(u':')) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        bytes = file.readAll();
    } else {
        // A file on disk is opened without blocking: a FIFO in its place gives no quotes.
        const std::optional<std::string> content =
            readRegularFile(QFile::encodeName(path).toStdString(), kMaxQuotesFileSize);
        if (!content)
            return {};
        bytes = QByteArray::fromStdString(*content);
    }
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return {};
    return parse(text);
}

const std::vector<Quote>& Quote::all() {
    static const std::vector<Quote> quotes = load(QStringLiteral(":/quotes.md"));
    return quotes;
}

bool QuoteDeck::advance() {
    if (deck_.size() < 2)
        return false;
    // With three quotes the index goes 0, 1, 2, 0. The size check above also keeps an empty deck
    // from a division by zero.
    index_ = (index_ + 1) % deck_.size();
    return true;
}

} // namespace qv
