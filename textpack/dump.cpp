// A block's strings out into a script, through pointers or from a range.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/binaryfile.h"
#include "common/pathname.h"
#include "common/samefile.h"
#include "textpack/steps.h"

namespace fs = std::filesystem;

namespace textpack {

namespace {

// The table as the script names it: from the script's own folder, where
// insert looks for it.
std::string table_from_script(const char* table, const char* script) {
    // Both paths are made absolute first, so the relative name does not depend on the working
    // folder. A table t/game.tbl beside a script out/s.txt becomes ../t/game.tbl.
    std::error_code ec;
    const fs::path absolute = fs::absolute(kit::native_path(table), ec);
    const fs::path folder = fs::absolute(kit::native_path(script), ec).parent_path();
    fs::path relative = absolute.lexically_relative(folder);
    // lexically_relative gives an empty path when no relative one exists, as between two drives;
    // the absolute path then stands in.
    if (relative.empty()) relative = absolute;
    std::string name = kit::name_of(relative);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The text may hold line breaks of its own; the one added here ends its last line, so that the
// next header starts on a fresh line.
void put_string(std::string& script, unsigned number, std::uint64_t offset, const std::string& text) {
    script += "#string " + std::to_string(number) + " " + hex(offset) + "\n";
    script += text;
    script += "\n";
}

// The low byte lies at offset + n * stride. The high byte follows it, or lies in a second table at
// `split` with the same stride. Nothing is bounds-checked here, so check_pointers must have passed
// first. Bytes 23 81 give $8123; the casts to unsigned char keep a byte above 7F from being
// sign-extended.
unsigned pointer_at(const Bytes& file, const Layout& l, unsigned n) {
    const std::uint64_t low = l.offset + std::uint64_t{n} * l.stride;
    const std::uint64_t high = l.split ? *l.split + std::uint64_t{n} * l.stride : low + 1;
    return static_cast<unsigned char>(file[low]) | static_cast<unsigned>(static_cast<unsigned char>(file[high])) << 8;
}

}  // namespace

// Whether every pointer's two bytes lie in the file; the refusal names the
// first that does not.
int check_pointers(Console c, const char* path, const Layout& l, std::uint64_t size) {
    // Offsets grow with the pointer's number, so testing the last pointer covers those before it.
    // Three pointers at $10 with stride 2 and no split have their last bytes at $14 and $15, so
    // the file needs at least $16 bytes. The count must be at least 1, or count - 1 wraps around.
    const std::uint64_t last = l.offset + std::uint64_t{l.count - 1} * l.stride;
    const std::uint64_t high = l.split ? *l.split + std::uint64_t{l.count - 1} * l.stride : last + 1;
    if (last >= size || high >= size)
        return refuse(c, Exit::outside_file, path, "the %u pointers at %s run past the file's end at %s", l.count,
                      hex(l.offset).c_str(), hex(size).c_str());
    return kit::exit_code(Exit::finished);
}

// Opens pointer_at to callers outside this file's unnamed namespace, with the same precondition: n
// below the count and check_pointers passed.
unsigned read_pointer(const Bytes& file, const Layout& l, unsigned n) { return pointer_at(file, l, n); }

// The fill byte of fixed records: the first record's last byte when it
// repeats or no entry reads it, else 00.
unsigned char record_fill(const Table& table, std::string_view record) {
    // The record must not be empty. In 41 42 FF FF the last byte repeats, so the fill is FF; in 41
    // 42 FF it is FF only if the table has no one-byte key FF.
    const char last = record.back();
    if ((record.size() > 1 && record[record.size() - 2] == last) ||
        !table.by_key.contains(record.substr(record.size() - 1)))
        return static_cast<unsigned char>(last);
    return 0;
}

// Cuts the fill bytes off the record's end only; the same byte between other bytes stays. A record
// of nothing but fill gives an empty text.
std::string_view record_text(std::string_view record, unsigned char fill) {
    while (!record.empty() && static_cast<unsigned char>(record.back()) == fill) record.remove_suffix(1);
    return record;
}

// Builds the whole script in memory and writes it in one go at the end, so a refusal on the way
// leaves the script file untouched.
int dump(const Call& call, Console c) {
    const Layout& l = call.layout;
    Table table;
    if (const int failed = read_table(c, call.table, table)) return failed;
    // Fixed records end by their length, so only the other layouts depend on an end token.
    if (!l.fixed && !table.has_end)
        return refuse(c, Exit::refused_text, call.table,
                      "the table has no end token (/XX=text), so no string would end: add the one the game uses");
    // Two names swapped on the command line would overwrite an input.
    if (kit::same_file(call.file, call.script))
        return refuse(c, Exit::write_failed, call.script, "is the file the strings are read from");
    if (kit::binary_file(call.script))
        return refuse(c, Exit::write_failed, call.script, "holds binary data: a script is not written over it");
    Bytes file;
    if (const int failed = read_whole(c, call.file, file)) return failed;
    const std::uint64_t size = file.size();

    std::string script =
        "// textpack script: the strings of " + std::string(call.file) + " through " + std::string(call.table) + "\n";
    // The block line must come before its strings, and the #space or #fill lines are added to
    // `script` between the two. That is why the strings gather in a buffer of their own until the
    // end.
    script += block_line(l) + " table " + table_from_script(call.table, call.script) + "\n";
    std::string strings;
    unsigned own = 0;
    if (l.pointers) {
        if (const int failed = check_pointers(c, call.file, l, size)) return failed;
        std::map<std::uint64_t, unsigned> first;  // a string's offset, and the first pointer to it
        std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
        for (unsigned n = 0; n < l.count; ++n) {
            const unsigned address = pointer_at(file, l, n);
            // offset_of may give no offset for an address; that and an offset past the file's end
            // are refused alike, before substr is called with it.
            const auto offset = offset_of(l, address);
            if (!offset || *offset >= size)
                return refuse(c, Exit::outside_file, call.file, "pointer %u holds %s, which lies outside the file", n,
                              hex(address).c_str());
            // A later pointer to the same offset is written as a reference: if pointers 2 and 5
            // hold one address, 5 becomes "#string 5 = 2". Insert then gives both the same
            // address.
            if (auto same = first.find(*offset); same != first.end()) {
                strings += "#string " + std::to_string(n) + " = " + std::to_string(same->second) + "\n";
                continue;
            }
            first.emplace(*offset, n);
            // Where the string ends is not known beforehand, so decoding is given everything up to
            // the file's end and d.length tells how much it took.
            const Decoded d = decode(table, std::string_view(file).substr(*offset), true);
            if (!d.ended)
                return refuse(c, Exit::refused_text, call.file,
                              "pointer %u's string at %s has no end token before the file's end", n,
                              hex(*offset).c_str());
            // Runs are kept half-open, with the end one past the last byte, so that two adjoining
            // strings share a boundary value.
            runs.emplace_back(*offset, *offset + d.length);
            put_string(strings, n, *offset, d.text);
            ++own;
        }
        // One space for each run of strings that lie one after another (or
        // one inside another): what lies between runs is not theirs.
        std::sort(runs.begin(), runs.end());
        // With the runs sorted by start, one pass joins them. $10 to $18 and $18 to $20 touch and
        // become one space, printed as $10-$1F because the script's ranges include their last
        // byte. The max keeps a short string inside a longer one from pulling the end back.
        for (std::size_t i = 0; i < runs.size();) {
            std::uint64_t end = runs[i].second;
            std::size_t j = i + 1;
            while (j < runs.size() && runs[j].first <= end) end = std::max(end, runs[j++].second);
            script += "#space " + hex(runs[i].first) + "-" + hex(end - 1) + "\n";
            i = j;
        }
    } else {
        // l.end is the range's last byte, not one past it, so it must itself be below the size;
        // the length below adds 1 for the same reason.
        if (l.end >= size)
            return refuse(c, Exit::outside_file, call.file, "the range %s-%s runs past the file's end at %s",
                          hex(l.start).c_str(), hex(l.end).c_str(), hex(size).c_str());
        const std::string_view range = std::string_view(file).substr(l.start, l.end - l.start + 1);
        if (l.fixed) {
            if (range.size() % *l.fixed != 0)
                return refuse(c, Exit::outside_file, call.file,
                              "the range %s-%s holds %zu bytes, not a whole number of %u-byte records",
                              hex(l.start).c_str(), hex(l.end).c_str(), range.size(), *l.fixed);
            // The first record decides the fill for the whole block. It is written as a #fill line
            // so that insert strips and pads records with the same byte.
            const unsigned char fill = record_fill(table, range.substr(0, *l.fixed));
            char line[16];
            std::snprintf(line, sizeof line, "#fill %02X\n", fill);
            script += line;
            // `own` serves both as the record's number and as the count. Numbers start at 0 and
            // follow the order in the file.
            for (std::size_t at = 0; at < range.size(); at += *l.fixed, ++own) {
                const Decoded d = decode(table, record_text(range.substr(at, *l.fixed), fill), false);
                put_string(strings, own, l.start + at, d.text);
            }
        } else {
            // Strings lie back to back: each begins where the decoding before it stopped, just
            // after its end token.
            for (std::size_t at = 0; at < range.size(); ++own) {
                const Decoded d = decode(table, range.substr(at), true);
                if (!d.ended)
                    return refuse(c, Exit::refused_text, call.file,
                                  "the string at %s has no end token before the range's end at %s",
                                  hex(l.start + at).c_str(), hex(l.end).c_str());
                put_string(strings, own, l.start + at, d.text);
                at += d.length;
            }
        }
    }
    script += strings;
    if (const int failed = write_text(c, call.script, script)) return failed;
    // With pointers the count includes the repeats, while `own` counts only distinct strings. Ten
    // pointers to seven strings print "Dumped 10 strings" and ", 7 of their own".
    const unsigned count = l.pointers ? l.count : own;
    std::fprintf(c.out, "Dumped %u string%s of block %s to %s", count, count == 1 ? "" : "s", l.name.c_str(),
                 call.script);
    if (own != count) std::fprintf(c.out, ", %u of their own", own);
    std::fputc('\n', c.out);
    return kit::exit_code(Exit::finished);
}

}  // namespace textpack
