#!/usr/bin/env bash
# Checks that includes follow the layers of the source tree:
#   platform <- model/core <- model <- items <- map <- filelist | panels | shell <- app
# A folder includes its own headers and those of the folders below it, never one above it
# nor a sibling (filelist, panels and shell use none of each other). The scan core
# (model/core) and the plain Linux layers (platform) include nothing of Qt; the Linux layers
# that need Qt (platform/qt) come in with items. Prints each include that breaks a rule and
# fails when there is one.
#   scripts/check-layers.sh [source folder]   (default: the checkout this script is in)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Each folder and the folders it may include, its own first.
allowed='
platform     platform
platform/qt  platform/qt platform
model/core   model/core platform
model        model model/core platform
items        items model model/core platform/qt platform
map          map items model model/core platform/qt platform
filelist     filelist map items model model/core platform/qt platform
panels       panels map items model model/core platform/qt platform
shell        shell map items model model/core platform/qt platform
app          app filelist panels shell map items model model/core platform/qt platform
'
# Folders whose code is plain C++: no Qt header.
plain='platform model/core'

folders=$(awk 'NF { print $1 }' <<<"$allowed")
# Every source file below the top folders; one in a folder of its own below a layer
# (map/x/) belongs to that layer.
tops=$(cut -d/ -f1 <<<"$folders" | sort -u)
files=()
while IFS= read -r f; do files+=("$f"); done < <(find $tops -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

awk -v allowed="$allowed" -v plain="$plain" -v folderList="$(tr '\n' ' ' <<<"$folders")" '
BEGIN {
    n = split(allowed, lines, "\n")
    for (i = 1; i <= n; ++i) {
        m = split(lines[i], words, " ")
        for (j = 2; j <= m; ++j)
            may[words[1], words[j]] = 1
    }
    split(plain, p, " ")
    for (i in p) isPlain[p[i]] = 1
    split(folderList, f, " ")
    for (i in f) known[f[i]] = 1
    siblings["filelist"] = siblings["panels"] = siblings["shell"] = 1
    bad = 0
}
# The folder of a file or an included path: the two-level folders first.
function folderOf(path,    parts, n) {
    n = split(path, parts, "/")
    if (n >= 3 && ((parts[1] "/" parts[2]) in known)) return parts[1] "/" parts[2]
    if (n >= 2 && (parts[1] in known)) return parts[1]
    if (n >= 2) return parts[1]
    return ""
}
FNR == 1 { from = folderOf(FILENAME) }
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    quote = substr(line, 1, 1)
    path = substr(line, 2)
    sub(/[>"].*$/, "", path)
    to = folderOf(path)
    if (quote == "<" && !(to in known)) {
        # A system or library header: only Qt is kept out, and only of the plain folders.
        if ((from in isPlain) && path ~ /^Q/) {
            printf "%s:%d: %s/ is plain C++ and includes the Qt header <%s>\n", FILENAME, FNR, from, path
            bad = 1
        }
        next
    }
    if (to == "" || (from, to) in may) next
    if (!(to in known))
        why = "includes " path ", which is in no layer of the program"
    else if (from == "model/core")
        why = "is the scan core and includes " to "/, which is neither itself nor platform/"
    else if (to == "filelist")
        why = "includes the folder list (" path "), which only the window may use"
    else if ((from in siblings) && (to in siblings))
        why = "includes its sibling " to "/ (" path ")"
    else
        why = "includes " path " of a higher layer"
    printf "%s:%d: %s %s\n", FILENAME, FNR, from "/", why
    bad = 1
}
END {
    if (bad) {
        print "Includes must point down the layers: platform <- model/core <- model <- items <- map <- filelist | panels | shell <- app." > "/dev/stderr"
        exit 1
    }
}
' "${files[@]}"
echo "Layers: ${#files[@]} files, every include points down the layers."
