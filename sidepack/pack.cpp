// pack: the manifest read and checked whole, then the image built side by
// side into a temporary file beside the target, which takes the target's
// name only once it is complete (kit::ReplaceFile).

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/commandline.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/pathname.h"
#include "common/programreport.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "fdsdisk/layout.h"
#include "sidepack/steps.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace sidepack {

namespace {

struct PlannedFile {
    std::array<unsigned char, fdsdisk::file_header_size> header{};
    std::string data;              // relative to the directory
    std::optional<unsigned> size;  // as the manifest gives it, where it does
};

struct PlannedSide {
    std::optional<std::array<unsigned char, fdsdisk::disk_header_size>> info;
    // Not set without `info`, since plan_side refuses that. It may exceed `shown`, but is not
    // below it once the side is planned.
    std::optional<unsigned char> amount;
    std::vector<PlannedFile> files;  // shown and hidden, in disk order
    std::string rest;                // empty: zeros to the side's end
    std::size_t shown = 0;           // files before the hidden ones
    // The amount the manifest gave, where its files outnumber it.
    std::optional<unsigned char> raised_from;
};

// Both the parser's callback and build_side name a side through this, so a fault found while
// reading data points at the same field as one found in the manifest: side 1 gives ".sides[1]".
std::string side_field(std::size_t side) { return ".sides[" + std::to_string(side) + "]"; }

// Where the manifest names a side's file: the shown files, then the hidden
// ones.
std::string file_place(const PlannedSide& side, std::size_t file) {
    const bool hidden = file >= side.shown;
    return (hidden ? "hidden_files[" : "files[") + std::to_string(hidden ? file - side.shown : file) + "]";
}

// Where the parser is in the manifest: each open object's keys so far, and
// each open array's count of elements, so that a key given twice in one
// object is found (the tree would keep one of the two, or both arrays of
// "sides", and another reader may take the other).
class KeyTracker {
public:
    // The path of the key that stands a second time in its object, or
    // nothing.
    std::optional<std::string> take(json::parse_event_t event, const json& parsed) {
        using E = json::parse_event_t;
        // The parser reports a key before its value, so the key is kept in the frame to name what
        // follows. The outermost object's path is empty, which makes a second "form" there come
        // out as ".form".
        if (event == E::key) {
            Frame& top = frames_.back();
            top.key = parsed.get<std::string>();
            if (!top.keys.insert(top.key).second) return top.path + "." + top.key;
            return std::nullopt;
        }
        if (event == E::object_end || event == E::array_end) {
            frames_.pop_back();
            return std::nullopt;
        }
        // A value, an object or an array begins: an element of its array.
        std::string path;
        // No frame is open for the outermost value, whose path stays empty. Elsewhere the path
        // grows from the enclosing frame: the second object in "sides" finds `elements` at 1,
        // takes the path ".sides[1]" and leaves the count at 2.
        if (!frames_.empty()) {
            Frame& top = frames_.back();
            path = top.array ? top.path + "[" + std::to_string(top.elements++) + "]" : top.path + "." + top.key;
        }
        // A plain value opens no frame, as no end event will come for it; it has merely been
        // counted above. Pushing one here would put the pops out of step with the nesting.
        if (event == E::object_start || event == E::array_start)
            frames_.push_back({event == E::array_start, std::move(path), {}, {}, 0});
        return std::nullopt;
    }

private:
    struct Frame {
        bool array;
        std::string path;
        std::set<std::string> keys;
        std::string key;
        std::size_t elements;
    };
    std::vector<Frame> frames_;
};

// The first thing wrong with the manifest: the field, what it must be, and
// what it is.
class Checker {
public:
    // A non-empty field is the mark of a failure, so whoever records one must name something, even
    // if it is just "(the whole)".
    bool ok() const { return field_.empty(); }
    // Records a failure unless one is held already, so that later findings cannot displace the
    // first. The result is false either way, which lets the checks below end with `return
    // fail(...)`. A null `found` stands for a field that is missing.
    bool fail(const std::string& field, const std::string& expected, const json* found) {
        if (!ok()) return false;
        field_ = field;
        expected_ = expected;
        if (!found) {
            found_ = "nothing";
        } else if (found->is_primitive()) {
            // Dumped on one line with everything beyond ASCII escaped, so the cut cannot split a
            // character. A longer value keeps 36 characters and gains " ...", 40 in all.
            found_ = found->dump(-1, ' ', true);
            if (found_.size() > 40) found_ = found_.substr(0, 36) + " ...";
        } else {
            // Just objects and arrays get this far, so "an " suits both names.
            found_ = std::string("an ") + found->type_name();
        }
        return false;
    }
    // For findings that are no JSON value, such as a file's length or a number of sides. It keeps
    // the first failure, as fail does.
    bool fail_with(const std::string& field, const std::string& expected, const std::string& found) {
        if (!ok()) return false;
        field_ = field;
        expected_ = expected;
        found_ = found;
        return false;
    }
    // Gives one line, for example: sidepack: d/disk.json: .form: expected "fwnes" or "headerless",
    // found "raw".
    void print(std::FILE* err, const std::string& file) const {
        std::fprintf(err, "sidepack: %s: %s: expected %s, found %s\n", file.c_str(), field_.c_str(), expected_.c_str(),
                     found_.c_str());
    }

