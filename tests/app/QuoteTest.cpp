// The quotes file: which lines are quotes, how they split, and the deck that shows them.

#include "app/Quote.h"
#include "support/FifoWatchdog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace qv {

// GoogleTest finds this through the namespace of its argument, so it has to stand in the namespace
// of Quote, outside the unnamed one. A failure then shows "One." by First rather than raw bytes.
void PrintTo(const Quote& quote, std::ostream* os) {
    *os << '"' << quote.text.toStdString() << "\" by " << quote.attribution.toStdString();
}

namespace {

// One line of the file, in UTF-8, and the quote it must give; nullopt means that the line is not a
// quote.
struct LineCase {
    const char* line;
    std::optional<Quote> expected;
};

// Stands in the unnamed namespace because LineCase does, so that GoogleTest finds it.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.line;
}

class QuoteLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(QuoteLines, ParseAsTheFileFormatSays) {
    EXPECT_EQ(Quote::fromLine(QString::fromUtf8(GetParam().line)), GetParam().expected) << GetParam().line;
}

// A quote needs its opening mark first after any blanks, an em dash as separator and an
// attribution that is not blank. Well-formed lines can be refused too: the template text "Your
// quote here." and a text made up of marks and blanks only.
INSTANTIATE_TEST_SUITE_P(
    Table, QuoteLines,
    ::testing::Values(LineCase{"\"Well begun is half done.\" \u2014 Aristotle",
                               Quote{"Well begun is half done.", "Aristotle"}},
                      // Quotation marks inside the text stay; the enclosing ones and blanks around go.
                      LineCase{"\"He said \"no\" twice.\" \u2014  Someone \t",
                               Quote{"He said \"no\" twice.", "Someone"}},
                      // The last separator splits; an earlier one stays in the text.
                      LineCase{"\"A\" \u2014 B said \"C\" \u2014 D", Quote{"A\" \u2014 B said \"C", "D"}},
                      LineCase{" \t  \"Indented.\" \u2014 Tab", Quote{"Indented.", "Tab"}},
                      LineCase{"- \"Bulleted.\" \u2014 X", std::nullopt},
                      LineCase{"# \"Heading.\" \u2014 X", std::nullopt},
                      LineCase{"\"No dash.\" - X", std::nullopt},
                      LineCase{"\"Blank attribution.\" \u2014   ", std::nullopt},
                      LineCase{"\"Your quote here.\" \u2014 Author Name", std::nullopt},
                      LineCase{"\"\" \"  \" \u2014 Marks only", std::nullopt}, LineCase{"", std::nullopt}));

// The text is a heading, an empty line and two quotes. With a bare CR, a parser that splits at LF
// alone would see one long line starting with "#" and find no quotes instead of two.
TEST(QuoteFile, LinesEndingInLfCrLfOrCrAllParseOneQuoteALine) {
    const QString a = QStringLiteral("\"One.\" \u2014 First");
    const QString b = QStringLiteral("\"Two.\" \u2014 Second");
    const std::vector<Quote> expected{{"One.", "First"}, {"Two.", "Second"}};
    for (const QString& ending : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        const QString text = QStringLiteral("# Quotes") + ending + ending + a + ending + b + ending;
        // A file saved on another system keeps its quotes, and no attribution ends in a CR.
        EXPECT_EQ(Quote::parse(text), expected) << ending.size();
    }
}

TEST(QuoteFile, AMissingOrNonUtf8FileGivesNoQuotes) {
    QTemporaryDir temp;
    EXPECT_TRUE(Quote::load(temp.filePath(QStringLiteral("missing.md"))).empty());
    QFile latin1(temp.filePath(QStringLiteral("latin1.md")));
    ASSERT_TRUE(latin1.open(QIODevice::WriteOnly));
    // The byte e9 is an accented letter in Latin-1 but invalid UTF-8 before a full stop. The dash
    // is proper UTF-8, so the line fails for its encoding and not for a missing separator.
    latin1.write("\"Caf\xe9.\" \xe2\x80\x94 Someone\n");
    latin1.close();
    EXPECT_TRUE(Quote::load(latin1.fileName()).empty());
}

TEST(QuoteFile, AFIFOInPlaceOfTheFileGivesNoQuotesAndDoesNotBlock) {
    QTemporaryDir temp;
    const std::string fifo = QFile::encodeName(temp.filePath(QStringLiteral("quotes.md"))).toStdString();
    ASSERT_TRUE(test::makeFifo(fifo));
    // Starts with one quote in it, so that an empty result proves that load returned and its
    // answer was assigned.
    std::vector<Quote> quotes{Quote{}};
    EXPECT_TRUE(
        test::finishesWithoutBlocking({fifo}, [&] { quotes = Quote::load(QString::fromStdString(fifo)); }));
    EXPECT_TRUE(quotes.empty());
}

TEST(QuoteFile, TheShippedFileIsAllQuotesBesidesItsHeading) {
    const std::vector<Quote>& quotes = Quote::all();
    EXPECT_GE(quotes.size(), 20u);
    QFile file(QStringLiteral(":/quotes.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int quoteLines = 0;
    // Counts the lines that open with a quotation mark without using the parser, so a malformed
    // quote that the parser drops makes the two numbers differ.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith('"'))
            ++quoteLines;
    EXPECT_EQ(int(quotes.size()), quoteLines) << "every line meant as a quote parses";
}

TEST(QuoteDeck, StepsThroughItsQuotesAndStartsOver) {
    const std::vector<Quote> three{{"1", "a"}, {"2", "b"}, {"3", "c"}};
    QuoteDeck deck(three);
    // Three steps through three quotes give four texts, 1, 2, 3 and 1 again: the deck wraps after
    // the last.
    std::vector<QString> shown{deck.current()->text};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(deck.advance());
        shown.push_back(deck.current()->text);
    }
    EXPECT_EQ(shown, (std::vector<QString>{"1", "2", "3", "1"}));

    // advance() reports whether another quote is now shown, so a deck of one answers false and
    // keeps its quote. An empty deck also answers false, and its current() is null.
    QuoteDeck one(std::vector<Quote>{{"only", "x"}});
    EXPECT_FALSE(one.advance());
    EXPECT_EQ(one.current()->text, QStringLiteral("only"));
    QuoteDeck none;
    EXPECT_FALSE(none.advance());
    EXPECT_EQ(none.current(), nullptr);

    // A shuffled deck holds the same quotes.
    QuoteDeck shuffled(three, std::mt19937{7});
    // Sorting by text undoes whatever order the seed gave, so the test does not depend on it; a
    // lost or doubled quote would still show.
    std::vector<Quote> sorted = shuffled.quotes();
    std::sort(sorted.begin(), sorted.end(), [](const Quote& l, const Quote& r) { return l.text < r.text; });
    EXPECT_EQ(sorted, three);
}

} // namespace
} // namespace qv
