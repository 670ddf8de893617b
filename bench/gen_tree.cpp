// Builds a deterministic, home-folder-like tree for the scan benchmark.
//
//     gen_tree --files N DIR
//
// N is the number of non-folder entries (regular files, further hard-link names,
// symbolic links and a couple of FIFOs); folders come on top. The whole tree is planned
// first from a fixed seed, so the same N always gives the same names, sizes and links,
// whatever the thread count; only the creation runs in parallel. Files are sparse: most
// are just truncated to their logical size and a fraction get a few bytes written at
// one to three offsets, so a million files take well under a gigabyte of real space.
//
// The shape follows what real home folders hold: projects with deep node_modules nests,
// git object shards and build output; browser, thumbnail and package-manager caches
// (several of them sharded, one folder of more than 10,000 entries); a maildir with a
// huge inbox; photo libraries by date; music by artist and album; documents with a few
// Latin-1 (non-UTF-8) names; hard-link groups of 2 to 4 names; symbolic links to files
// and folders, some dangling and some pointing at their own ancestors; dot files and
// dot folders everywhere, and a few "._" companion files left by another system.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// Plans a whole folder tree in memory, then writes it to disk. main has Generator fill a Plan, in
// which folders, entries and link targets refer to each other by index, and passes the finished
// Plan to Creator, whose threads only read it. The generator's random choices come from one Rng in
// call order, so adding, dropping or moving a draw changes what follows it. Its methods pass
// Budgets down: an entry costs one, a folder nothing, and what a part leaves unspent goes back.
// Hard links and most symbolic links come after the content, since they need existing files and
// folders to point at.
constexpr uint64_t kSeed = 0x9a3f51c2d4e87b01ULL;
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr uint64_t kGiB = 1024 * kMiB;
// Write offsets are rounded down to this unit, and the summary counts one such block for each
// written spot.
constexpr uint64_t kBlock = 4096;

