/*
 * Feeds awkward path bytes through the failure texts and checks that what comes out is one short
 * line of valid UTF-8 that can't break or reorder the line it is shown in. The first test builds
 * sentences straight from a TreeFailure for a table of relative paths and judges them with a
 * decoder of its own, then by exact text or, for long paths, by their two ends. The second gets
 * such a sentence from a real copy that fails on an unreadable file, run in a child process
 * without capabilities.
 */
#include "platform/ErrorText.h"
#include "platform/FileCopier.h"
#include "platform/FileTreeWalker.h"

#include "FileFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// The test's own reading of UTF-8, written apart from the code under test: every sequence
// complete, shortest, and no surrogate; no control character (C0, DEL, C1), no line or
// paragraph separator, and no bidirectional embedding, override or isolate.
bool isOneCleanLine(std::string_view text, std::string& why) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length: 0xE6 >> 4 is 0xE, so three bytes. A stray
        // continuation byte such as 0x80, or 0xFF, fits no pattern and gets 0, which is reported
        // below as a bad lead.
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || i + length > text.size()) {
            why = "bad lead byte at " + std::to_string(i);
            return false;
        }
        // The shift leaves just the payload bits of the lead: for three bytes 0x7F >> 3 is 0x0F,
        // so 0xE6 gives 6.
        uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                why = "bad continuation at " + std::to_string(i + k);
                return false;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by the sequence length. The bytes C0 AF decode to 0x2F, which is below the 0x80
        // that two bytes must at least reach, so the overlong form is refused.
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            why = "not a shortest valid character at " + std::to_string(i);
            return false;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
            why = "control character at " + std::to_string(i);
            return false;
        }
        i += length;
    }
    return true;
}

TEST(ErrorText, EachFailureIsOneCleanLineWhateverTheNamesInIt) {
    std::string longPath;
    for (int i = 0; i < 40; ++i)
        longPath += "folder-" + std::to_string(i) + "-" + std::string(100, 'x') + "/";
    longPath += "secret";
    // Seven bytes a component, six of them in two three-byte characters, so a cut made at a plain
    // byte count could split a character, and the decoder would see it.
    std::string longWidePath;
    for (int i = 0; i < 200; ++i)
        longWidePath += "\xe6\x97\xa5\xe6\x9c\xac/"; // 日本/
    longWidePath += "end";

    struct Case {
        const char* label;
        std::string relativePath;
        std::string message; // empty: only the properties are checked
    };
    const Case cases[] = {
        {"valid UTF-8 stays as it is", "caf\xc3\xa9/\xe6\x97\xa5 \xf0\x9f\x93\x81",
         "Couldn't copy it: “caf\xc3\xa9/\xe6\x97\xa5 \xf0\x9f\x93\x81”: Permission denied."},
        {"invalid bytes and a newline, as a name from NTFS may hold", "\xff\xfe\nname",
         "Couldn't copy it: “\\xff\\xfe\\nname”: Permission denied."},
        {"tab and carriage return", "tab\there\r", "Couldn't copy it: “tab\\there\\r”: Permission denied."},
        {"escape sequence and DEL", "esc\x1b[31mred\x7f",
         "Couldn't copy it: “esc\\x1b[31mred\\x7f”: Permission denied."},
        {"C1 control and line separator", "nel\xc2\x85 line\xe2\x80\xa8sep",
         "Couldn't copy it: “nel\\u0085 line\\u2028sep”: Permission denied."},
        {"bidirectional overrides and isolates, which would turn the rest of the line around",
         "photo\xe2\x80\xaegpj.exe \xe2\x81\xa7x\xe2\x81\xa9 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
         "Couldn't copy it: “photo\\u202egpj.exe \\u2067x\\u2069 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d”: "
         "Permission "
         "denied."},
        {"overlong form, surrogate and a cut sequence", "a\xc0\xaf-\xed\xa0\x80-\xe6\x97",
         "Couldn't copy it: “a\\xc0\\xaf-\\xed\\xa0\\x80-\\xe6\\x97”: Permission denied."},
        {"a long inner path", longPath, ""},
        {"a long path of wide characters", longWidePath, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string message =
            failureSentence("Couldn't copy it", TreeFailure{EACCES, {}, c.relativePath}.text());
        std::string why;
        EXPECT_TRUE(isOneCleanLine(message, why)) << why << ": " << message;
        // The limit is in bytes, not characters, and holds with the text around the path included.
        EXPECT_LE(message.size(), 300u);
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message);
        } else {
            // Cut in the middle: what was attempted, the path's start and end, and why.
            EXPECT_TRUE(message.starts_with("Couldn't copy it: “" + c.relativePath.substr(0, 12))) << message;
            // Compared as bytes: in the wide path the last 8 are the final byte of one character,
            // the whole next one and "/end", so the character before the tail must be intact too.
            EXPECT_TRUE(
                message.ends_with(c.relativePath.substr(c.relativePath.size() - 8) + "”: Permission denied."))
                << message;
            EXPECT_NE(message.find("…"), std::string::npos) << message;
        }
    }
}

TEST(ErrorText, AFailedCopyOfAnEntryWithAnAwkwardNameSaysItInOneCleanLine) {
    test::TempDir dir;
    test::makeFolder(dir / "item");
    test::makeFolder(dir / "to");
    // The mode is set after the content is written, so 0000 doesn't stop the fixture itself. The
    // name holds a newline and bytes that are no UTF-8.
    test::writeFile(dir / "item/\xff\xfe\nname", "unreadable", 0000);
    // Root reads everything: the copy runs without its capabilities.
    test::runInChild(test::dropPrivileges, [&] {
        FileOperationResult result = FileCopier().copyItem(dir / "item", dir / "to/item");
        EXPECT_EQ(result.outcome, FileOperationResult::Outcome::failed);
        // The path is told from the item, so neither the test folder nor "item" appears in it.
        EXPECT_EQ(result.message, "Couldn't copy it: “\\xff\\xfe\\nname”: Permission denied.");
        EXPECT_FALSE(test::exists(dir / "to/item"));
    });
}

} // namespace
} // namespace qv
