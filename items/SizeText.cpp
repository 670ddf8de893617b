#include "items/SizeText.h"

#include <QCoreApplication>
#include <QLocale>

namespace qv {

namespace {

struct Unit {
    uint64_t factor;
    const char* name;
    int maxDecimals;
};

constexpr Unit kUnits[] = {
    {1'000ull, QT_TRANSLATE_NOOP("SizeText", "kB"), 0},
    {1'000'000ull, QT_TRANSLATE_NOOP("SizeText", "MB"), 1},
    {1'000'000'000ull, QT_TRANSLATE_NOOP("SizeText", "GB"), 2},
    {1'000'000'000'000ull, QT_TRANSLATE_NOOP("SizeText", "TB"), 2},
    {1'000'000'000'000'000ull, QT_TRANSLATE_NOOP("SizeText", "PB"), 2},
};

// num / den rounded to the nearest integer, ties to even, as number formatting does.
unsigned __int128 divideRounded(unsigned __int128 num, unsigned __int128 den) {
    unsigned __int128 q = num / den;
    const unsigned __int128 r2 = 2 * (num % den);
    if (r2 > den || (r2 == den && (q & 1)))
        ++q;
    return q;
}

} // namespace

QString byteCountText(int64_t bytes) {
    if (bytes == 0)
        return QCoreApplication::translate("SizeText", "Zero kB");
    const QLocale locale;
    const bool negative = bytes < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(bytes) : uint64_t(bytes);
    const QString sign = negative ? locale.negativeSign() : QString();

    // A count that would read as 1 of the next unit once rounded is shown in that unit:
    // 999 bytes is "1 kB", never "999 bytes" next to "1 kB" for 1000.
    const Unit* unit = nullptr;
    for (const Unit& u : kUnits)
        if (static_cast<unsigned __int128>(magnitude) * 1000 >=
            static_cast<unsigned __int128>(u.factor) * 999)
            unit = &u;
    if (!unit) {
        return (magnitude == 1 ? QCoreApplication::translate("SizeText", "%1 byte")
                               : QCoreApplication::translate("SizeText", "%1 bytes"))
            .arg(sign + locale.toString(qulonglong(magnitude)));
    }

    int decimals = unit->maxDecimals;
    unsigned __int128 power = 1;
    for (int i = 0; i < decimals; ++i)
        power *= 10;
    unsigned __int128 scaled = divideRounded(static_cast<unsigned __int128>(magnitude) * power, unit->factor);
    while (decimals > 0 && scaled % 10 == 0) {
        scaled /= 10;
        power /= 10;
        --decimals;
    }
    // At most five integer digits and two decimals here, so the double is exact enough
    // to print the same digits back.
    const double value = double(uint64_t(scaled)) / double(uint64_t(power));
    return sign + locale.toString(value, 'f', decimals) + QLatin1Char(' ') +
           QCoreApplication::translate("SizeText", unit->name);
}

bool takesNoSpaceOfItsOwn(const FileNode& node) {
    return node.sharesStorage() && node.allocatedSize() == 0;
}

QString allocatedSizeText(const FileNode& node) {
    if (takesNoSpaceOfItsOwn(node))
        return QCoreApplication::translate("SizeText", "no extra space");
    return byteCountText(node.allocatedSize());
}

std::optional<QString> sharedStorageExplanation(const FileNode& node) {
    if (!takesNoSpaceOfItsOwn(node))
        return std::nullopt;
    return QCoreApplication::translate(
               "SizeText",
               "%1 of content, stored on disk only once. Another copy of the same data is holding that "
               "space, so deleting this one on its own frees nothing. Delete every copy and the space "
               "comes back.")
        .arg(byteCountText(node.logicalSize()));
}

} // namespace qv