    // The pointer leads into `object` and lasts no longer than that tree. A field that holds null
    // counts as present; callers that accept null test for it themselves, and a null pointer means
    // the failure is already recorded.
    const json* member(const json& object, const std::string& path, const char* key) {
        auto it = object.find(key);
        if (it == object.end()) {
            fail(path + "." + key, "a field of that name", nullptr);
            return nullptr;
        }
        return &*it;
    }

    bool number(const json& object, const std::string& path, const char* key, unsigned max, unsigned& value) {
        const json* v = member(object, path, key);
        if (!v) return false;
        // Compared at 64 bits before it is narrowed: 4294967296 would otherwise become 0 and pass.
        // -1 and 1.0 are refused too, as the parser does not hold them as unsigned numbers.
        if (!v->is_number_unsigned() || v->get<std::uint64_t>() > max)
            return fail(path + "." + key, "a whole number from 0 to " + std::to_string(max), v);
        value = v->get<unsigned>();
        return true;
    }

    bool address(const json& object, const std::string& path, const char* key, unsigned& value) {
        const json* v = member(object, path, key);
        if (!v) return false;
        const std::string expected = "an address from \"0x0000\" to \"0xFFFF\"";
        if (v->is_number_unsigned() && v->get<std::uint64_t>() <= 0xFFFF) {
            value = v->get<unsigned>();
            return true;
        }
        if (!v->is_string()) return fail(path + "." + key, expected, v);
        const std::string& text = v->get_ref<const std::string&>();
        // With one to four hexadecimal digits after the prefix, std::stoul below cannot throw and
        // the result cannot exceed 0xFFFF. "0x8" gives 8 and "0xDFFD" gives 57341; "0x" and
        // "0x10000" are refused.
        if (text.size() < 3 || text.size() > 6 || (!text.starts_with("0x") && !text.starts_with("0X")) ||
            text.find_first_not_of("0123456789ABCDEFabcdef", 2) != std::string::npos)
            return fail(path + "." + key, expected, v);
        value = static_cast<unsigned>(std::stoul(text.substr(2), nullptr, 16));
        return true;
    }

    // Decodes straight into the caller's bytes, which are part of the block being planned. The
    // block is dropped if the check fails, so what a failed decoding leaves there does not matter.
    bool text(const json& object, const std::string& path, const char* key, std::span<unsigned char> bytes) {
        const json* v = member(object, path, key);
        if (!v) return false;
        if (!v->is_string() || !text_bytes(v->get_ref<const std::string&>(), bytes))
            return fail(path + "." + key,
                        "a text of at most " + std::to_string(bytes.size()) +
                            " characters, each of U+0000 to U+00FF for one byte",
                        v);
        return true;
    }

    bool hex(const json& object, const std::string& path, const char* key, std::span<unsigned char> bytes) {
        const json* v = member(object, path, key);
        if (!v) return false;
        if (!v->is_string() || !hex_bytes(v->get_ref<const std::string&>(), bytes))
            return fail(path + "." + key, std::to_string(2 * bytes.size()) + " hexadecimal digits", v);
        return true;
    }