// xoshiro256** seeded through splitmix64. The distributions are written out here
// because the standard library's distributions differ between implementations.
class Rng {
public:
    // The xoshiro state must not be all zero. The mixing steps map different inputs to different
    // outputs, so at most one of the four words can be zero, whatever the seed.
    explicit Rng(uint64_t seed) {
        for (auto& s : s_) {
            seed += 0x9e3779b97f4a7c15ULL;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            s = z ^ (z >> 31);
        }
    }
    // The result and `t` are both taken from s_[1] before the lines below overwrite it, so these
    // steps cannot be reordered.
    uint64_t next() {
        uint64_t result = rotl(s_[1] * 5, 7) * 9;
        uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // Dropping 11 bits leaves 53, as many as a double holds exactly, so the result cannot round up
    // to 1.
    double uniform() { return double(next() >> 11) * 0x1.0p-53; } // [0, 1)
    // With n of 0 no number is drawn and the sequence does not move on.
    uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }
    // Both ends are included: range(5, 7) is 5 + below(3). Needs lo <= hi, since the difference is
    // unsigned.
    uint64_t range(uint64_t lo, uint64_t hi) { return lo + below(hi - lo + 1); }
    bool chance(double p) { return uniform() < p; }
    // Box-Muller transform. u1 lies in (0, 1], so the logarithm never sees zero. The second value
    // the method could give is dropped, so a call costs two draws.
    double normal() {
        double u1 = 1.0 - uniform();
        double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    // Log-normal around `median`; sigma 1 spans roughly a factor of 2.7 either way.
    uint64_t logNormal(double median, double sigma, uint64_t lo, uint64_t hi) {
        // A normal draw of 0 gives the median itself. With median 1800 and sigma 0.8, a draw of 1
        // gives about 4006 and a draw of -1 about 809.
        double v = median * std::exp(sigma * normal());
        // Clamping comes before the cast, because converting a double outside the range of
        // uint64_t is undefined. Written with a negation so that a NaN also ends up at `lo`.
        if (!(v >= double(lo)))
            return lo;
        if (v >= double(hi))
            return hi;
        return uint64_t(v);
    }
    // Takes the array by reference so that N comes from its type. The result refers into the array
    // and is valid as long as the array is.
    template <class T, size_t N> const T& pick(const T (&a)[N]) { return a[below(N)]; }

private:
    // k must lie between 1 and 63, as a shift by 64 is undefined; the callers use 7 and 45.
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

// ---------------------------------------------------------------------------------------
// The plan

enum class Kind : uint8_t { file, hardLink, symlink, fifo };

// Refers to folders, other entries and targets by index, because the plan's vectors move their
// contents as they grow. For plain files and FIFOs `ref` is 0 and not read.
struct Entry {
    std::string name;
    uint64_t size = 0; // logical size (regular files)
    uint32_t dir = 0;  // containing folder
    uint32_t ref = 0;  // hard link: the source entry; symlink: index into targets
    Kind kind = Kind::file;
    uint8_t blocks = 0; // data blocks written into the sparse file
};

// The root is index 0 with an empty name, and is its own parent. Walks up the tree therefore stop
// at index 0 instead of looking for a missing parent.
struct Dir {
    std::string name;
    uint32_t parent = 0;
    uint32_t depth = 0;
    std::vector<uint32_t> dirs;
    std::vector<uint32_t> entries;
};

// A number of entries a generator may still create.
struct Budget {
    // Counts down by one for each file or symbolic link made. Folders are not charged, and hard
    // links and FIFOs are added without a budget.
    uint64_t left = 0;
};

// Folders and entries are added and never removed, so an index stays good for the life of the
// plan. A folder is added after its parent and has the higher index.
class Plan {
public:
    std::vector<Dir> dirs;
    std::vector<Entry> entries;
    std::vector<std::string> targets;

    // Puts the root at index 0, which addDir and the upward walks rely on.
    Plan() { dirs.push_back(Dir{}); }

    // The stored name can differ from the one asked for when it is already taken, so code that
    // needs the real name must read it from `dirs`.
    uint32_t addDir(uint32_t parent, std::string name) {
        name = unique(parent, std::move(name));
        auto index = uint32_t(dirs.size());
        Dir d;
        d.name = std::move(name);
        d.parent = parent;
        d.depth = dirs[parent].depth + 1;
        // This may move the whole vector, which is why the parent is looked up by index again on
        // the next line.
        dirs.push_back(std::move(d));
        dirs[parent].dirs.push_back(index);
        return index;
    }

    // Does no budget accounting; Generator's helpers do that. Names are checked against the
    // folder's subfolders as well as its other entries.
    uint32_t addEntry(uint32_t dir, std::string name, Kind kind, uint64_t size, uint8_t blocks,
                      uint32_t ref) {
        auto index = uint32_t(entries.size());
        Entry e;
        e.name = unique(dir, std::move(name));
        e.size = size;
        e.dir = dir;
        e.ref = ref;
        e.kind = kind;
        e.blocks = blocks;
        entries.push_back(std::move(e));
        dirs[dir].entries.push_back(index);
        return index;
    }

    // Path of a folder relative to the tree's root ("" for the root).
    std::string relativePath(uint32_t d) const {
        std::vector<uint32_t> chain = ancestry(d);
        std::string path;
        // chain[0] is the root with its empty name, so the path starts with the second element.
        for (size_t i = 1; i < chain.size(); ++i) {
            if (!path.empty())
                path += '/';
            path += dirs[chain[i]].name;
        }
        return path;
    }

    // Path from folder `from` to `leaf` inside folder `to`, as a relative symlink target.
    std::string linkTarget(uint32_t from, uint32_t to, std::string_view leaf) const {
        std::vector<uint32_t> a = ancestry(from);
        std::vector<uint32_t> b = ancestry(to);
        size_t common = 0;
        // Both chains begin at the root, so at least one element matches. From a/b to leaf f in
        // a/c, the root and a are common, which leaves one step up and gives "../c/f".
        while (common < a.size() && common < b.size() && a[common] == b[common])
            ++common;
        std::string s;
        for (size_t i = common; i < a.size(); ++i)
            s += "../";
        for (size_t i = common; i < b.size(); ++i) {
            s += dirs[b[i]].name;
            s += '/';
        }
        s += leaf;
        // An empty leaf means the folder itself. The same folder on both sides gives ".", and a
        // parent gives "../", whose slash is cut off below.
        if (s.empty())
            return ".";
        if (s.back() == '/')
            s.pop_back();
        return s;
    }

    // A folder counts as its own ancestor, and the root as an ancestor of every folder. A link to
    // either kind leads a scan that follows it round in a loop.
    bool isAncestor(uint32_t a, uint32_t d) const {
        for (;;) {
            if (d == a)
                return true;
            if (d == 0)
                return false;
            d = dirs[d].parent;
        }
    }

private:
    // Returns the chain from the root down to `d`, with both included, so two chains can be
    // compared from the front.
    std::vector<uint32_t> ancestry(uint32_t d) const {
        std::vector<uint32_t> chain;
        for (;;) {
            chain.push_back(d);
            if (d == 0)
                break;
            d = dirs[d].parent;
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    // FNV-1a over the name with the folder mixed in at both ends, so equal names in different
    // folders get different keys. Should two names still collide, the later one gets a suffix it
    // did not need; a duplicate cannot slip through.
    static uint64_t key(uint32_t dir, std::string_view name) {
        uint64_t h = 0xcbf29ce484222325ULL ^ dir;
        for (unsigned char c : name) {
            h ^= c;
            h *= 0x100000001b3ULL;
        }
        return (h ^ (uint64_t(dir) << 32)) * 0x9e3779b97f4a7c15ULL;
    }

    // Two entries of one folder never share a name: a repeat gets "-2", "-3", ...
    // before its extension.
    std::string unique(uint32_t dir, std::string name) {
        if (taken_.insert(key(dir, name)).second)
            return name;
        // A leading dot does not start an extension. "notes.txt" becomes "notes-2.txt", "a.tar.gz"
        // becomes "a.tar-2.gz", and ".bashrc" becomes ".bashrc-2".
        size_t dot = name.rfind('.');
        if (dot == 0 || dot == std::string::npos)
            dot = name.size();
        // A failed insert means the candidate is taken too, so counting goes on. The insert that
        // succeeds also reserves the name.
        for (int n = 2;; ++n) {
            std::string candidate = name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
            if (taken_.insert(key(dir, candidate)).second)
                return candidate;
        }
    }

    // Holds keys rather than names to save memory on large plans. Folders and entries share it, as
    // they share a name space on disk.
    std::unordered_set<uint64_t> taken_;
};

// ---------------------------------------------------------------------------------------
// Names

const char* const kWords[] = {
    "report",  "budget",     "notes",   "project",  "draft",    "final",     "photo",    "invoice",
    "summary", "meeting",    "data",    "config",   "test",     "main",      "index",    "utils",
    "helper",  "server",     "client",  "user",     "account",  "image",     "video",    "music",
    "backup",  "archive",    "old",     "new",      "temp",     "cache",     "build",    "release",
    "debug",   "module",     "package", "plugin",   "theme",    "style",     "layout",   "header",
    "footer",  "menu",       "button",  "form",     "table",    "list",      "item",     "node",
    "tree",    "graph",      "map",     "sort",     "search",   "filter",    "parse",    "render",
    "load",    "save",       "export",  "import",   "sync",     "stream",    "buffer",   "queue",
    "worker",  "task",       "job",     "event",    "signal",   "state",     "store",    "model",
    "view",    "controller", "service", "router",   "handler",  "request",   "response", "session",
    "token",   "auth",       "login",   "profile",  "settings", "options",   "default",  "custom",
    "local",   "remote",     "shared",  "common",   "core",     "base",      "extra",    "misc",
    "tools",   "scripts",    "vendor",  "assets",   "fonts",    "icons",     "images",   "sounds",
    "levels",  "world",      "player",  "game",     "score",    "engine",    "physics",  "math",
    "vector",  "matrix",     "color",   "pixel",    "shader",   "texture",   "mesh",     "scene",
    "camera",  "light",      "shadow",  "window",   "screen",   "mouse",     "keyboard", "input",
    "output",  "file",       "folder",  "path",     "name",     "size",      "time",     "date",
    "year",    "month",      "week",    "summer",   "winter",   "holiday",   "trip",     "family",
    "wedding", "birthday",   "party",   "garden",   "house",    "car",       "bike",     "recipe",
    "kitchen", "school",     "work",    "tax",      "bank",     "insurance", "contract", "letter",
    "resume",  "thesis",     "paper",   "slides",   "poster",   "chapter",   "book",     "network",
    "socket",  "parser",     "lexer",   "compiler", "runtime",  "memory",    "thread",   "pool",
    "cluster", "deploy",     "docker",  "kernel",   "driver",   "device"};

// Glued together by packageName. The length of the list goes into the draw, so adding or removing
// a syllable changes the tree for every seed that uses it.
const char* const kSyllables[] = {
    "lo",     "dash",     "re",       "act",      "ex",         "press",       "chalk",    "de",
    "bug",    "ms",       "sem",      "ver",      "glob",       "mini",        "match",    "yargs",
    "pack",   "babel",    "core",     "util",     "is",         "number",      "string",   "array",
    "object", "assign",   "es",       "lint",     "type",       "script",      "jest",     "mocha",
    "chai",   "axios",    "follow",   "mime",     "safe",       "buffer",      "inherits", "once",
    "wrappy", "path",     "key",      "color",    "convert",    "name",        "supports", "ansi",
    "styles", "strip",    "escape",   "regexp",   "cross",      "spawn",       "which",    "isexe",
    "signal", "exit",     "graceful", "fs",       "rim",        "raf",         "mkdirp",   "tar",
    "pump",   "stream",   "through",  "readable", "decoder",    "regenerator", "postcss",  "value",
    "parser", "loader",   "plugin",   "preset",   "env",        "cli",         "kit",      "fast",
    "deep",   "equal",    "json",     "schema",   "uri",        "puny",        "tslib",    "rx",
    "zone",   "pico",     "braces",   "fill",     "range",      "to",          "regex",    "micro",
    "any",    "chokidar", "nan",      "node",     "gyp",        "build",       "install",  "bindings",
    "vite",   "roll",     "up",       "es5",      "ext",        "source",      "map",      "support",
    "emit",   "event",    "async",    "hook",     "call",       "bind",        "get",      "intrinsic",
    "has",    "proto",    "symbols",  "define",   "properties", "side",        "channel",  "qs",
    "body",   "raw",      "content"};

// The host part of the message file names in mailFolder.
const char* const kHosts[] = {"laptop", "desk01", "mail.example.net", "thinkpad", "mx3", "home-pc"};
// Used for artist folders in music and for some owner folders in goModules.
const char* const kFirstNames[] = {"anna", "ben",   "carla", "dario", "elif", "femi", "greta", "hiro",
                                   "ines", "jonas", "kira",  "luca",  "mara", "nils", "omar",  "pia"};

// Costs one draw per digit.
std::string hex(Rng& rng, size_t n, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s(n, '0');
    for (auto& c : s)
        c = digits[rng.below(16)];
    return s;
}

std::string word(Rng& rng) {
    return rng.pick(kWords);
}

// Changes an ASCII lower-case letter and leaves any other first byte alone, whatever the locale.
std::string title(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = char(s[0] - 'a' + 'A');
    return s;
}

// An identifier in one of the usual code styles.
std::string identifier(Rng& rng) {
    // Three words need the 30 % branch and then one chance in three, so 10 % of names have three.
    // One and two words get 45 % each.
    size_t n = 1 + rng.below(rng.chance(0.3) ? 3 : 2);
    std::vector<std::string> parts;
    for (size_t i = 0; i < n; ++i)
        parts.push_back(word(rng));
    std::string s;
    // Drawn after the words. A single word looks the same in the first three styles; the last one
    // capitalises it.
    switch (rng.below(4)) {
    case 0: // camelCase
        for (size_t i = 0; i < n; ++i)
            s += i ? title(parts[i]) : parts[i];
        break;
    case 1: // snake_case
        for (size_t i = 0; i < n; ++i)
            s += (i ? "_" : "") + parts[i];
        break;
    case 2: // kebab-case
        for (size_t i = 0; i < n; ++i)
            s += (i ? "-" : "") + parts[i];
        break;
    default: // PascalCase
        for (size_t i = 0; i < n; ++i)
            s += title(parts[i]);
        break;
    }
    return s;
}

// `lo` and `hi` are both possible word counts.
std::string titleWords(Rng& rng, size_t lo, size_t hi) {
    size_t n = rng.range(lo, hi);
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += (i ? " " : "") + title(word(rng));
    return s;
}

// The separator is drawn once per name, so a name is either hyphenated throughout or run together:
// "lo" and "dash" give "lo-dash" or "lodash".
std::string packageName(Rng& rng) {
    size_t n = 1 + rng.below(3);
    std::string s;
    const char* sep = rng.chance(0.6) ? "-" : "";
    for (size_t i = 0; i < n; ++i)
        s += (i ? sep : "") + std::string(rng.pick(kSyllables));
    if (rng.chance(0.1))
        s += std::to_string(rng.range(2, 9));
    return s;
}

// Gives 0 to 11, 0 to 29 and 0 to 19 for the three numbers.
std::string version(Rng& rng) {
    return std::to_string(rng.below(12)) + "." + std::to_string(rng.below(30)) + "." +
           std::to_string(rng.below(20));
}

// ---------------------------------------------------------------------------------------
// Generators

enum class Style { source, documents, config, data };

// Fills a Plan it does not own and which must outlive it. The part methods take a budget to spend
// and the index of the folder to build under; build calls them in a fixed order.
class Generator {
public:
    Generator(Plan& plan, uint64_t seed) : plan_(plan), rng_(seed) {}

    void build(uint64_t files);

    // main subtracts this from the number of nodes a scan is expected to find.
    uint64_t companionCount = 0;
    // Counts the links symlinks() makes dangling. The absolute python3 links of pythonVenv are
    // left out, as they depend on the machine.
    uint64_t danglingCount = 0;
    // Includes links whose random target merely happened to be an ancestor, and links to the
    // folder they sit in.
    uint64_t ancestorLinkCount = 0;
    // Groups really made, which can be fewer than asked for, because hardLinks skips a source it
    // has already used.
    uint64_t hardLinkGroups = 0;

private:
    Plan& plan_;
    Rng rng_;
    // file() is what adds to it, so links and FIFOs are never picked as the source of another
    // link.
    std::vector<uint32_t> regularFiles_; // sources for hard links and symlinks

    // --- primitives -----------------------------------------------------------------
    uint32_t dir(uint32_t parent, std::string name) { return plan_.addDir(parent, std::move(name)); }

    // Decides which parts of a sparse file get real blocks: small files now and then,
    // big ones more rarely and in up to three places.
    uint8_t blocksFor(uint64_t size) {
        // An empty file has no byte to write. populate also computes size - 1 when it spreads
        // several blocks, so zero must not get past here.
        if (size == 0)
            return 0;
        if (size <= 16 * kKiB)
            return rng_.chance(0.13) ? 1 : 0;
        if (!rng_.chance(0.07))
            return 0;
        return uint8_t(size > 3 * kBlock ? rng_.range(1, 3) : 1);
    }

    // With the budget used up, nothing is planned and the caller is told so; most callers ignore
    // it and simply go on. The name and size were drawn before the call, so those draws are spent
    // either way.
    bool file(Budget& b, uint32_t d, std::string name, uint64_t size) {
        if (b.left == 0)
            return false;
        --b.left;
        uint32_t e = plan_.addEntry(d, std::move(name), Kind::file, size, blocksFor(size), 0);
        regularFiles_.push_back(e);
        return true;
    }

    // The target is stored as plain text and not checked, so it may point nowhere. The entry keeps
    // its index in `ref`.
    bool symlink(Budget& b, uint32_t d, std::string name, std::string target) {
        if (b.left == 0)
            return false;
        --b.left;
        auto t = uint32_t(plan_.targets.size());
        plan_.targets.push_back(std::move(target));
        plan_.addEntry(d, std::move(name), Kind::symlink, 0, 0, t);
        return true;
    }

    // Runs `f` on a budget of its own of `share` entries taken from `outer`.
    template <class F> void spend(Budget& outer, uint64_t share, F&& f) {
        // A share larger than what is left is cut down, so callers may ask for more than there is.
        share = std::min(share, outer.left);
        Budget inner{share};
        f(inner);
        // Charges what `f` used, not what it was given: with 100 in `outer`, a share of 40 and 10
        // left over, `outer` ends at 70. `f` must spend from its own argument, or the entries are
        // counted twice.
        outer.left -= share - inner.left;
    }

    // Splits `total` into `parts` skewed shares: most small, a few large.
    std::vector<uint64_t> split(uint64_t total, size_t parts, double skew) {
        // The shares add up to `total` exactly, which fillTree needs to use up its budget. `parts`
        // must be at least 1, since the remainder is added to an element.
        std::vector<double> w(parts);
        double sum = 0;
        for (auto& x : w) {
            // A higher skew pushes more weights towards zero: with 2.5, a draw of 0.5 becomes 0.18
            // and one of 0.9 becomes 0.77. The small constant keeps the sum above zero.
            x = std::pow(1.0 - rng_.uniform(), skew) + 1e-4;
            sum += x;
        }
        std::vector<uint64_t> shares(parts);
        uint64_t given = 0;
        size_t largest = 0;
        for (size_t i = 0; i < parts; ++i) {
            shares[i] = uint64_t(double(total) * w[i] / sum);
            given += shares[i];
            if (w[i] > w[largest])
                largest = i;
        }
        // Each share was rounded down, so a few entries are missing. Splitting 10 into three equal
        // weights gives 3, 3 and 3, and the one left over goes to the first.
        shares[largest] += total - given;
        return shares;
    }

    // How many files one folder holds: mostly a handful, sometimes hundreds.
    uint64_t folderFileCount() {
        // The four bands have chances of 40, 48, 10 and 2 %. The rare large folders lift the
        // average to about 39 files.
        double u = rng_.uniform();
        if (u < 0.4)
            return rng_.range(0, 8);
        if (u < 0.88)
            return rng_.range(6, 30);
        if (u < 0.98)
            return rng_.range(30, 200);
        return rng_.range(200, 1500);
    }

    // --- styled names and sizes ----------------------------------------------------------
    std::string dirName(Style style) {
        static const char* const kSourceDirs[] = {
            "src",    "lib",      "components", "utils",  "test",   "tests",  "docs",
            "assets", "include",  "internal",   "cmd",    "pkg",    "core",   "api",
            "models", "views",    "scripts",    "config", "public", "static", "styles",
            "hooks",  "fixtures", "examples",   "bench",  "tools",  "types",  "__tests__"};
        // Names may well repeat in one folder; addDir then appends a number.
        switch (style) {
        case Style::source:
            return rng_.chance(0.6) ? rng_.pick(kSourceDirs) : identifier(rng_);
        case Style::documents:
            if (rng_.chance(0.25))
                return std::to_string(rng_.range(2008, 2024));
            return titleWords(rng_, 1, 3);
        case Style::config:
            return rng_.chance(0.5) ? word(rng_) : identifier(rng_);
        case Style::data:
            return rng_.chance(0.5) ? hex(rng_, 2) : word(rng_);
        }
        return word(rng_);
    }

    void styledFile(Budget& b, uint32_t d, Style style) {
        // Median and sigma go to logNormal, so a row describes the typical size of its file type
        // and how far it strays.
        struct Ext {
            const char* ext;
            double median;
            double sigma;
        };
        static const Ext kSource[] = {
            {".js", 3000, 1.3},   {".ts", 2500, 1.2},   {".tsx", 3500, 1.1},  {".py", 4000, 1.3},
            {".c", 9000, 1.4},    {".h", 2500, 1.3},    {".cpp", 12000, 1.3}, {".hpp", 3000, 1.2},
            {".go", 5000, 1.2},   {".rs", 6000, 1.3},   {".java", 5000, 1.2}, {".json", 1500, 2.0},
            {".md", 2500, 1.4},   {".css", 4000, 1.5},  {".html", 6000, 1.4}, {".txt", 800, 1.5},
            {".yml", 900, 1.0},   {".sh", 1500, 1.0},   {".svg", 3000, 1.5},  {".png", 20000, 1.6},
            {".map", 30000, 1.6}, {".d.ts", 2000, 1.4}, {".snap", 8000, 1.5}, {"", 600, 1.5}};
        static const Ext kDocuments[] = {
            {".pdf", 300000, 1.6}, {".docx", 60000, 1.2}, {".xlsx", 40000, 1.3},   {".odt", 40000, 1.2},
            {".txt", 3000, 1.5},   {".md", 3000, 1.3},    {".pptx", 2000000, 1.2}, {".jpg", 2500000, 0.7},
            {".png", 400000, 1.2}, {".csv", 20000, 2.0},  {".epub", 1500000, 0.8}, {".zip", 5000000, 1.8},
            {".ods", 30000, 1.1},  {".rtf", 20000, 1.0}};
        // Extensions are appended as they stand, so "rc" without a dot turns "menu" into "menurc",
        // and an empty one leaves the bare stem.
        static const Ext kConfig[] = {{".conf", 1200, 1.1}, {".ini", 800, 1.0},       {".json", 3000, 1.6},
                                      {".xml", 4000, 1.5},  {".toml", 700, 0.9},      {"rc", 500, 1.0},
                                      {".db", 200000, 1.8}, {".sqlite", 500000, 2.0}, {".log", 30000, 2.2},
                                      {"", 400, 1.4},       {".yaml", 900, 1.0},      {".lock", 60, 0.5},
                                      {".bak", 3000, 1.5},  {".state", 2000, 1.2}};
        static const Ext kData[] = {{".bin", 60000, 2.2},    {".dat", 30000, 2.0},  {".idx", 8000, 1.5},
                                    {".cache", 20000, 2.0},  {".tmp", 5000, 2.0},   {"", 15000, 2.2},
                                    {".pack", 4000000, 1.8}, {".blob", 100000, 2.2}};
        // The source table is the default. The other cases must change `table` and `n` together,
        // because `n` bounds the index drawn below.
        const Ext* table = kSource;
        size_t n = std::size(kSource);
        std::string stem;
        switch (style) {
        case Style::source:
            stem = rng_.chance(0.04) ? "." + word(rng_) : identifier(rng_);
            break;
        case Style::documents:
            table = kDocuments;
            n = std::size(kDocuments);
            stem = titleWords(rng_, 1, 4);
            // 30 % of documents end in a year and month, such as " 2015-11"; months start at 10 to
            // stay at two digits. Of the rest, 15 % get a revision mark.
            if (rng_.chance(0.3))
                stem +=
                    " " + std::to_string(rng_.range(2008, 2024)) + "-" + std::to_string(rng_.range(10, 12));
            else if (rng_.chance(0.15))
                stem += rng_.chance(0.5) ? " (final)" : " v" + std::to_string(rng_.range(2, 7));
            break;
        case Style::config:
            table = kConfig;
            n = std::size(kConfig);
            stem = rng_.chance(0.08) ? "." + word(rng_) : identifier(rng_);
            break;
        case Style::data:
            table = kData;
            n = std::size(kData);
            stem = rng_.chance(0.6) ? hex(rng_, rng_.range(8, 40)) : identifier(rng_);
            break;
        }
        // Each row of the chosen table is equally likely.
        const Ext& e = table[rng_.below(n)];
        file(b, d, stem + e.ext, rng_.logNormal(e.median, e.sigma, 0, 8 * kGiB));
    }

    // A generic subtree of exactly `b`'s budget (unless the depth runs out of names).
    void fillTree(Budget& b, uint32_t d, Style style, uint32_t depth, uint32_t maxDepth) {
        // With nothing to spend, the folder the caller made for this call stays empty.
        if (b.left == 0)
            return;
        uint64_t here = folderFileCount();
        // At the depth limit, or with three or fewer entries left, everything goes into this
        // folder. That ends the recursion and still uses the whole budget.
        if (depth >= maxDepth || b.left <= 3)
            here = b.left;
        here = std::min(here, b.left);
        for (uint64_t i = 0; i < here; ++i)
            styledFile(b, d, style);
        if (b.left == 0) {
            if (rng_.chance(0.03))
                dir(d, dirName(style)); // the odd empty folder
            return;
        }
        double u = rng_.uniform();
        // 55 % of folders get 1 to 3 subfolders, 35 % get 3 to 6 and 10 % get 6 to 20. The cap
        // below keeps the count from exceeding the entries left, and it stays at least 1 as split
        // requires.
        uint64_t subs = u < 0.55 ? rng_.range(1, 3) : u < 0.9 ? rng_.range(3, 6) : rng_.range(6, 20);
        subs = std::min(subs, b.left);
        // The shares are worked out once, from the budget before the loop starts to shrink it. A
        // share of 0 still makes its folder, which is then empty.
        for (uint64_t share : split(b.left, subs, 2.5)) {
            uint32_t sub = dir(d, dirName(style));
            spend(b, share, [&](Budget& inner) { fillTree(inner, sub, style, depth + 1, maxDepth); });
        }
    }

    // The sizes vary around one common median with sigma 1. When the budget ends partway through
    // the list, the remaining names are left out.
    void fixedFiles(Budget& b, uint32_t d, std::initializer_list<const char*> names, double median) {
        for (const char* n : names)
            file(b, d, n, rng_.logNormal(median, 1.0, 0, 64 * kMiB));
    }

    // --- home folder parts -------------------------------------------------------------
    void homeDotFiles(Budget& b, uint32_t home);
    void projects(Budget& b, uint32_t home);
    void project(Budget& b, uint32_t parent);
    void gitRepository(Budget& b, uint32_t d);
    void nodeModules(Budget& b, uint32_t nm, uint32_t level);
    void npmPackage(Budget& b, uint32_t pkg, const std::string& name, uint32_t level, uint32_t bin);
    void pythonVenv(Budget& b, uint32_t d);
    void buildOutput(Budget& b, uint32_t d);
    void cacheFolder(Budget& b, uint32_t home, uint64_t bigFolder);
    void sharded(Budget& b, uint32_t d, size_t levels, size_t digits, size_t nameLength, const char* suffix,
                 double median, double sigma);
    void npmCache(Budget& b, uint32_t home);
    void localShare(Budget& b, uint32_t home);
    void maildir(Budget& b, uint32_t home, uint64_t bigFolder);
    void mailFolder(Budget& b, uint32_t d, uint64_t messages);
    void pictures(Budget& b, uint32_t home, uint64_t bigFolder);
    void music(Budget& b, uint32_t home);
    void videos(Budget& b, uint32_t home);
    void documents(Budget& b, uint32_t home);
    void downloads(Budget& b, uint32_t home);
    void goModules(Budget& b, uint32_t home);
    void cargoRegistry(Budget& b, uint32_t home);
    void config(Budget& b, uint32_t home);
    void flatpakApps(Budget& b, uint32_t home);
    void hardLinks(uint64_t groups);
    void symlinks(Budget& b);
};

// Called first from build, before the big parts take their shares, so these few files exist even
// in a small tree.
void Generator::homeDotFiles(Budget& b, uint32_t home) {
    fixedFiles(b, home,
               {".bashrc", ".profile", ".bash_logout", ".bash_history", ".viminfo", ".gitconfig", ".lesshst",
                ".wget-hsts", ".xsession-errors", ".Xauthority", ".python_history",
                ".sudo_as_admin_successful", ".inputrc", ".selected_editor"},
               1500);
    uint32_t ssh = dir(home, ".ssh");
    fixedFiles(b, ssh, {"id_ed25519", "id_ed25519.pub", "known_hosts", "config", "authorized_keys"}, 400);
    uint32_t gnupg = dir(home, ".gnupg");
    fixedFiles(b, gnupg, {"pubring.kbx", "trustdb.gpg", "gpg-agent.conf"}, 3000);
    // Left without entries, so the tree has a known empty folder.
    dir(gnupg, "private-keys-v1.d");
}

// Spends at most the budget it is given and may leave some of it, as the number of loose objects
// is drawn.
void Generator::gitRepository(Budget& b, uint32_t d) {
    uint32_t git = dir(d, ".git");
    fixedFiles(b, git, {"HEAD", "config", "description", "index", "packed-refs", "FETCH_HEAD", "ORIG_HEAD"},
               300);
    uint32_t hooks = dir(git, "hooks");
    fixedFiles(b, hooks,
               {"applypatch-msg.sample", "commit-msg.sample", "fsmonitor-watchman.sample",
                "post-update.sample", "pre-applypatch.sample", "pre-commit.sample", "pre-merge-commit.sample",
                "pre-push.sample", "pre-rebase.sample", "pre-receive.sample", "prepare-commit-msg.sample",
                "push-to-checkout.sample", "update.sample"},
               2000);
    fixedFiles(b, dir(git, "info"), {"exclude"}, 240);
    uint32_t logs = dir(git, "logs");
    fixedFiles(b, logs, {"HEAD"}, 20000);
    uint32_t refs = dir(git, "refs");
    uint32_t heads = dir(refs, "heads");
    // 41 bytes is the length of a ref: 40 hex digits and a newline.
    file(b, heads, "main", 41);
    // Both loop variables are set once, so the number of branches, 0 to 4, is not drawn again on
    // each round.
    for (int i = 0, n = int(rng_.below(5)); i < n; ++i)
        file(b, heads, word(rng_) + "-" + word(rng_), 41);
    fixedFiles(b, dir(dir(refs, "remotes"), "origin"), {"HEAD", "main"}, 41);
    dir(refs, "tags");
    uint32_t objects = dir(git, "objects");
    uint32_t pack = dir(objects, "pack");
    for (int i = 0, n = int(rng_.range(1, 3)); i < n; ++i) {
        std::string h = hex(rng_, 40);
        uint64_t size = rng_.logNormal(8 * kMiB, 1.8, 4 * kKiB, 4 * kGiB);
        // The pack and its index share one hash in their names, and the index size follows from
        // the pack: 8 MiB gives 209,715 + 1,024 bytes.
        file(b, pack, "pack-" + h + ".pack", size);
        file(b, pack, "pack-" + h + ".idx", size / 40 + 1024);
    }
    dir(objects, "info");
    // Loose objects: two hex digits of shard, 38 of name.
    uint64_t loose = std::min<uint64_t>(b.left, rng_.logNormal(300, 1.5, 0, 20000));
    // Holds the folder index for each shard, with 0 for one not made yet. That works because 0 is
    // the root and never a shard.
    std::vector<uint32_t> shards(256, 0);
    for (uint64_t i = 0; i < loose; ++i) {
        auto s = size_t(rng_.below(256));
        if (!shards[s]) {
            // Room for two hex digits and the terminator, which is enough for shards 0 to 255.
            char name[3];
            std::snprintf(name, sizeof name, "%02zx", s);
            shards[s] = dir(objects, name);
        }
        file(b, shards[s], hex(rng_, 38), rng_.logNormal(700, 1.4, 20, 50 * kMiB));
    }
}

// `name` may carry a scope, as in "@scope/pkg". `level` is how deep this node_modules is nested,
// and a `bin` of 0 means there is no .bin folder to link commands into.
void Generator::npmPackage(Budget& b, uint32_t pkg, const std::string& name, uint32_t level, uint32_t bin) {
    file(b, pkg, "package.json", rng_.logNormal(1800, 0.8, 200, 200 * kKiB));
    if (rng_.chance(0.85))
        file(b, pkg, rng_.chance(0.8) ? "README.md" : "readme.md", rng_.logNormal(5000, 1.2, 0, 500 * kKiB));
    if (rng_.chance(0.8))
        file(b, pkg, rng_.chance(0.7) ? "LICENSE" : "license", rng_.logNormal(1100, 0.2, 200, 20 * kKiB));
    if (rng_.chance(0.3))
        file(b, pkg, "CHANGELOG.md", rng_.logNormal(8000, 1.3, 100, kMiB));
    if (rng_.chance(0.7))
        file(b, pkg, "index.js", rng_.logNormal(1500, 1.5, 30, kMiB));
    if (rng_.chance(0.3))
        file(b, pkg, "index.d.ts", rng_.logNormal(2000, 1.4, 30, kMiB));
    if (bin && rng_.chance(0.12)) {
        uint32_t binDir = dir(pkg, "bin");
        // Drops the scope. Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps
        // the whole name.
        std::string cmd = name.substr(name.rfind('/') + 1);
        file(b, binDir, cmd + ".js", rng_.logNormal(2000, 1.0, 100, 100 * kKiB));
        // The target is relative to .bin, such as "../pkg/bin/pkg.js", and uses the folder's real
        // name even if it got a number. If the script took the last entry, no link is made either.
        symlink(b, bin, cmd, plan_.linkTarget(bin, binDir, cmd + ".js"));
    }
    double u = rng_.uniform();
    // 45 % of packages have up to 6 more files, 40 % have 5 to 40, 12 % have 40 to 300 and 3 %
    // have up to 1500.
    uint64_t body = u < 0.45   ? rng_.range(0, 6)
                    : u < 0.85 ? rng_.range(5, 40)
                    : u < 0.97 ? rng_.range(40, 300)
                               : rng_.range(300, 1500);
    spend(b, body, [&](Budget& inner) {
        static const char* const kLayouts[] = {"lib", "dist", "src", "build", "esm", "cjs"};
        // Tiny packages keep their files beside package.json; larger ones get a subfolder.
        uint32_t top = body > 3 ? dir(pkg, rng_.pick(kLayouts)) : pkg;
        fillTree(inner, top, Style::source, 0, 6);
    });
    // Nested installs stop at level 5, need more than 20 entries left, and are a little likelier
    // below the top level.
    if (level < 5 && b.left > 20 && rng_.chance(level == 0 ? 0.2 : 0.3)) {
        // A third of what is left at most, so one nested install cannot starve the packages that
        // follow in the same folder.
        uint64_t share = std::min<uint64_t>(b.left / 3, rng_.logNormal(80, 1.3, 5, 5000));
        uint32_t nested = dir(pkg, "node_modules");
        spend(b, share, [&](Budget& inner) { nodeModules(inner, nested, level + 1); });
    }
}

// Adds packages until the budget is used up. The loop ends because each package plans at least its
// package.json.
void Generator::nodeModules(Budget& b, uint32_t nm, uint32_t level) {
    uint32_t bin = dir(nm, ".bin");
    file(b, nm, ".package-lock.json", rng_.logNormal(60000, 1.5, 500, 20 * kMiB));
    std::vector<std::pair<std::string, uint32_t>> scopes;
    while (b.left > 0) {
        std::string name = packageName(rng_);
        uint32_t parent = nm;
        if (rng_.chance(0.12)) {
            // The first scoped package opens a scope; later ones reuse an existing scope 70 % of
            // the time, so scopes gather several packages.
            if (scopes.empty() || rng_.chance(0.3)) {
                std::string scope = "@" + packageName(rng_);
                scopes.emplace_back(scope, dir(nm, scope));
            }
            auto& s = scopes[rng_.below(scopes.size())];
            parent = s.second;
            name = s.first + "/" + name;
        }
        // The scope is already a folder of its own, so only the part after the slash names this
        // one.
        uint32_t pkg = dir(parent, name.substr(name.rfind('/') + 1));
        npmPackage(b, pkg, name, level, bin);
    }
}

// Spends its whole budget: each package uses at least one entry for its metadata, so the loop
// ends.
void Generator::pythonVenv(Budget& b, uint32_t d) {
    uint32_t venv = dir(d, rng_.chance(0.5) ? ".venv" : "venv");
    file(b, venv, "pyvenv.cfg", 120);
    uint32_t binDir = dir(venv, "bin");
    fixedFiles(b, binDir, {"activate", "activate.fish", "activate.csh", "pip", "pip3"}, 2000);
    // The first link is absolute and leaves the tree; the second goes through the first, which
    // makes a chain of two.
    symlink(b, binDir, "python3", "/usr/bin/python3");
    symlink(b, binDir, "python", "python3");
    uint32_t site = dir(dir(dir(venv, "lib"), "python3.11"), "site-packages");
    while (b.left > 0) {
        std::string name = packageName(rng_);
        std::replace(name.begin(), name.end(), '-', '_');
        uint32_t pkg = dir(site, name);
        uint32_t info = dir(site, name + "-" + version(rng_) + ".dist-info");
        fixedFiles(b, info, {"METADATA", "RECORD", "WHEEL", "top_level.txt", "INSTALLER"}, 1500);
        // The share is taken from `b` in full before it is used. Nothing has to be given back,
        // because the loop below runs until it is gone.
        uint64_t body = std::min<uint64_t>(b.left, rng_.logNormal(25, 1.5, 1, 3000));
        Budget inner{body};
        b.left -= body;
        file(inner, pkg, "__init__.py", rng_.logNormal(500, 1.5, 0, 100 * kKiB));
        uint32_t cache = dir(pkg, "__pycache__");
        while (inner.left > 0) {
            std::string stem = identifier(rng_);
            std::replace(stem.begin(), stem.end(), '-', '_');
            uint64_t size = rng_.logNormal(6000, 1.3, 0, 4 * kMiB);
            file(inner, pkg, stem + ".py", size);
            // Each source file has its compiled twin at half the size plus 300 bytes: 6000 gives
            // 3300. If the source took the last entry, the twin is missing.
            file(inner, cache, stem + ".cpython-311.pyc", size / 2 + 300);
        }
    }
}

// Picks one of two layouts with equal chance and repeats its unit, a crate or a target, until the
// budget is used up.
void Generator::buildOutput(Budget& b, uint32_t d) {
    if (rng_.chance(0.5)) { // Rust: target/debug/{deps,incremental,build}
        uint32_t target = dir(d, "target");
        uint32_t debug = dir(target, "debug");
        file(b, target, "CACHEDIR.TAG", 177);
        uint32_t deps = dir(debug, "deps");
        uint32_t incremental = dir(debug, "incremental");
        while (b.left > 0) {
            std::string crate = packageName(rng_);
            std::replace(crate.begin(), crate.end(), '-', '_');
            // Drawn once per crate, so the three files below can be recognised as belonging
            // together.
            std::string h = hex(rng_, 16);
            file(b, deps, "lib" + crate + "-" + h + ".rlib",
                 rng_.logNormal(2 * kMiB, 1.5, 4 * kKiB, 2 * kGiB));
            file(b, deps, "lib" + crate + "-" + h + ".rmeta", rng_.logNormal(500 * kKiB, 1.5, kKiB, kGiB));
            file(b, deps, crate + "-" + h + ".d", rng_.logNormal(2000, 1.0, 100, kMiB));
            // Incremental sessions put many small object files into deeply nested folders with
            // long hashed names, next to the flat `deps` folder.
            if (rng_.chance(0.3) && b.left > 0) {
                uint32_t session = dir(dir(incremental, crate + "-" + hex(rng_, 13)),
                                       "s-" + hex(rng_, 10) + "-" + hex(rng_, 7) + "-" + hex(rng_, 25));
                uint64_t n = std::min<uint64_t>(b.left, rng_.logNormal(30, 1.2, 3, 2000));
                for (uint64_t i = 0; i < n; ++i)
                    file(b, session, hex(rng_, 8) + "-" + hex(rng_, 8) + ".o",
                         rng_.logNormal(20000, 1.4, 500, 64 * kMiB));
                fixedFiles(b, session, {"dep-graph.bin", "query-cache.bin", "work-products.bin"}, 200 * kKiB);
            }
        }
    } else { // CMake: build/CMakeFiles/<target>.dir/<source tree>
        uint32_t build = dir(d, "build");
        fixedFiles(b, build, {"CMakeCache.txt", "Makefile", "cmake_install.cmake", "compile_commands.json"},
                   20000);
        uint32_t files = dir(build, "CMakeFiles");
        while (b.left > 0) {
            uint32_t target = dir(files, identifier(rng_) + ".dir");
            fixedFiles(b, target, {"build.make", "flags.make", "link.txt", "depend.make", "progress.make"},
                       3000);
            // The share is drawn without regard to the budget, and spend cuts it down. `src` is
            // made even when nothing is left to put in it.
            spend(b, rng_.logNormal(40, 1.2, 2, 3000),
                  [&](Budget& inner) { fillTree(inner, dir(target, "src"), Style::data, 0, 5); });
        }
    }
}

// Divides its budget among a git repository, the sources and a bulky generated part that depends
// on the kind of project, and puts the rest in the project folder.
void Generator::project(Budget& b, uint32_t parent) {
    uint32_t p = dir(parent, rng_.chance(0.5) ? identifier(rng_) : packageName(rng_));
    fixedFiles(b, p, {"README.md", ".gitignore"}, 2000);
    if (rng_.chance(0.7))
        file(b, p, "LICENSE", 1070);
    if (rng_.chance(0.3))
        fixedFiles(b, dir(p, ".vscode"), {"settings.json", "launch.json"}, 600);
    if (rng_.chance(0.2))
        fixedFiles(b, dir(dir(p, ".github"), "workflows"), {"ci.yml"}, 1500);
    if (rng_.chance(0.15))
        fixedFiles(b, dir(p, ".idea"), {"workspace.xml", "modules.xml", "vcs.xml", "misc.xml"}, 3000);
    uint64_t total = b.left;
    // Taken from the total after the fixed files. With 6000 left, git gets up to 750.
    uint64_t gitShare = total / 8;
    double kind = rng_.uniform();
    spend(b, gitShare, [&](Budget& inner) { gitRepository(inner, p); });
    if (kind < 0.55) { // JavaScript: node_modules dominates
        fixedFiles(b, p, {"package.json", "package-lock.json", "tsconfig.json", ".eslintrc.json"}, 3000);
        // Each share is computed from what the step before left. If 5246 entries remain, `src`
        // gets 874, node_modules 3934 of the 4372 still there, and 438 go to the fill at the end.
        spend(b, b.left / 6, [&](Budget& inner) { fillTree(inner, dir(p, "src"), Style::source, 0, 8); });
        spend(b, b.left * 9 / 10, [&](Budget& inner) { nodeModules(inner, dir(p, "node_modules"), 0); });
    } else if (kind < 0.75) { // Python with a virtual environment
        fixedFiles(b, p, {"pyproject.toml", "requirements.txt", "setup.cfg"}, 800);
        spend(b, b.left / 4, [&](Budget& inner) { fillTree(inner, dir(p, "src"), Style::source, 0, 7); });
        spend(b, b.left * 9 / 10, [&](Budget& inner) { pythonVenv(inner, p); });
    } else { // compiled: sources plus a build tree
        fixedFiles(b, p, {"CMakeLists.txt", "Cargo.toml", "Makefile"}, 1500);
        spend(b, b.left / 2, [&](Budget& inner) { fillTree(inner, dir(p, "src"), Style::source, 0, 9); });
        spend(b, b.left * 9 / 10, [&](Budget& inner) { buildOutput(inner, p); });
    }
    // Uses up whatever remains, so a project spends exactly the share it was given.
    fillTree(b, p, Style::source, 1, 6);
}

void Generator::projects(Budget& b, uint32_t home) {
    uint32_t root = dir(home, "Projects");
    // One project for 6000 entries, but at least three: a budget of 60,000 gives ten, of very
    // unequal size.
    uint64_t count = std::max<uint64_t>(3, b.left / 6000);
    // 0 marks a group folder not made yet, so "work" and "forks" appear only once a project lands
    // in them.
    uint32_t groups[2] = {0, 0};
    for (uint64_t share : split(b.left, count, 2.0)) {
        uint32_t parent = root;
        if (rng_.chance(0.2)) {
            size_t g = rng_.below(2);
            if (!groups[g])
                groups[g] = dir(root, g ? "forks" : "work");
            parent = groups[g];
        }
        spend(b, share, [&](Budget& inner) { project(inner, parent); });
    }
    fillTree(b, root, Style::source, 0, 6);
}

// Cuts a random hex name into folder names and a file name. With 5 levels of 1 digit and 56 digits
// in all, the file sits five folders down and keeps 51 digits. `nameLength` must be at least
// levels * digits, or substr throws.
void Generator::sharded(Budget& b, uint32_t d, size_t levels, size_t digits, size_t nameLength,
                        const char* suffix, double median, double sigma) {
    // Shards are made on demand, like the caches that write them.
    struct Shard {
        std::string name;
        uint32_t dir;
    };
    // Indexed by folder number and local to this call. It remembers the shards already made, since
    // asking dir() again would make a second folder with "-2" appended.
    std::vector<std::vector<Shard>> known(plan_.dirs.size() + 1);
    auto child = [&](uint32_t parent, const std::string& name) {
        auto& list = known[parent];
        // A linear search is enough: a parent has at most 16 children with one digit, or 256 with
        // two.
        for (auto& s : list)
            if (s.name == name)
                return s.dir;
        uint32_t c = dir(parent, name);
        if (known.size() <= c)
            known.resize(c + 1024);
        // Looks the parent up again instead of using `list`, because the resize above may have
        // moved the vectors and left that reference dangling.
        known[parent].push_back({name, c});
        return c;
    };
    while (b.left > 0) {
        uint32_t at = d;
        std::string h = hex(rng_, nameLength);
        for (size_t l = 0; l < levels; ++l)
            at = child(at, h.substr(l * digits, digits));
        file(b, at, h.substr(levels * digits) + suffix, rng_.logNormal(median, sigma, 0, 2 * kGiB));
    }
}

// `bigFolder` is the number of entries for the flat browser cache, served first so that it is not
// cut short by the other caches.
void Generator::cacheFolder(Budget& b, uint32_t home, uint64_t bigFolder) {
    uint32_t cache = dir(home, ".cache");
    file(b, cache, "CACHEDIR.TAG", 43);
    // A browser cache: one flat folder of hashed entries, the biggest folder of the tree.
    uint32_t ff = dir(dir(dir(cache, "mozilla"), "firefox"), hex(rng_, 8) + ".default-release");
    uint32_t entries = dir(dir(ff, "cache2"), "entries");
    spend(b, bigFolder, [&](Budget& inner) {
        while (inner.left > 0)
            file(inner, entries, hex(rng_, 40, true), rng_.logNormal(12000, 2.0, 0, 300 * kMiB));
    });
    fixedFiles(b, dir(ff, "startupCache"), {"scriptCache-current.bin", "urlCache-current.bin"}, 2 * kMiB);
    // Fixed here so that the percentages below refer to one amount. They add up to 75, which
    // leaves about a quarter for the application caches.
    uint64_t rest = b.left;
    uint32_t thumbs = dir(cache, "thumbnails");
    uint32_t normal = dir(thumbs, "normal");
    uint32_t large = dir(thumbs, "large");
    spend(b, rest * 25 / 100, [&](Budget& inner) {
        while (inner.left > 0)
            file(inner, rng_.chance(0.7) ? normal : large, hex(rng_, 32) + ".png",
                 rng_.logNormal(18000, 0.7, 400, 2 * kMiB));
    });
    // Five levels of one digit make a deep, thin tree; the two caches after it use a single level
    // of up to 256 folders.
    spend(b, rest * 8 / 100, [&](Budget& inner) {
        sharded(inner, dir(dir(cache, "pip"), "http-v2"), 5, 1, 56, ".body", 40000, 2.0);
    });
    spend(b, rest * 15 / 100,
          [&](Budget& inner) { sharded(inner, dir(cache, "go-build"), 1, 2, 64, "-d", 5000, 2.0); });
    spend(b, rest * 7 / 100,
          [&](Budget& inner) { sharded(inner, dir(cache, "mesa_shader_cache"), 1, 2, 40, "", 3000, 1.5); });
    spend(b, rest * 20 / 100, [&](Budget& inner) {
        uint32_t v6 = dir(dir(cache, "yarn"), "v6");
        while (inner.left > 0) {
            std::string name = packageName(rng_);
            // The long folder name carries name, version and a 40-digit hash, which gives the scan
            // names well beyond the usual length.
            uint32_t entry =
                dir(v6, "npm-" + name + "-" + version(rng_) + "-" + hex(rng_, 40) + "-integrity");
            uint32_t pkg = dir(dir(entry, "node_modules"), name);
            // Level 9 is past the nesting limit and bin is 0, so these packages get neither a
            // nested node_modules nor command links.
            npmPackage(inner, pkg, name, 9, 0);
        }
    });
    static const char* const kApps[] = {
        "fontconfig",    "JetBrains", "google-chrome", "spotify", "vscode-cpptools",
        "gstreamer-1.0", "evolution", "tracker3",      "babl",    "gegl-0.4"};
    std::vector<uint64_t> shares = split(b.left, std::size(kApps), 1.5);
    for (size_t i = 0; i < shares.size(); ++i) {
        uint32_t app = dir(cache, kApps[i]);
        spend(b, shares[i], [&](Budget& inner) { fillTree(inner, app, Style::data, 0, 5); });
    }
}

// 60 % of the budget goes to large content files and the rest to small index files, both two shard
// levels deep.
void Generator::npmCache(Budget& b, uint32_t home) {
    uint32_t cacache = dir(dir(home, ".npm"), "_cacache");
    spend(b, b.left * 6 / 10, [&](Budget& inner) {
        sharded(inner, dir(dir(cacache, "content-v2"), "sha512"), 2, 2, 128, "", 20000, 1.8);
    });
    spend(b, b.left,
          [&](Budget& inner) { sharded(inner, dir(cacache, "index-v5"), 2, 2, 64, "", 600, 0.6); });
}

// The fixed names, launchers and fonts are charged to the same budget as the larger parts, which
// take their shares of what is left at that point.
void Generator::localShare(Budget& b, uint32_t home) {
    uint32_t share = dir(dir(home, ".local"), "share");
    fixedFiles(b, share, {"recently-used.xbel", "user-places.xbel"}, 30000);
    // build looks this folder up by its name and those of its two parents, so all three must match
    // the strings there.
    dir(share, "quorvane-bench-ipc"); // the FIFOs go here at the end
    uint32_t trash = dir(share, "Trash");
    uint32_t trashFiles = dir(trash, "files");
    uint32_t trashInfo = dir(trash, "info");
    spend(b, b.left * 2 / 10, [&](Budget& inner) {
        // An item needs one entry for its info file and at least one for its content, so the loop
        // stops with a single entry left and spend hands that back.
        while (inner.left > 1) {
            std::string name = titleWords(rng_, 1, 3);
            file(inner, trashInfo, name + ".trashinfo", 90);
            if (rng_.chance(0.7)) {
                styledFile(inner, trashFiles, Style::documents);
            } else {
                uint32_t d = dir(trashFiles, name);
                spend(inner, rng_.logNormal(30, 1.5, 1, 3000),
                      [&](Budget& tree) { fillTree(tree, d, Style::documents, 0, 5); });
            }
        }
    });
    uint32_t apps = dir(share, "applications");
    // At most 40 launchers and, below, 60 fonts, whatever the size of the tree; with the budget
    // gone, the calls do nothing.
    for (int i = 0; i < 40; ++i)
        file(b, apps, identifier(rng_) + ".desktop", rng_.logNormal(600, 0.5, 100, 10000));
    uint32_t fonts = dir(share, "fonts");
    for (int i = 0; i < 60; ++i)
        file(b, fonts, title(word(rng_)) + title(word(rng_)) + "-Regular.ttf",
             rng_.logNormal(150000, 0.8, 1000, 20 * kMiB));
    // An ostree-like object store: 256 shards of long names.
    spend(b, b.left * 5 / 10, [&](Budget& inner) {
        uint32_t objects = dir(dir(dir(share, "flatpak"), "repo"), "objects");
        sharded(inner, objects, 1, 2, 64, ".file", 15000, 2.3);
    });
    static const char* const kApps[] = {"gnome-shell",   "evolution", "Steam", "nautilus", "keyrings",
                                        "gvfs-metadata", "tracker",   "baloo", "akonadi",  "zeitgeist"};
    // Divides everything that is left, so the part uses its budget completely.
    std::vector<uint64_t> shares = split(b.left, std::size(kApps), 1.5);
    for (size_t i = 0; i < shares.size(); ++i) {
        uint32_t app = dir(share, kApps[i]);
        spend(b, shares[i], [&](Budget& inner) { fillTree(inner, app, Style::config, 0, 6); });
    }
}

// Plans the three folders of a maildir and up to `messages` files. The folders are made even for 0
// messages.
void Generator::mailFolder(Budget& b, uint32_t d, uint64_t messages) {
    uint32_t cur = dir(d, "cur");
    uint32_t fresh = dir(d, "new");
    dir(d, "tmp");
    static const char* const kFlags[] = {"S", "RS", "FS", "S", "S", "", "PS", "ST"};
    spend(b, messages, [&](Budget& inner) {
        // 2 % of the messages, fixed before the loop starts to count `inner` down.
        const uint64_t unread = inner.left / 50;
        while (inner.left > 0) {
            uint64_t size = rng_.logNormal(7000, 1.6, 400, 60 * kMiB);
            char name[200];
            // The sizes in the name agree with the planned file: S is its size and W is a fortieth
            // more, so 7000 gives S=7000 and W=7175.
            std::snprintf(name, sizeof name,
                          "%" PRIu64 ".M%" PRIu64 "P%" PRIu64 ".%s,S=%" PRIu64 ",W=%" PRIu64 ":2,%s",
                          rng_.range(1300000000, 1720000000), rng_.below(1000000), rng_.range(300, 99999),
                          rng_.pick(kHosts), size, size + size / 40, rng_.pick(kFlags));
            // The last messages planned are the unread ones: of 1000, the final 20 go to "new" and
            // the first 980 to "cur".
            file(inner, inner.left <= unread ? fresh : cur, name, size);
        }
    });
}

// The inbox is filled first, with its full count, and the other folders divide what remains.
void Generator::maildir(Budget& b, uint32_t home, uint64_t bigFolder) {
    uint32_t mail = dir(home, "Maildir");
    fixedFiles(b, mail, {"dovecot.index", "dovecot.index.log", "dovecot-uidlist", "subscriptions"}, 30000);
    mailFolder(b, mail, bigFolder); // the inbox
    static const char* const kFolders[] = {".Sent",  ".Drafts", ".Trash",  ".Junk",     ".Archive",
                                           ".Lists", ".Work",   ".Family", ".Receipts", ".Travel"};
    std::vector<std::string> names;
    for (const char* f : kFolders)
        names.push_back(f);
    for (int year = 2012; year <= 2023; ++year)
        names.push_back(".Archive." + std::to_string(year));
    for (int i = 0; i < 8; ++i)
        names.push_back(".Lists." + packageName(rng_));
    std::vector<uint64_t> shares = split(b.left, names.size(), 2.0);
    for (size_t i = 0; i < names.size(); ++i) {
        uint32_t d = dir(mail, names[i]);
        // The markers come out of the budget that was just split among the folders, so the final
        // folders get fewer messages than their share.
        file(b, d, "maildirfolder", 0);
        mailFolder(b, d, shares[i]);
    }
    mailFolder(b, mail, b.left);
}

// A `bigFolder` of 0 leaves out the flat upload folder. Photos take all that the uploads and
// screenshots leave.
void Generator::pictures(Budget& b, uint32_t home, uint64_t bigFolder) {
    uint32_t pics = dir(home, "Pictures");
    if (bigFolder) {
        uint32_t uploads = dir(pics, "Camera Uploads");
        spend(b, bigFolder, [&](Budget& inner) {
            while (inner.left > 0) {
                char name[64];
                // Days stop at 28, so the date is real in every month.
                std::snprintf(name, sizeof name,
                              "PXL_%04" PRIu64 "%02" PRIu64 "%02" PRIu64 "_%09" PRIu64 ".%s",
                              rng_.range(2018, 2024), rng_.range(1, 12), rng_.range(1, 28),
                              rng_.below(240000000), rng_.chance(0.9) ? "jpg" : "mp4");
                file(inner, uploads, name, rng_.logNormal(3 * kMiB, 0.8, 100 * kKiB, 4 * kGiB));
            }
        });
    }
    uint32_t shots = dir(pics, "Screenshots");
    // A twelfth of what is left goes to screenshots, whose names contain spaces.
    spend(b, b.left / 12, [&](Budget& inner) {
        while (inner.left > 0) {
            char name[80];
            std::snprintf(name, sizeof name,
                          "Screenshot from %04" PRIu64 "-%02" PRIu64 "-%02" PRIu64 " %02" PRIu64 "-%02" PRIu64
                          "-%02" PRIu64 ".png",
                          rng_.range(2019, 2024), rng_.range(1, 12), rng_.range(1, 28), rng_.below(24),
                          rng_.below(60), rng_.below(60));
            file(inner, shots, name, rng_.logNormal(300 * kKiB, 0.9, 10 * kKiB, 30 * kMiB));
        }
    });
    uint32_t photos = dir(pics, "Photos");
    uint32_t counter = 1;
    // One slot for each year from 2010 to 2024, with 0 for a folder not made yet. The vector keeps
    // its size, so the reference taken below stays valid.
    std::vector<uint32_t> years(15, 0);
    while (b.left > 0) {
        uint64_t year = rng_.range(2010, 2024);
        uint32_t& y = years[year - 2010];
        if (!y)
            y = dir(photos, std::to_string(year));
        // One visit to a year. A year drawn again gets more days in its existing folder.
        uint64_t days = rng_.range(3, 40);
        for (uint64_t day = 0; day < days && b.left > 0; ++day) {
            char name[64];
            std::snprintf(name, sizeof name, "%04" PRIu64 "-%02" PRIu64 "-%02" PRIu64, year,
                          rng_.range(1, 12), rng_.range(1, 28));
            // The same date can come up twice; addDir then numbers the second folder unless its
            // title sets it apart.
            uint32_t d = dir(y, std::string(name) + (rng_.chance(0.3) ? " " + titleWords(rng_, 1, 2) : ""));
            uint64_t shots = rng_.logNormal(25, 1.0, 1, 800);
            for (uint64_t i = 0; i < shots && b.left > 0; ++i) {
                // The counter runs on across folders and wraps like a camera's, so IMG_0000
                // follows IMG_9999. The buffer is reused, which is fine as the folder name has
                // been copied.
                std::snprintf(name, sizeof name, "IMG_%04u", counter++ % 10000);
                double kind = rng_.uniform();
                // 75 % are JPEGs, 10 % raw files with a sidecar, 10 % HEIC files and 5 % videos.
                if (kind < 0.75) {
                    file(b, d, std::string(name) + ".JPG",
                         rng_.logNormal(4 * kMiB, 0.5, 200 * kKiB, 64 * kMiB));
                } else if (kind < 0.85) {
                    file(b, d, std::string(name) + ".CR2", rng_.logNormal(25 * kMiB, 0.25, kMiB, 128 * kMiB));
                    file(b, d, std::string(name) + ".CR2.xmp", rng_.logNormal(9000, 0.3, 1000, kMiB));
                } else if (kind < 0.95) {
                    file(b, d, std::string(name) + ".HEIC",
                         rng_.logNormal(2 * kMiB, 0.5, 100 * kKiB, 32 * kMiB));
                } else {
                    file(b, d, std::string(name) + ".MOV", rng_.logNormal(80 * kMiB, 1.3, kMiB, 8 * kGiB));
                }
            }
            if (rng_.chance(0.2))
                file(b, d, ".picasa.ini", 300);
        }
    }
}

// Repeats artists, albums and tracks until the budget is used up, checking it in each inner loop
// so that no empty albums follow the last file.
void Generator::music(Budget& b, uint32_t home) {
    uint32_t m = dir(home, "Music");
    while (b.left > 0) {
        uint32_t artist = dir(m, title(rng_.pick(kFirstNames)) + " " + titleWords(rng_, 1, 2));
        for (uint64_t a = 0, albums = rng_.range(1, 6); a < albums && b.left > 0; ++a) {
            uint32_t album =
                dir(artist, titleWords(rng_, 1, 4) + " (" + std::to_string(rng_.range(1965, 2024)) + ")");
            // Drawn once per album, so its tracks share one format and a similar size.
            bool flac = rng_.chance(0.35);
            for (uint64_t t = 1, tracks = rng_.range(6, 18); t <= tracks && b.left > 0; ++t) {
                char num[8];
                std::snprintf(num, sizeof num, "%02" PRIu64, t);
                file(b, album, std::string(num) + " - " + titleWords(rng_, 1, 5) + (flac ? ".flac" : ".mp3"),
                     flac ? rng_.logNormal(30 * kMiB, 0.4, 2 * kMiB, 400 * kMiB)
                          : rng_.logNormal(7 * kMiB, 0.4, 500 * kKiB, 100 * kMiB));
            }
            if (rng_.chance(0.7))
                file(b, album, rng_.chance(0.5) ? "cover.jpg" : "folder.jpg",
                     rng_.logNormal(200 * kKiB, 0.8, 5000, 10 * kMiB));
        }
    }
}

// Few files but very large ones, up to 40 GiB each. They cost almost no disk space, since at most
// three spots per file are written.
void Generator::videos(Budget& b, uint32_t home) {
    uint32_t v = dir(home, "Videos");
    static const char* const kExt[] = {".mkv", ".mp4", ".mov", ".webm", ".avi"};
    while (b.left > 0) {
        uint32_t d = rng_.chance(0.3) ? dir(v, titleWords(rng_, 1, 3)) : v;
        file(b, d, titleWords(rng_, 1, 5) + rng_.pick(kExt),
             rng_.logNormal(700 * kMiB, 1.2, 10 * kMiB, 40 * kGiB));
        if (rng_.chance(0.2))
            file(b, d, titleWords(rng_, 1, 3) + ".srt", rng_.logNormal(60000, 0.5, 1000, kMiB));
    }
}

// Mixes names that are not valid UTF-8, names in several scripts and an ordinary document tree.
void Generator::documents(Budget& b, uint32_t home) {
    uint32_t docs = dir(home, "Documents");
    // Names written by an old Latin-1 system: not UTF-8, and must stay byte-exact.
    uint32_t old = dir(docs, "Archiv \xe4lter");
    // Some literals are split because a hex escape takes in every hex digit that follows: without
    // the break, the "e" after \xdf would become part of the escape.
    static const char* const kLatin1[] = {"Rechnung M\xe4rz.pdf",
                                          "caf\xe9 menu.txt",
                                          "\xc0 lire.doc",
                                          "Gr\xfc\xdf"
                                          "e.txt",
                                          "Pr\xe9sentation.ppt",
                                          "\xd1"
                                          "and\xfa.xls",
                                          "na\xefve.rtf",
                                          "Stra\xdf"
                                          "e 12.jpg",
                                          "\xa9 notice.txt",
                                          "Bew\xe4sserung.ods",
                                          "\xbfQu\xe9?.doc",
                                          "K\xf6ln 1999.jpg"};
    for (const char* n : kLatin1)
        file(b, old, n, rng_.logNormal(50000, 1.5, 100, 50 * kMiB));
    // A folder inside a folder, both with raw Latin-1 names, so whole paths are undecodable and
    // not just file names.
    uint32_t oldSub = dir(old, "Entw\xfcrfe");
    for (int i = 0; i < 8; ++i)
        styledFile(b, oldSub, Style::documents);
    // Well-formed UTF-8 beyond ASCII.
    uint32_t intl = dir(docs, "Übersetzungen – 翻訳");
    // Covers accents, ligatures, Cyrillic, Greek, Japanese and an emoji that takes four bytes.
    fixedFiles(b, intl,
               {"résumé.pdf", "Ærø ferie.docx", "日本語メモ.txt", "Привет мир.odt", "naïve café 😀.md",
                "ﬁnance ﬂow.xlsx", "ελληνικά.pdf"},
               40000);
    fillTree(b, docs, Style::documents, 0, 7);
}

// A mostly flat folder of large downloads, with an unpacked source archive here and there.
void Generator::downloads(Budget& b, uint32_t home) {
    uint32_t dl = dir(home, "Downloads");
    // Copied from another system's disk: "._" resource-fork companions included.
    uint32_t copied = dir(dl, "from-old-laptop");
    // Goes on only while both files of a pair fit, so companionCount matches the companions
    // planned here.
    for (int i = 0; i < 25 && b.left >= 2; ++i) {
        // pick returns a reference into the temporary list, which lives until the end of this
        // statement; the name is copied out by then.
        std::string name = titleWords(rng_, 1, 3) + rng_.pick({".pdf", ".jpg", ".zip", ".pages"});
        uint64_t size = rng_.logNormal(500 * kKiB, 1.5, 1000, 500 * kMiB);
        file(b, copied, name, size);
        // If the name was used before, both files get the same number, "A-2.pdf" and "._A-2.pdf",
        // because each is numbered before its extension.
        file(b, copied, "._" + name, 4096);
        ++companionCount;
    }
    file(b, dl, ".DS_Store", 6148);
    struct Item {
        const char* ext;
        double median;
        double sigma;
    };
    static const Item kItems[] = {
        {".zip", 20 * kMiB, 2.0},        {".tar.gz", 30 * kMiB, 1.8},  {".deb", 40 * kMiB, 1.2},
        {".AppImage", 120 * kMiB, 0.6},  {".pdf", 800 * kKiB, 1.5},    {".jpg", 1 * kMiB, 1.0},
        {".png", 500 * kKiB, 1.2},       {".mp4", 200 * kMiB, 1.4},    {".exe", 60 * kMiB, 1.0},
        {".crdownload", 50 * kMiB, 2.0}, {".torrent", 40 * kKiB, 1.0}, {".csv", 200 * kKiB, 2.0}};
    // Kept apart from the table, where a row would be drawn one time in twelve. Here the chance is
    // 0.8 %.
    static const Item kDiskImage = {".iso", 3 * kGiB, 0.4};
    while (b.left > 0) {
        // 3 % of rounds unpack an archive into its own folder. That asks for at least 2 entries,
        // so the loop always moves on.
        if (rng_.chance(0.03)) { // an unpacked archive
            uint32_t d = dir(dl, packageName(rng_) + "-" + version(rng_));
            spend(b, rng_.logNormal(80, 1.5, 2, 5000),
                  [&](Budget& inner) { fillTree(inner, d, Style::source, 0, 6); });
            continue;
        }
        // Disk images are few; the rest are spread evenly.
        const Item& it = rng_.chance(0.008) ? kDiskImage : kItems[rng_.below(std::size(kItems))];
        std::string stem = rng_.chance(0.5) ? identifier(rng_) : titleWords(rng_, 1, 4);
        if (rng_.chance(0.1))
            stem += " (" + std::to_string(rng_.range(1, 4)) + ")";
        file(b, dl, stem + it.ext, rng_.logNormal(it.median, it.sigma, 0, 16 * kGiB));
    }
}

// Each module gets an unpacked tree under its host and owner, and a set of small files in the
// download cache. The loop ends because every round plans at least one file.
void Generator::goModules(Budget& b, uint32_t home) {
    uint32_t mod = dir(dir(dir(home, "go"), "pkg"), "mod");
    uint32_t hosts[] = {dir(mod, "github.com"), dir(mod, "golang.org"), dir(mod, "google.golang.org"),
                        dir(mod, "gopkg.in")};
    uint32_t download = dir(dir(mod, "cache"), "download");
    // Keyed by host index and owner name, so the same owner under two hosts gets two folders.
    std::map<std::string, uint32_t> owners;
    while (b.left > 0) {
        uint32_t host = hosts[rng_.below(std::size(hosts))];
        std::string ownerName = rng_.chance(0.5) ? rng_.pick(kFirstNames) : packageName(rng_);
        // A new key starts at 0, which means not made yet. References into a std::map stay valid
        // while it grows.
        uint32_t& owner = owners[std::to_string(host) + "/" + ownerName];
        if (!owner)
            owner = dir(host, ownerName);
        std::string repo = packageName(rng_);
        std::string ver = "v" + version(rng_);
        uint32_t m = dir(owner, repo + "@" + ver);
        fixedFiles(b, m, {"go.mod", "go.sum", "LICENSE", "README.md"}, 2500);
        spend(b, rng_.logNormal(60, 1.4, 2, 8000),
              [&](Budget& inner) { fillTree(inner, m, Style::source, 0, 7); });
        uint32_t v = dir(dir(download, repo), "@v");
        fixedFiles(b, v, {"list"}, 40);
        // The four files below share the version as their stem, like the unpacked folder's suffix.
        file(b, v, ver + ".info", 60);
        file(b, v, ver + ".mod", 900);
        file(b, v, ver + ".zip", rng_.logNormal(400 * kKiB, 1.5, 2000, 200 * kMiB));
        file(b, v, ver + ".ziphash", 47);
    }
}

// Each crate appears twice: unpacked under `src` and as one archive under `cache`.
void Generator::cargoRegistry(Budget& b, uint32_t home) {
    uint32_t registry = dir(dir(home, ".cargo"), "registry");
    // Both trees use the same folder name, so an unpacked crate and its archive can be matched by
    // path.
    const std::string index = "index.crates.io-6f17d22bba15001f";
    uint32_t src = dir(dir(registry, "src"), index);
    uint32_t cache = dir(dir(registry, "cache"), index);
    while (b.left > 0) {
        std::string crate = packageName(rng_) + "-" + version(rng_);
        uint32_t c = dir(src, crate);
        fixedFiles(b, c, {"Cargo.toml", "Cargo.toml.orig", ".cargo_vcs_info.json", ".cargo-ok", "README.md"},
                   1500);
        spend(b, rng_.logNormal(30, 1.3, 1, 4000),
              [&](Budget& inner) { fillTree(inner, dir(c, "src"), Style::source, 0, 6); });
        file(b, cache, crate + ".crate", rng_.logNormal(80 * kKiB, 1.3, 1000, 50 * kMiB));
    }
}

// The high skew of 3 gives a few applications most of the files and leaves many with a handful or
// none.
void Generator::config(Budget& b, uint32_t home) {
    uint32_t cfg = dir(home, ".config");
    static const char* const kApps[] = {
        "gtk-3.0",   "pulse",     "dconf",         "Code",       "google-chrome", "libreoffice",
        "autostart", "htop",      "nvim",          "fish",       "git",           "systemd",
        "ibus",      "evolution", "gnome-session", "menus",      "VirtualBox",    "JetBrains",
        "discord",   "Slack",     "spotify",       "obs-studio", "keepassxc",     "transmission",
        "vlc",       "mpv",       "syncthing",     "Signal"};
    std::vector<uint64_t> shares = split(b.left, std::size(kApps), 3.0);
    for (size_t i = 0; i < shares.size(); ++i) {
        uint32_t app = dir(cfg, kApps[i]);
        spend(b, shares[i], [&](Budget& inner) { fillTree(inner, app, Style::config, 0, 8); });
    }
    fillTree(b, cfg, Style::config, 0, 4);
}

// Adds applications until the budget is gone; each share is at least 1, so the loop ends.
void Generator::flatpakApps(Budget& b, uint32_t home) {
    uint32_t apps = dir(dir(home, ".var"), "app");
    while (b.left > 0) {
        uint32_t app = dir(apps, "org." + packageName(rng_) + "." + title(word(rng_)));
        uint64_t share = std::min<uint64_t>(b.left, rng_.logNormal(300, 1.5, 3, 30000));
        spend(b, share, [&](Budget& inner) {
            // Half goes to the cache, half of the rest to the configuration and the remainder to
            // data: 300 becomes 150, 75 and 75.
            spend(inner, inner.left / 2,
                  [&](Budget& x) { fillTree(x, dir(app, "cache"), Style::data, 0, 5); });
            spend(inner, inner.left / 2,
                  [&](Budget& x) { fillTree(x, dir(app, "config"), Style::config, 0, 5); });
            fillTree(inner, dir(app, "data"), Style::config, 0, 6);
        });
    }
}

// Further names for files planned so far: groups of 2 to 4 names for one inode, the
// extra names in other folders (as a snapshot tool or a package store would place them).
void Generator::hardLinks(uint64_t groups) {
    // A source belongs to one group at most, so a group never grows beyond four names.
    std::unordered_set<uint32_t> used;
    for (uint64_t g = 0; g < groups && !regularFiles_.empty(); ++g) {
        uint32_t src = regularFiles_[rng_.below(regularFiles_.size())];
        // A repeated pick is dropped, not drawn again. symlinks() later makes up for the names
        // this leaves out.
        if (!used.insert(src).second)
            continue;
        ++hardLinkGroups;
        // This reference ends at the first addEntry below, which can move the vector. That is why
        // the name is copied first and the folder is read through the index in the loop.
        Entry& e = plan_.entries[src];
        // A shared file must have content, so an empty one is given between 1 and 12,288 bytes.
        if (e.size == 0)
            e.size = rng_.range(1, 3 * kBlock);
        e.blocks = std::max<uint8_t>(e.blocks, 1); // so the shared stream has bytes to count
        double u = rng_.uniform();
        // One extra name in 60 % of groups, two in 30 % and three in 10 %, or 1.5 on average.
        // build reserves entries by that figure, so the two must change together.
        int extra = u < 0.6 ? 1 : u < 0.9 ? 2 : 3;
        std::string name = e.name;
        for (int i = 0; i < extra; ++i) {
            // In 30 % of cases the name lands beside its source and is numbered; otherwise it goes
            // to any folder of the plan.
            uint32_t d = rng_.chance(0.3) ? plan_.entries[src].dir : uint32_t(rng_.below(plan_.dirs.size()));
            plan_.addEntry(d, name, Kind::hardLink, 0, 0, src);
        }
    }
}

// Each round makes exactly one link, in a random folder, until the budget is gone. 45 % point to
// files, 25 % to folders and 30 % nowhere.
void Generator::symlinks(Budget& b) {
    while (b.left > 0) {
        auto from = uint32_t(rng_.below(plan_.dirs.size()));
        // Without regular files there is nothing to point at, and 1.0 leads to the dangling
        // branch.
        double u = regularFiles_.empty() ? 1.0 : rng_.uniform();
        if (u < 0.45) { // to a file
            const Entry& t = plan_.entries[regularFiles_[rng_.below(regularFiles_.size())]];
            // The name and target are copied into the call's arguments before the new entry can
            // move the vector `t` refers into.
            symlink(b, from, t.name, plan_.linkTarget(from, t.dir, t.name));
        } else if (u < 0.70) { // to a folder, sometimes one of its own ancestors
            auto to = uint32_t(rng_.below(plan_.dirs.size()));
            if (rng_.chance(0.2)) {
                // Climbs one to four levels from the link's own folder and stops early at the
                // root.
                to = from;
                for (uint64_t up = rng_.range(1, 4); up > 0 && to != 0; --up)
                    to = plan_.dirs[to].parent;
            }
            // Tested for every folder link, since a random target can be an ancestor too.
            if (plan_.isAncestor(to, from))
                ++ancestorLinkCount;
            // The root's name is empty in the plan and cannot serve as a file name.
            std::string name = to == 0 ? "home" : plan_.dirs[to].name;
            static const char* const kNames[] = {"current", "latest", "link", "shortcut", "stable"};
            if (rng_.chance(0.3))
                name = rng_.pick(kNames);
            symlink(b, from, name, plan_.linkTarget(from, to, ""));
        } else { // dangling: a moved file, an unmounted disk, a removed build
            ++danglingCount;
            if (rng_.chance(0.3)) {
                symlink(b, from, "usb-" + word(rng_), "/media/usb0/" + titleWords(rng_, 1, 2));
            } else {
                auto to = uint32_t(rng_.below(plan_.dirs.size()));
                // No generator makes a name starting with "deleted-", so the target cannot exist
                // by chance.
                std::string gone = "deleted-" + identifier(rng_) + ".old";
                symlink(b, from, word(rng_) + ".lnk", plan_.linkTarget(from, to, gone));
            }
        }
    }
}

// The order matters: content first, then hard links to it, then symbolic links to fill the count
// up to `files`, then the FIFOs.
void Generator::build(uint64_t files) {
    // Reserved first: links and the two FIFOs; the home folder's parts share the rest.
    const uint64_t symlinkCount = files / 100;
    const uint64_t fifoCount = files >= 1000 ? 2 : 0;
    const uint64_t linkGroups = files * 3 / 1000;
    // The groups take about 1.5 extra names each; the exact count is settled below.
    const uint64_t reservedLinks = linkGroups * 3 / 2;
    // For 100,000 files, 1000 symbolic links, 2 FIFOs and 450 hard-link names are set aside, which
    // leaves 98,548 for content.
    uint64_t content = files > symlinkCount + fifoCount + reservedLinks
                           ? files - symlinkCount - fifoCount - reservedLinks
                           : files;
    const bool big = files >= 50000;
    // The floors apply from 50,000 files up, where they do not swallow the tree. 3.5 % of 100,000
    // is 3500, so the cache folder is raised to 10,240.
    auto bigFolder = [&](double fraction, uint64_t floor) {
        uint64_t v = uint64_t(double(files) * fraction);
        return big ? std::max(v, floor) : v;
    };
    const uint64_t cacheEntries = bigFolder(0.035, 10240);
    // The floor is higher than the cache's because 2 % go to "new": of 10,400 messages, 10,192
    // stay in "cur", still more than 10,000.
    const uint64_t inbox = bigFolder(0.02, 10400);
    // From 400,000 files up a third large folder is added, with 6000 entries at that size and
    // 15,000 at a million.
    const uint64_t uploads = files >= 400000 ? uint64_t(double(files) * 0.015) : 0;

    Budget all{content};
    // The tree's root is itself the home folder.
    uint32_t home = 0;
    homeDotFiles(all, home);
    // Fractions refer to `files`, not to the content budget, and spend cuts a share that no longer
    // fits. When the budget is tight, the order of these calls is therefore the order of priority.
    auto part = [&](double fraction, uint64_t floor, auto&& f) {
        uint64_t share = std::max(uint64_t(double(files) * fraction), floor);
        spend(all, share, f);
    };
    part(0.14, cacheEntries + 2000, [&](Budget& b) { cacheFolder(b, home, cacheEntries); });
    part(0.04, 0, [&](Budget& b) { npmCache(b, home); });
    part(0.06, 0, [&](Budget& b) { localShare(b, home); });
    // The extra 2000 leave room for the other mail folders beside the inbox.
    part(0.07, inbox + 2000, [&](Budget& b) { maildir(b, home, inbox); });
    part(0.05, uploads + 1000, [&](Budget& b) { pictures(b, home, uploads); });
    part(0.012, 0, [&](Budget& b) { music(b, home); });
    part(0.0002, 0, [&](Budget& b) { videos(b, home); });
    part(0.05, 0, [&](Budget& b) { documents(b, home); });
    part(0.012, 0, [&](Budget& b) { downloads(b, home); });
    part(0.002, 0, [&](Budget& b) {
        uint32_t desk = dir(home, "Desktop");
        while (b.left > 0)
            styledFile(b, desk, Style::documents);
    });
    part(0.04, 0, [&](Budget& b) { goModules(b, home); });
    part(0.03, 0, [&](Budget& b) { cargoRegistry(b, home); });
    part(0.03, 0, [&](Budget& b) { config(b, home); });
    part(0.01, 0, [&](Budget& b) { flatpakApps(b, home); });
    // The fractions above add up to about 0.55, so in a large tree roughly 44 % of the files end
    // up here.
    projects(all, home); // the rest
    fillTree(all, home, Style::documents, 1, 4);

    hardLinks(linkGroups);
    uint64_t planned = plan_.entries.size();
    // Hard links vary in number, so the symbolic links are counted from what is really planned.
    // That brings the total to `files`; the comparison keeps the unsigned difference from
    // wrapping.
    Budget rest{files > planned + fifoCount ? files - planned - fifoCount : 0};
    symlinks(rest);
    if (fifoCount) {
        // Finds the folder localShare made by following its three names down from the root. The
        // index would stay at 0, the root, if none matched.
        uint32_t ipc = 0;
        for (uint32_t d : plan_.dirs[0].dirs)
            if (plan_.dirs[d].name == ".local")
                for (uint32_t s : plan_.dirs[d].dirs)
                    if (plan_.dirs[s].name == "share")
                        for (uint32_t x : plan_.dirs[s].dirs)
                            if (plan_.dirs[x].name == "quorvane-bench-ipc")
                                ipc = x;
        plan_.addEntry(ipc, "control.fifo", Kind::fifo, 0, 0, 0);
        plan_.addEntry(ipc, "events.fifo", Kind::fifo, 0, 0, 0);
    }
}

// ---------------------------------------------------------------------------------------
// Creation

[[noreturn]] void fail(const std::string& what, const std::string& path) {
    // Ends the whole process, even from a worker thread, and leaves what has been created so far
    // on disk.
    std::fprintf(stderr, "gen_tree: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
    std::exit(1);
}

// Creates the planned tree from the top down. A folder is queued only after its parent has been
// populated, so it exists by the time a thread opens it. The root must exist beforehand.
class Creator {
public:
    Creator(const Plan& plan, std::string root) : plan_(plan), root_(std::move(root)) {}

    // Needs at least one thread, as the calling thread only waits, and can run once per empty
    // root.
    void run(unsigned threads) {
        // Counts the root, which goes on the stack next. No lock is needed, since no worker has
        // started yet.
        pending_ = 1;
        stack_.push_back(0);
        std::vector<std::thread> pool;
        for (unsigned i = 0; i < threads; ++i)
            pool.emplace_back([this] { work(); });
        for (auto& t : pool)
            t.join();
        // Extra names need their inode in place, so they come once every file exists.
        for (const Entry& e : plan_.entries) {
            if (e.kind != Kind::hardLink)
                continue;
            const Entry& src = plan_.entries[e.ref];
            // Uses full paths, because source and new name are usually in different folders and
            // none of the folder handles is open any more.
            std::string from = path(src.dir, src.name);
            std::string to = path(e.dir, e.name);
            if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0)
                fail("link", to);
        }
    }

private:
    // An empty relative path means the root, and an empty leaf means the folder itself, so no
    // doubled or trailing slash appears.
    std::string path(uint32_t d, const std::string& leaf) const {
        std::string rel = plan_.relativePath(d);
        std::string p = root_;
        if (!rel.empty())
            p += "/" + rel;
        if (!leaf.empty())
            p += "/" + leaf;
        return p;
    }

    void work() {
        for (;;) {
            uint32_t d;
            {
                // The lock covers only the take from the stack and is released before the folder
                // is populated.
                std::unique_lock lock(mutex_);
                // An empty stack alone does not mean the end: another thread may still be busy
                // with a folder whose subfolders it is about to push.
                wake_.wait(lock, [&] { return !stack_.empty() || pending_ == 0; });
                if (stack_.empty())
                    return;
                // Taking the newest folder first keeps the stack short compared with going level
                // by level.
                d = stack_.back();
                stack_.pop_back();
            }
            // Runs without the lock, so the system calls of different folders overlap.
            populate(d);
            std::lock_guard lock(mutex_);
            for (uint32_t c : plan_.dirs[d].dirs)
                stack_.push_back(c);
            // Children are added and this folder taken off under one lock, so no thread sees a
            // false zero in between. A root with three subfolders goes from 1 to 4 to 3.
            pending_ += plan_.dirs[d].dirs.size();
            --pending_; // this folder is done
            // New work for the others, or the end for everyone.
            if (pending_ == 0 || !plan_.dirs[d].dirs.empty())
                wake_.notify_all();
        }
    }

    // Creates everything directly inside one folder except hard links. A failed system call other
    // than close ends the program.
    void populate(uint32_t d) {
        const Dir& dir = plan_.dirs[d];
        std::string dirPath = path(d, "");
        // Names below are resolved against this handle, which saves walking the full path again
        // for each entry.
        int dfd = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0)
            fail("open", dirPath);
        // Subfolders are made here by the parent's thread, before work() puts them on the stack.
        for (uint32_t c : dir.dirs)
            if (::mkdirat(dfd, plan_.dirs[c].name.c_str(), 0755) != 0)
                fail("mkdir", path(c, ""));
        static const char kBytes[16] = {'q', 'v', 'b', 'e', 'n', 'c', 'h', '\n',
                                        'd', 'a', 't', 'a', ' ', '0', '1', '\n'};
        for (uint32_t i : dir.entries) {
            const Entry& e = plan_.entries[i];
            switch (e.kind) {
            case Kind::file: {
                // O_EXCL turns a name that already exists into an error, for example on a file
                // system that ignores case, so no file is silently overwritten.
                int fd = ::openat(dfd, e.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0)
                    fail("create", path(d, e.name));
                // A few bytes at spread offsets give the sparse file real blocks.
                for (unsigned k = 0; k < e.blocks; ++k) {
                    // Spreads the spots from the start to near the end, then aligns them. A size
                    // of 100,001 with 3 blocks gives 0, 50,000 and 100,000, which become 0, 49,152
                    // and 98,304.
                    uint64_t offset = e.blocks == 1 ? 0 : (e.size - 1) / (e.blocks - 1) * k;
                    offset -= offset % kBlock;
                    // The last spot can be closer to the end than 16 bytes; writing less keeps the
                    // file from growing past its planned size.
                    size_t n = size_t(std::min<uint64_t>(sizeof kBytes, e.size - offset));
                    if (::pwrite(fd, kBytes, n, off_t(offset)) != ssize_t(n))
                        fail("write", path(d, e.name));
                }
                // Extends the file to its logical size without writing, which leaves a hole after
                // the last data. An empty file already has the right size.
                if (e.size && ::ftruncate(fd, off_t(e.size)) != 0)
                    fail("truncate", path(d, e.name));
                ::close(fd);
                break;
            }
            case Kind::symlink:
                if (::symlinkat(plan_.targets[e.ref].c_str(), dfd, e.name.c_str()) != 0)
                    fail("symlink", path(d, e.name));
                break;
            case Kind::fifo:
                if (::mkfifoat(dfd, e.name.c_str(), 0644) != 0)
                    fail("mkfifo", path(d, e.name));
                break;
            // Skipped here because the source may be in a folder not populated yet; run() adds
            // these names after the threads have ended.
            case Kind::hardLink:
                break;
            }
        }
        ::close(dfd);
    }

    // Read by all threads without a lock, so the plan must not change while run() is working.
    const Plan& plan_;
    std::string root_;
    // Guards stack_ and pending_ once the workers have started.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<uint32_t> stack_;
    // Folders waiting on the stack or being populated. Zero means that no more work can appear.
    size_t pending_ = 0;
};

// A path that cannot be opened as a folder gives false, so main refuses to use it.
bool isEmptyDirectory(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d)
        return false;
    bool empty = true;
    while (dirent* e = ::readdir(d)) {
        // readdir also reports the folder itself and its parent, which do not count as contents.
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(d);
    return empty;
}

// FNV-1a over the plan in index order, so a changed name, size, folder or order shows up as a
// different number. Integers are mixed in the machine's own byte order.
uint64_t planHash(const Plan& plan) {
    uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 0x100000001b3ULL;
        }
    };
    for (const Dir& d : plan.dirs) {
        mix(&d.parent, sizeof d.parent);
        mix(d.name.data(), d.name.size());
    }
    for (const Entry& e : plan.entries) {
        mix(&e.dir, sizeof e.dir);
        mix(e.name.data(), e.name.size());
        mix(&e.size, sizeof e.size);
        mix(&e.kind, sizeof e.kind);
        mix(&e.blocks, sizeof e.blocks);
        // Mixes the text of the target, which says more than its index in the list.
        if (e.kind == Kind::symlink)
            mix(plan.targets[e.ref].data(), plan.targets[e.ref].size());
    }
    return h;
}

// Returns the exit status, so main can end with a single return.
int usage() {
    std::fprintf(stderr, "usage: gen_tree --files N DIR\n"
                         "  Creates a deterministic home-folder-like tree of N non-folder entries in DIR,\n"
                         "  which must not exist or be empty.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t files = 0;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // As the last argument, "--files" has no value and falls through to the next branch, which
        // rejects it as an unknown option.
        if (a == "--files" && i + 1 < argc) {
            char* end = nullptr;
            files = std::strtoull(argv[++i], &end, 10);
            // Rejects trailing characters, so "100k" is an error and not 100. Zero also covers a
            // value with no digits at all.
            if (!end || *end || files == 0)
                return usage();
        } else if (a.starts_with("-") || !root.empty()) {
            return usage();
        } else {
            root = std::string(a);
        }
    }
    if (!files || root.empty())
        return usage();
    // Trailing slashes would show up doubled in the paths built later. A lone "/" is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();

    auto t0 = std::chrono::steady_clock::now();
    Plan plan;
    Generator gen(plan, kSeed);
    // The whole plan is made in memory first, so DIR is not touched until it is complete.
    gen.build(files);
    auto t1 = std::chrono::steady_clock::now();

    uint64_t regular = 0, hardLinkNames = 0, symlinks = 0, fifos = 0, logical = 0, written = 0;
    for (const Entry& e : plan.entries) {
        switch (e.kind) {
        case Kind::file:
            ++regular;
            // Hard-link names add nothing here, so shared content is counted once.
            logical += e.size;
            // Counts a whole block for each spot, although at most 16 bytes are written there.
            written += e.blocks * kBlock;
            break;
        case Kind::hardLink:
            ++hardLinkNames;
            break;
        case Kind::symlink:
            ++symlinks;
            break;
        case Kind::fifo:
            ++fifos;
            break;
        }
    }
    uint32_t maxDepth = 0;
    size_t maxEntries = 0, bigFolders = 0;
    for (const Dir& d : plan.dirs) {
        maxDepth = std::max(maxDepth, d.depth);
        // Counts subfolders and entries together, as a listing of the folder would show them.
        size_t n = d.dirs.size() + d.entries.size();
        maxEntries = std::max(maxEntries, n);
        bigFolders += n >= 10000;
    }

    // An existing folder is accepted if it is empty, so a prepared mount point can be used. mkdir
    // makes no missing parents.
    if (::mkdir(root.c_str(), 0755) != 0 && !(errno == EEXIST && isEmptyDirectory(root))) {
        if (errno == EEXIST)
            std::fprintf(stderr, "gen_tree: %s exists and is not an empty folder\n", root.c_str());
        else
            std::fprintf(stderr, "gen_tree: mkdir %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    // hardware_concurrency may return 0 when the number is not known, and run() needs at least one
    // worker.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    Creator(plan, root).run(threads);
    auto t2 = std::chrono::steady_clock::now();

    uint64_t folders = plan.dirs.size() - 1; // the root is DIR itself
    std::printf("gen_tree: plan %016" PRIx64 " (seed %016" PRIx64 ")\n", planHash(plan), kSeed);
    std::printf("gen_tree: files=%" PRIu64 " regular=%" PRIu64 " hardlink_names=%" PRIu64
                " hardlink_groups=%" PRIu64 " symlinks=%" PRIu64 " dangling=%" PRIu64
                " ancestor_links=%" PRIu64 " fifos=%" PRIu64 " companions=%" PRIu64 "\n",
                uint64_t(plan.entries.size()), regular, hardLinkNames, gen.hardLinkGroups, symlinks,
                gen.danglingCount, gen.ancestorLinkCount, fifos, gen.companionCount);
    std::printf("gen_tree: dirs=%" PRIu64
                " (plus DIR itself) max_depth=%u largest_folder=%zu folders_10k+=%zu\n",
                folders, maxDepth, maxEntries, bigFolders);
    std::printf("gen_tree: logical_bytes=%" PRIu64 " (%.1f GiB, each inode once) written_bytes=%" PRIu64
                " (%.1f MiB in data blocks)\n",
                logical, double(logical) / double(kGiB), written, double(written) / double(kMiB));
    // What a scan that leaves out "._" names and counts DIR itself should find.
    std::printf("gen_tree: expected_scan_nodes=%" PRIu64 "\n",
                uint64_t(plan.entries.size()) + folders + 1 - gen.companionCount);
    // Planning time includes only the generator; creation time also covers the statistics and the
    // mkdir above.
    std::printf("gen_tree: planned in %.1fs, created in %.1fs with %u threads\n",
                std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t2 - t1).count(), threads);
    return 0;
}
