#pragma once

#include "model/ScanSource.h"

#include <QString>

#include <optional>

namespace qv {

// "<available> free of <total>" for a volume that reported both capacities; none for a
// favourite, whatever capacities it carries, or without them.
std::optional<QString> freeOfTotalText(const ScanSource& source);

// The size caption under a source's name in the sidebar. For a volume with both
// capacities: "<available> free of <total>", followed by " — <size> indexed" once it has
// been scanned; otherwise the bare indexed size after a scan; otherwise none. A favourite
// never shows free space, whatever capacities it carries.
std::optional<QString> sizeCaption(const ScanSource& source);

// The one line under a source's name: the warning that the last scan could not read the
// source's own folder (no access, no folder there, or not a folder) wins over any caption.
struct SourceStatusLine {
    enum class Kind { none, restricted, caption };
    Kind kind = Kind::none;
    QString text;
    QString toolTip;

    bool operator==(const SourceStatusLine&) const = default;
};

SourceStatusLine sourceStatusLine(const ScanSource& source);

} // namespace qv