    // A file inside the directory, by names joined with "/": nothing that
    // could lead out of it or mean another thing on Windows.
    bool relative_path(const json& object, const std::string& path, const char* key, bool may_be_null,
                       std::string& value) {
        const json* v = member(object, path, key);
        if (!v) return false;
        // Null becomes an empty path, which later code reads as "no file". The two cannot be
        // confused, because an empty text is refused below.
        if (may_be_null && v->is_null()) {
            value.clear();
            return true;
        }
        bool safe = v->is_string();
        if (safe) {
            const std::string& text = v->get_ref<const std::string&>();
            // A zero character is refused because the path is later handed on as a C string, which
            // would end there and name another file.
            safe = !text.empty() && text.front() != '/' && text.find_first_of("\\:") == std::string::npos &&
                   text.find('\0') == std::string::npos;
            // Runs while `at` is at most the size, so that an empty last part is seen as well:
            // "a/" yields "a" and then "", and is refused, as is "a//b". For "a/b" the parts start
            // at 0 and 2, and `at` ends at 4.
            for (std::size_t at = 0; safe && at <= text.size();) {
                std::size_t end = std::min(text.find('/', at), text.size());
                const std::string_view part = std::string_view(text).substr(at, end - at);
                safe = !part.empty() && part != "..";
                at = end + 1;
            }
            if (safe) value = text;
        }
        if (!safe)
            return fail(path + "." + key,
                        std::string(may_be_null ? "null or " : "") +
                            "a file in the directory, named by a path of names joined with /, without .., \\ or :",
                        v);
        return true;
    }

    // `value` is set even when the field is no array, so it may be used only after a true result.
    bool array(const json& object, const std::string& path, const char* key, const json*& value) {
        value = member(object, path, key);
        if (!value) return false;
        if (!value->is_array()) return fail(path + "." + key, "an array", value);
        return true;
    }

private:
    std::string field_, expected_, found_;
};

class Pack {
public:
    Pack(const char* dir, const char* image, const Form* form, Console console)
        : dir_(dir), image_(image), form_option_(form), c_(console) {}
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;
    int run();

private:
    int read_manifest();
    bool plan_side(const json& side, const std::string& field);
    bool plan_file(const json& file, const std::string& field, PlannedSide& side);
    int check_output();
    int open_output();
    int build_side(std::size_t index);
    // Appends the file's bytes to the side, or only counts them where they
    // no longer fit. `limit` is the most a file of its kind may hold.
    int append_file(const std::string& relative, const std::string& field, std::size_t limit, std::size_t& length);
    int finish();

    int bad_manifest() {
        checker_.print(c_.err, manifest_path_);
        return kit::exit_code(Exit::bad_manifest);
    }
    int cannot_write() {
        kit::report_cannot(c_.err, "sidepack", "write", image_);
        return kit::exit_code(Exit::write_failed);
    }
    void put(const unsigned char* bytes, std::size_t count) {
        if (at_ + count <= side_.size()) std::memcpy(side_.data() + at_, bytes, count);
        at_ += count;
    }

