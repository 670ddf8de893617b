#pragma once

#include <QString>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace qv {

// One short quotation shown while a scan runs.
struct Quote {
    QString text;        // without the enclosing quotation marks
    QString attribution; // who said or wrote it

    bool operator==(const Quote&) const = default;

    // A line of the form `"text" — attribution` (the separator is a double quotation mark,
    // a space, an em dash and a space; the last one on the line counts). Blanks around the
    // line are ignored; anything else, the template line `"…" — Author Name` included, is
    // no quote.
    static std::optional<Quote> fromLine(const QString& line);
    // Every quote of a file, in file order; other lines are skipped. Lines may end in LF,
    // CRLF or CR.
    static std::vector<Quote> parse(const QString& text);
    // The quotes of the file at `path` (a resource path works too); none when it is missing,
    // not a regular file (never waiting on a FIFO), larger than a few MiB or not UTF-8.
    static std::vector<Quote> load(const QString& path);
    // The application's quotes, read once from its resources.
    static const std::vector<Quote>& all();
};

// The quotes of one progress view in the order it shows them: shuffled once, then one step
// further on each tick of the view's timer, starting over after the last.
class QuoteDeck {
public:
    QuoteDeck() = default;
    // In the order given.
    explicit QuoteDeck(std::vector<Quote> quotes) : deck_(std::move(quotes)) {}
    template <class Random> QuoteDeck(std::vector<Quote> quotes, Random&& random) : deck_(std::move(quotes)) {
        std::shuffle(deck_.begin(), deck_.end(), random);
    }

    // None for an empty deck.
    const Quote* current() const { return deck_.empty() ? nullptr : &deck_[index_]; }
    size_t index() const { return index_; }
    const std::vector<Quote>& quotes() const { return deck_; }
    // Goes to the next quote; a deck of fewer than two stays where it is. Returns whether
    // the quote on screen changed.
    bool advance();

private:
    std::vector<Quote> deck_;
    size_t index_ = 0;
};

} // namespace qv