    std::string dir_;
    // Kept as the caller's pointer, as `form_option_` is, so both must outlive the run. A null
    // `form_option_` leaves the choice to the manifest.
    const char* image_;
    const Form* form_option_;
    Console c_;
    std::string manifest_path_;
    Checker checker_;
    Form form_ = Form::fwnes;
    // What follows the side count in the fwNES header. It stays all zeros when the manifest's
    // "container" is null.
    std::array<unsigned char, fdsdisk::header_size - fdsdisk::side_count_offset - 1> container_{};
    std::vector<PlannedSide> sides_;
    kit::ReplaceFile target_;
    std::FILE* out_ = nullptr;
    // One buffer serves all sides in turn. `at_` is the length of the current side so far and may
    // run past the buffer's end, so it must be checked before it is used as an index.
    std::vector<unsigned char> side_ = std::vector<unsigned char>(fdsdisk::side_size);
    std::size_t at_ = 0;
};

int Pack::read_manifest() {
    manifest_path_ = dir_ + "/" + std::string(manifest_name);
    kit::OwnedFile file(kit::open_file(manifest_path_.c_str(), "rb"));
    if (!file) {
        kit::report_cannot(c_.err, "sidepack", "open", manifest_path_.c_str());
        return kit::exit_code(Exit::open_failed);
    }
    std::string text;
    const int cause = kit::read_rest(file.get(), text);
    if (!file.close() || cause != 0) {
        kit::reportf(c_.err, cause != 0 ? cause : errno, "sidepack: cannot read %s", manifest_path_.c_str());
        return kit::exit_code(Exit::open_failed);
    }

    // Each side is planned as soon as the parser has it and then dropped,
    // so that no more than one side's tree is held beside the text.
    std::string top_key;
    bool in_sides = false;
    std::size_t side_index = 0;
    KeyTracker keys;
    auto each = [&](int depth, json::parse_event_t event, json& parsed) {
        using E = json::parse_event_t;
        if (auto twice = keys.take(event, parsed))
            checker_.fail_with(*twice, "each key once in its object", "it a second time");
        if (depth == 1 && event == E::key) top_key = parsed.get<std::string>();
        if (depth == 1 && top_key == "sides" && (event == E::array_start || event == E::array_end))
            in_sides = event == E::array_start;
        if (!in_sides || depth != 2 || (event != E::object_end && event != E::array_end && event != E::value))
            return true;
        plan_side(parsed, side_field(side_index));
        ++side_index;
        return false;
    };
    json manifest;
    try {
        manifest = json::parse(text, each);
    } catch (const json::parse_error& e) {
        // Past nlohmann's own tag: "parse error at line 3, column 7: ...".
        std::string what = e.what();
        if (auto tag = what.find("] "); tag != std::string::npos) what.erase(0, tag + 2);
        checker_ = Checker();
        checker_.fail_with("(the text)", "JSON", what);
        return bad_manifest();
    }
    text = std::string();
    if (!checker_.ok()) return bad_manifest();

    if (!manifest.is_object()) {
        checker_.fail("(the whole)", "an object", &manifest);
        return bad_manifest();
    }
    const json* form = checker_.member(manifest, "", "form");
    if (!form) return bad_manifest();
    if (*form != "fwnes" && *form != "headerless") {
        checker_.fail(".form", "\"fwnes\" or \"headerless\"", form);
        return bad_manifest();
    }
    form_ = form_option_ ? *form_option_ : *form == "fwnes" ? Form::fwnes : Form::headerless;
    const json* container = checker_.member(manifest, "", "container");
    if (!container) return bad_manifest();
    if (!container->is_null() && !checker_.hex(manifest, "", "container", container_)) return bad_manifest();
    const json* sides = nullptr;
    if (!checker_.array(manifest, "", "sides", sides)) return bad_manifest();
    if (form_ == Form::fwnes && sides_.size() > fdsdisk::max_sides) {
        checker_.fail_with(".sides", "at most 255 sides, as many as the fwNES container counts",
                           std::to_string(sides_.size()));
        return bad_manifest();
    }
    if (form_ == Form::headerless) {
        // Told from other files only by its first side's disk info block.
        if (sides_.empty()) {
            checker_.fail_with(".sides", "at least one side, as a headerless image has", "none");
            return bad_manifest();
        }
        if (!sides_[0].info) {
            checker_.fail_with(".sides[0].info", "a disk info block, which a headerless image begins with", "null");
            return bad_manifest();
        }
    }
    return kit::exit_code(Exit::finished);
}

// Checks one side and adds it to `sides_` only when all of it is sound; otherwise the first fault
// is in `checker_` and the result is false. The order of the checks decides which of several
// faults is told.
bool Pack::plan_side(const json& side, const std::string& field) {
    if (!side.is_object()) return checker_.fail(field, "an object", &side);
    PlannedSide plan;
    const json* info = checker_.member(side, field, "info");
    if (!info) return false;
    if (!info->is_null()) {
        if (!info->is_object()) return checker_.fail(field + ".info", "null or an object", info);
        std::array<unsigned char, fdsdisk::disk_header_size> block{};
        std::copy(fdsdisk::side_start.begin(), fdsdisk::side_start.end(), block.begin());
        for (const auto& f : fdsdisk::info_fields) {
            const std::span<unsigned char> bytes(block.data() + f.offset, f.size);
            unsigned value = 0;
            // A text field is decoded as text, a single byte is a number, and anything longer is
            // hexadecimal: a field of 2 bytes needs four digits. Text and digits land in the block
            // through `bytes`, while a number arrives in `value` and is stored below.
            bool ok = f.text        ? checker_.text(*info, field + ".info", f.name, bytes)
                      : f.size == 1 ? checker_.number(*info, field + ".info", f.name, 255, value)
                                    : checker_.hex(*info, field + ".info", f.name, bytes);
            if (!ok) return false;
            if (!f.text && f.size == 1) bytes[0] = static_cast<unsigned char>(value);
        }
        plan.info = block;
    }
    const json* amount = checker_.member(side, field, "file_amount");
    if (!amount) return false;
    if (!amount->is_null()) {
        unsigned value = 0;
        if (!checker_.number(side, field, "file_amount", 255, value)) return false;
        if (!plan.info)
            return checker_.fail(field + ".file_amount", "null, as the side has no disk info block before it", amount);
        plan.amount = static_cast<unsigned char>(value);
    }
    for (const char* list : {"files", "hidden_files"}) {
        const json* files = nullptr;
        if (!checker_.array(side, field, list, files)) return false;
        // Taken before each list is added, so after the loop it is the count of "files" alone:
        // with 3 shown and 2 hidden files it is 0, then 3, while `files` ends at 5. This depends
        // on "files" coming first.
        plan.shown = plan.files.size();
        const std::string path = field + "." + list;
        if (!plan.amount && !files->empty())
            return checker_.fail(path, "no files, as the side has no file amount block", files);
        for (std::size_t f = 0; f < files->size(); ++f)
            if (!plan_file((*files)[f], path + "[" + std::to_string(f) + "]", plan)) return false;
    }
    // A file the amount does not count is one the disk's loader never
    // reads: a file added to the list is meant to be read, and a file meant
    // to be past the amount stands in "hidden_files". A larger amount, as
    // real disks have, stays as it is.
    if (plan.amount && plan.shown > *plan.amount) {
        if (plan.shown > 255)
            return checker_.fail_with(field + ".files", "at most 255 files, as many as the file amount counts",
                                      std::to_string(plan.shown));
        // The old amount must be saved before it is overwritten, as build_side reports both. An
        // amount of 2 with 4 files becomes 4; an amount of 9 with 4 files stays 9 and leaves
        // `raised_from` unset.
        plan.raised_from = plan.amount;
        plan.amount = static_cast<unsigned char>(plan.shown);
    }
    if (!checker_.relative_path(side, field, "rest", true, plan.rest)) return false;
    sides_.push_back(std::move(plan));
    return true;
}

bool Pack::plan_file(const json& file, const std::string& field, PlannedSide& side) {
    if (!file.is_object()) return checker_.fail(field, "an object", &file);
    PlannedFile plan;
    auto& h = plan.header;
    h[0] = fdsdisk::file_header;
    unsigned number = 0, id = 0, address = 0, type = 0;
    if (!checker_.number(file, field, "number", 255, number) || !checker_.number(file, field, "id", 255, id) ||
        !checker_.text(file, field, "name", std::span(h).subspan(fdsdisk::name_offset, fdsdisk::name_size)) ||
        !checker_.address(file, field, "address", address))
        return false;
    // The size stored is the data file's length, so a file added to the
    // manifest needs none; one that is given is checked, and compared once
    // the length is known.
    if (file.contains("size")) {
        unsigned size = 0;
        if (!checker_.number(file, field, "size", 0xFFFF, size)) return false;
        plan.size = size;
    }
    if (!checker_.number(file, field, "type", 255, type) ||
        !checker_.relative_path(file, field, "data", false, plan.data))
        return false;
    h[fdsdisk::file_number_offset] = static_cast<unsigned char>(number);
    h[fdsdisk::file_id_offset] = static_cast<unsigned char>(id);
    h[fdsdisk::address_offset] = static_cast<unsigned char>(address & 0xFF);
    h[fdsdisk::address_offset + 1] = static_cast<unsigned char>(address >> 8);
    h[fdsdisk::kind_offset] = static_cast<unsigned char>(type);
    side.files.push_back(std::move(plan));
    return true;
}

// Refuses a target that is a directory or one of the inputs, before anything is created. It needs
// the finished plan, since the inputs are named there; hidden files are covered because they share
// the list with the shown ones.
int Pack::check_output() {
    std::error_code ec;
    // The overload with an error code does not throw, and a target that does not exist yet simply
    // counts as no directory.
    if (fs::is_directory(kit::native_path(image_), ec)) {
        kit::reportf(c_.err, EISDIR, "sidepack: cannot write %s", image_);
        return kit::exit_code(Exit::write_failed);
    }
    auto refuse_if_input = [this](const std::string& input) {
        if (!kit::same_file(image_, input.c_str())) return false;
        std::fprintf(c_.err, "sidepack: %s is one of the inputs (%s): refusing to write over it\n", image_,
                     input.c_str());
        return true;
    };
    if (refuse_if_input(manifest_path_)) return kit::exit_code(Exit::open_failed);
    for (const auto& side : sides_) {
        if (!side.rest.empty() && refuse_if_input(dir_ + "/" + side.rest)) return kit::exit_code(Exit::open_failed);
        for (const auto& file : side.files)
            if (refuse_if_input(dir_ + "/" + file.data)) return kit::exit_code(Exit::open_failed);
    }
    return kit::exit_code(Exit::finished);
}

// Opens the output and, for the fwNES form, writes the header: signature, side count, then the
// kept bytes up to the header's end. A headerless image begins directly with its first side.
int Pack::open_output() {
    out_ = target_.open(image_);
    if (!out_) return cannot_write();
    if (form_ == Form::fwnes) {
        std::array<unsigned char, fdsdisk::header_size> head{};
        std::copy(fdsdisk::signature.begin(), fdsdisk::signature.end(), head.begin());
        head[fdsdisk::side_count_offset] = static_cast<unsigned char>(sides_.size());
        std::copy(container_.begin(), container_.end(), head.begin() + fdsdisk::side_count_offset + 1);
        // A short fwrite need not set errno, so an old value is cleared lest the message name an
        // unrelated cause.
        errno = 0;
        if (std::fwrite(head.data(), 1, head.size(), out_) != head.size()) return cannot_write();
    }
    return kit::exit_code(Exit::finished);
}

int Pack::append_file(const std::string& relative, const std::string& field, std::size_t limit, std::size_t& length) {
    const std::string path = dir_ + "/" + relative;
    kit::OwnedFile owned(kit::open_file(path.c_str(), "rb"));
    std::FILE* const file = owned.get();
    if (!file) {
        const int cause = kit::failure_cause();
        if (cause == ENOENT) {
            checker_.fail_with(field, "a file that is there", "\"" + relative + "\", which is not");
            return bad_manifest();
        }
        kit::reportf(c_.err, cause, "sidepack: cannot open %s", path.c_str());
        return kit::exit_code(Exit::open_failed);
    }
    // Read straight into the side while there is room, the rest only
    // counted: one pass, no seeking, and the length is known at the end.
    std::setvbuf(file, nullptr, _IONBF, 0);
    errno = 0;
    const std::size_t room = at_ < side_.size() ? side_.size() - at_ : 0;
    length = room > 0 ? std::fread(side_.data() + at_, 1, room, file) : 0;
    char spill[4096];
    for (std::size_t got;
         !std::feof(file) && !std::ferror(file) && (got = std::fread(spill, 1, sizeof spill, file)) > 0;)
        length += got;
    at_ += length;
    const bool read = !std::ferror(file);
    const int cause = kit::failure_cause();
    const bool closed = owned.close();
    if (!read || !closed) {
        kit::reportf(c_.err, read ? errno : cause, "sidepack: cannot read %s", path.c_str());
        return kit::exit_code(Exit::open_failed);
    }
    if (length > limit) {
        checker_.fail_with(field, "a file of at most " + std::to_string(limit) + " bytes",
                           "\"" + relative + "\" of " + std::to_string(length));
        return bad_manifest();
    }
    return kit::exit_code(Exit::finished);
}

int Pack::build_side(std::size_t index) {
    const PlannedSide& side = sides_[index];
    at_ = 0;
    std::size_t blocks = 0, block_bytes = 0;
    if (side.info) {
        put(side.info->data(), side.info->size());
        ++blocks;
        block_bytes += fdsdisk::disk_header_size;
    }
    if (side.raised_from) {
        std::fprintf(c_.out, "side %zu: file amount %u raised to %u, the number of its files\n", index,
                     unsigned{*side.raised_from}, unsigned{*side.amount});
        // The files now counted are read by the disk's loader, at boot too
        // where their ID says so, perhaps over what the disk's own files
        // loaded there.
        // A file amount stands only after a disk info block.
        const unsigned boot = (*side.info)[fdsdisk::boot_code_offset];
        for (std::size_t f = *side.raised_from; f < side.shown; ++f) {
            const PlannedFile& file = side.files[f];
            const unsigned id = file.header[fdsdisk::file_id_offset];
            if (id <= boot)
                std::fprintf(c_.out,
                             "side %zu: %s (%s) is loaded at boot, "
                             "since its ID %u is at most the boot read file code %u\n",
                             index, file_place(side, f).c_str(), file.data.c_str(), id, boot);
        }
    }
    if (side.amount) {
        const unsigned char block[] = {fdsdisk::file_amount, *side.amount};
        put(block, sizeof block);
        ++blocks;
        block_bytes += fdsdisk::file_amount_size;
    }
    for (std::size_t f = 0; f < side.files.size(); ++f) {
        const PlannedFile& file = side.files[f];
        const std::size_t header_at = at_;
        put(file.header.data(), file.header.size());
        const unsigned char code_byte = fdsdisk::file_data;
        put(&code_byte, 1);
        std::size_t length = 0;
        const std::string place = file_place(side, f);
        if (int failed = append_file(file.data, side_field(index) + "." + place + ".data", 0xFFFF, length))
            return failed;
        if (file.size && *file.size != length)
            std::fprintf(c_.out, "side %zu: %s (%s) size %u stored as %zu, the length of its data file\n", index,
                         place.c_str(), file.data.c_str(), *file.size, length);
        if (header_at + fdsdisk::file_header_size <= side_.size()) {
            side_[header_at + fdsdisk::size_offset] = static_cast<unsigned char>(length & 0xFF);
            side_[header_at + fdsdisk::size_offset + 1] = static_cast<unsigned char>(length >> 8);
        }
        blocks += 2;
        block_bytes += fdsdisk::file_header_size + 1 + length;
    }
    if (!side.rest.empty()) {
        std::size_t length = 0;
        if (int failed = append_file(side.rest, side_field(index) + ".rest", SIZE_MAX, length)) return failed;
    }
    if (at_ > side_.size()) {
        std::fprintf(c_.err, "sidepack: side %zu is %zu bytes over the %zu a side holds\n", index, at_ - side_.size(),
                     side_.size());
        return kit::exit_code(Exit::side_too_long);
    }
    std::fill(side_.begin() + static_cast<std::ptrdiff_t>(at_), side_.end(), 0);
    const std::size_t bits =
        blocks == 0 ? 0 : fdsdisk::lead_in_bits + 8 * block_bytes + fdsdisk::gap_bits * (blocks - 1);
    if (bits > fdsdisk::side_bits) {
        // Bytes rounded up: those over are the fewest the side's files must
        // lose to fit.
        const std::size_t over = bits - fdsdisk::side_bits, over_bytes = (over + 7) / 8;
        std::fprintf(c_.err,
                     "sidepack: warning: side %zu would not fit on a real disk: its blocks need about %zu bits "
                     "(%zu bytes) with the lead-in and the gaps between them, "
                     "%zu bits (%zu byte%s) more than the %zu bits (%zu bytes) of a side\n",
                     index, bits, (bits + 7) / 8, over, over_bytes, over_bytes == 1 ? "" : "s", fdsdisk::side_bits,
                     fdsdisk::side_size);
    }
    errno = 0;
    if (std::fwrite(side_.data(), 1, side_.size(), out_) != side_.size()) return cannot_write();
    return kit::exit_code(Exit::finished);
}

// Commits once all sides are written. `out_` is let go first, since the stream is `target_`'s and
// may not be used after this.
int Pack::finish() {
    out_ = nullptr;
    if (!target_.commit()) return cannot_write();
    return kit::exit_code(Exit::finished);
}

// The first step that fails ends the run with its code. The returns before finish() leave the
// output uncommitted, so a half-built image does not take the target's name.
int Pack::run() {
    if (int failed = read_manifest()) return failed;
    if (int failed = check_output()) return failed;
    if (int failed = open_output()) return failed;
    for (std::size_t s = 0; s < sides_.size(); ++s)
        if (int failed = build_side(s)) return failed;
    if (int failed = finish()) return failed;
    std::fprintf(c_.out, "Packed %zu side%s into %s\n", sides_.size(), sides_.size() == 1 ? "" : "s", image_);
    return kit::exit_code(Exit::finished);
}

}  // namespace

int pack(const char* dir, const char* image, const Form* form, Console console) {
    return Pack(dir, image, form, console).run();
}

}  // namespace sidepack
