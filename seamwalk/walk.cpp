#include "seamwalk/walk.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "seamwalk/labelmarks.h"
#include "seamwalk/linewriter.h"
#include "seamwalk/opcodes.h"
#include "seamwalk/pieceinput.h"

namespace seamwalk {

namespace {

// An item at the end of what the inputs hold, as the hot loops take it:
// three bytes of the ROM, those past its length unused, and its flag.
struct EdgeItem {
    unsigned char g[item_most];
    unsigned char c[item_most];
    std::size_t at;  // its index in the piece
};

// The items from index `i` up to `stop` where the inputs end before
// `stop` + 2, taken a byte at a time: at most three, since the walk ends
// within them.
struct Edge {
    EdgeItem items[item_most];
    std::size_t count = 0;
    std::size_t end = 0;    // the index after the last whole item
    bool stopped = false;   // an input ran out before an item was whole
    std::size_t taken = 0;  // when stopped: the index after the last byte taken, as the counter counts
    int error = 0;          // when stopped: the read error of the input that ran out, or 0
};

Edge take_edge(const PieceInput& game, const PieceInput& cdl, std::size_t i, std::size_t stop) {
    Edge e;
    const unsigned char* g = game.bytes();
    const unsigned char* c = cdl.bytes();
    const auto stop_at = [&e](std::size_t taken, int error) {
        e.stopped = true;
        e.taken = taken;
        e.error = error;
    };
    while (i < stop && !e.stopped) {
        // A ROM byte whose flag byte is missing is not taken, nor counted.
        if (i >= game.held()) {
            stop_at(i, game.error());
            break;
        }
        if (i >= cdl.held()) {
            stop_at(i, cdl.error());
            break;
        }
        const unsigned first = g[i], flag = c[i];
        const std::size_t length = item_length(first, flag);
        // The flag bytes after an item's first are read only to stay in
        // step: their absence does not matter, a read error does. An
        // instruction's operand is read before its flag, a word's flag
        // before its high byte.
        const bool flag_first = (flag & 0x01) == 0;
        for (std::size_t k = 1; k < length && !e.stopped; ++k) {
            const bool no_byte = i + k >= game.held();
            const bool bad_flag = i + k >= cdl.held() && cdl.error() != 0;
            if (flag_first && bad_flag)
                stop_at(i + k, cdl.error());
            else if (no_byte)
                stop_at(i + k, game.error());
            else if (bad_flag)
                stop_at(i + k, cdl.error());
        }
        if (e.stopped) break;
        EdgeItem& item = e.items[e.count++];
        item = {{static_cast<unsigned char>(first), 0, 0}, {static_cast<unsigned char>(flag), 0, 0}, i};
        for (std::size_t k = 1; k < length; ++k) item.g[k] = g[i + k];
        i += length;
    }
    e.end = i;
    return e;
}

// The last item of a piece that reaches into the next, with labels: its
// label line waits for the next piece's targets, since the bytes it takes
// there may be targets of that piece.
struct Spill {
    EdgeItem item;
    std::uint32_t address;
    LabelMarks* marks = nullptr;  // its piece's, which it is written with
    bool waiting = false;
};

// Where a piece holds the vector table as words: the index of the table,
// and of the run of equal data bytes before it that a fill keeps it in
// place with (the table's own index where there is none).
struct VectorPlan {
    bool active = false;
    std::size_t table = 0;
    std::size_t fill_from = 0;
    std::size_t words = 0;
    std::size_t changed = 0;  // the first index whose item the flags made other
};

// Whether the first `n` bytes of the piece from `address` hold the table.
bool holds_table(const VectorTable& v, std::uint32_t address, std::size_t n) {
    const std::size_t place = address & 0xFFFF;
    return v.address >= place && v.address - place + 2 * v.names.size() <= n;
}

// The items of `g` and `c` from index 0 (a piece's first at `address`) up
// to `held`, which both inputs hold and the walk takes: where that holds the
// whole table and no instruction covers it, its words are made words in
// `c`, and an item before it that reaches into it a data byte. The items'
// starts are walked to, or, where the piece is marked already, read from
// `marks`, which saves a walk over the piece.
VectorPlan plan_vectors(const VectorTable& v, const unsigned char* g, unsigned char* c, std::size_t held,
                        std::uint32_t address, const LabelMarks* marks) {
    const std::size_t place = address & 0xFFFF;
    const std::size_t words = v.names.size();
    if (!holds_table(v, address, held)) return {};
    const std::size_t k = v.address - place;
    // The run of equal data bytes before the table, as far as the flags
    // tell; its first item is found by the walk to it.
    std::size_t from = k;
    while (from > 0 && (c[from - 1] & 0x81) == 0 && g[from - 1] == g[k - 1]) --from;
    std::size_t i = 0, run = 0, last = 0;
    if (marks) {
        i = from;
        while (i < k && !marks->started(place + i)) ++i;
        run = i;
        if (k > 0) {
            const std::size_t start = marks->item_at(place + k - 1);
            if (start == piece_size) return {};
            last = start - place;
            i = last + item_length(g[last], c[last]);
        }
    } else {
        // `last` is the item before the table's start, also where the walk
        // to the run steps over it: the item there may reach into the table.
        while (i < from) {
            last = i;
            i += item_length(g[i], c[i]);
        }
        run = i;
        while (i < k) {
            last = i;
            i += item_length(g[i], c[i]);
        }
    }
    // The item before reaches into the table: an instruction keeps it, a
    // word becomes a byte; but not before the table is known to be one,
    // since the flags must stay as the marks read them where it is not.
    const bool shortened = i > k;
    if (shortened && (c[last] & 0x01)) return {};
    for (std::size_t j = k; j < k + 2 * words; j += item_length(g[j], c[j]))
        if (c[j] & 0x01) return {};
    std::size_t changed = k;
    if (shortened) {
        c[last] &= 0x7E;
        changed = last;
    }
    for (std::size_t w = 0; w < words; ++w) {
        c[k + 2 * w] = 0x80;
        c[k + 2 * w + 1] = 0x00;
    }
    return {true, k, run + 2 <= k ? run : k, words, changed};
}

}  // namespace

namespace {

// The items the vectors lead to in the walked range, up to `walked`, get
// the vectors' names, the piece's number after the first piece's; the
// vector words refer to them.
void name_entry_points(LabelMarks& marks, const VectorTable& v, const VectorPlan& plan, const unsigned char* g,
                       std::uint32_t address, std::size_t walked, bool words_marked) {
    const std::size_t from = address & 0xFFFF;
    std::string suffix;
    if (piece(address) != 0) {
        // Appended piece by piece, as in linewriter.cpp.
        suffix = '_';
        suffix += std::to_string(piece(address) >> 16);
    }
    for (std::size_t w = 0; w < plan.words; ++w) {
        const auto target = static_cast<std::size_t>(g[plan.table + 2 * w] | g[plan.table + 2 * w + 1] << 8);
        if (target < from || target >= from + walked) continue;
        const std::size_t start = marks.item_at(target);
        if (start != piece_size) marks.item_names().give(start, std::string(v.names[w]) + suffix, Rank::entry_point);
    }
    if (!words_marked) marks.refer_words(g + plan.table, plan.words, address + static_cast<std::uint32_t>(plan.table));
}

}  // namespace

// How often a piece is marked again for the code that following found: a
// bound on a chain of tables and jumps that each lead to the next.
constexpr int follow_rounds = 8;

// The hints that fall in a piece, by its indices.
struct PieceHints {
    std::vector<std::size_t> code;        // entry points
    std::vector<std::uint64_t> held;      // a bit an index: data, whatever follows
    std::vector<Hints::Table> tables;     // by places
    std::vector<std::uint32_t> pointers;  // places
    bool any = false;
    bool holds(std::size_t k) const { return !held.empty() && (held[k / 64] >> (k % 64) & 1) != 0; }
};

// The hints of the piece whose first item is at `address`, up to index
// `stop`; their data, words and tables' bytes made so in `c`, which holds
// `held` flags.
PieceHints take_hints(const Hints* hints, std::uint32_t address, std::size_t stop, unsigned char* c, std::size_t held) {
    PieceHints h;
    if (!hints || hints->empty()) return h;
    const auto index = [&](std::uint32_t a) -> std::optional<std::size_t> {
        if (a < address || a - address >= stop) return std::nullopt;
        return a - address;
    };
    h.held.assign(piece_size / 64 + 1, 0);
    const auto hold = [&](std::size_t k, unsigned char flag) {
        if (k >= held) return;
        c[k] = static_cast<unsigned char>((c[k] & ~0x81u) | flag);
        h.held[k / 64] |= std::uint64_t{1} << (k % 64);
    };
    // Each range only as far as it lies in the piece.
    const std::uint64_t piece_end = std::uint64_t{address} + stop;
    for (const Hints::Range& r : hints->data)
        for (std::uint64_t a = std::max<std::uint64_t>(r.first, address); a <= r.last && a < piece_end; ++a)
            hold(static_cast<std::size_t>(a - address), 0);
    for (const Hints::Range& r : hints->words)
        for (std::uint64_t a = std::max<std::uint64_t>(r.first, address); a <= r.last && a < piece_end; ++a)
            hold(static_cast<std::size_t>(a - address), (a - r.first) % 2 == 0 ? 0x80 : 0);
    const std::uint32_t base = address & 0xFFFF;
    for (const Hints::Table& t : hints->tables) {
        const std::uint32_t stride = t.high == t.low + 1 ? 2 : 1;
        bool here = false;
        for (std::uint32_t n = 0; n < t.entries; ++n)
            for (std::uint32_t a : {t.low + n * stride, t.high + n * stride})
                if (const auto k = index(a)) {
                    hold(*k, 0);
                    here = true;
                }
        if (here)
            h.tables.push_back({static_cast<std::uint32_t>(base + (t.low - address)),
                                static_cast<std::uint32_t>(base + (t.high - address)), t.entries, t.less_one});
    }
    for (std::uint32_t a : hints->code)
        if (const auto k = index(a)) h.code.push_back(*k);
    for (std::uint32_t a : hints->pointers)
        if (const auto k = index(a)) h.pointers.push_back(static_cast<std::uint32_t>(base + *k));
    h.any = true;
    return h;
}

// --follow: from the entry points that the finished marks of a piece know
// (the vectors, the jump tables' entries, the jumps and calls into data,
// the other way of a branch),
// the items up to `end` that the log never ran are walked as code, as a
// recursive disassembler does: while they are valid instructions over data
// bytes that the log did not see read (`reads`: the flags carry read_bit),
// up to an RTS, RTI or JMP, and from every branch, jump and call target on
// the way. Each such instruction gets its code bit in `c` and its bit in
// `followed`; gives whether there was any.
bool follow_code(const LabelMarks& marks, const VectorPlan& plan, const unsigned char* g, unsigned char* c,
                 std::size_t from, std::size_t end, bool reads, bool all, const PieceHints& hints,
                 std::vector<std::uint64_t>& followed) {
    std::vector<std::size_t> entries;  // indices
    const auto enter = [&](std::uint32_t place) {
        if (place >= from && place < from + end) entries.push_back(place - from);
    };
    for (std::size_t k : hints.code) entries.push_back(k);
    for (std::size_t w = 0; all && plan.active && w < plan.words; ++w)
        enter(static_cast<std::uint32_t>(g[plan.table + 2 * w] | g[plan.table + 2 * w + 1] << 8));
    for (const TableByte& b : marks.tables().bytes())
        if (all && b.jump && (b.entry == Entry::low || b.entry == Entry::low_less_one)) enter(b.target);
    std::vector<std::uint32_t> jumped;
    if (all) marks.jumps_into_data(0, jumped);
    for (std::uint32_t place : jumped) enter(place);
    // A branch's other way: the code after a branch that the log ran, where
    // the log never saw the branch not taken.
    for (std::size_t k = 0; all && k < end; k += item_length(g[k], c[k])) {
        if ((c[k] & 0x01) == 0 || opcodes[g[k]].mode != Mode::relative) continue;
        enter(static_cast<std::uint32_t>(from + k + 2));
    }
    // A byte that code may be made of: a data byte of its own that the log
    // saw neither run nor read, nor a hint holds.
    const auto free_byte = [&](std::size_t k) {
        return k < end && marks.starts_at(from + k) && (c[k] & 0x81) == 0 && !(reads && (c[k] & read_bit) != 0) &&
               !hints.holds(k);
    };
    bool any = false;
    while (!entries.empty()) {
        std::size_t k = entries.back();
        entries.pop_back();
        while (free_byte(k)) {
            const unsigned op = g[k];
            // A BRK is where a walk through zeros would go on for ever.
            if (opcodes[op].mode == Mode::invalid || op == 0x00) break;
            const std::size_t length = instruction_length[op];
            bool whole = true;
            for (std::size_t j = 1; j < length; ++j) whole = whole && free_byte(k + j);
            if (!whole) break;
            c[k] |= 0x01;
            followed[(from + k) / 64] |= std::uint64_t{1} << ((from + k) % 64);
            any = true;
            const auto place = static_cast<std::uint32_t>(from + k);
            if (opcodes[op].mode == Mode::relative)
                enter((place + 2 + static_cast<std::uint32_t>(static_cast<std::int8_t>(g[k + 1]))) & 0xFFFF);
            if (op == 0x4C || op == 0x20) enter(static_cast<std::uint32_t>(g[k + 1] | g[k + 2] << 8));
            if (op == 0x60 || op == 0x40 || op == 0x4C || op == 0x6C) break;
            k += length;
        }
    }
    return any;
}

WalkEnd walk(const WalkRun& run, kit::TextWriter& out, std::FILE* console) {
    LineWriter lines(run.syntax, run.source, run.org, console);
    const bool labels = run.source.labels;
    WalkEnd end{};
    lines.put_head(out, run.out_name);
    PieceInput game(run.game, run.game_start, run.game_form);
    PieceInput cdl(run.cdl, run.cdl_start, run.cdl_form);
    // The marks of this piece and of the one before, whose spill waits.
    const std::unique_ptr<LabelMarks[]> marks = labels ? std::make_unique_for_overwrite<LabelMarks[]>(2) : nullptr;
    LabelMarks* here = marks ? &marks[0] : nullptr;
    LabelMarks* before = marks ? &marks[1] : nullptr;
    Spill spill;
    std::vector<std::uint64_t> followed;  // with --follow: the piece's instructions the log never ran
    // Whether the next piece's marks hold a target in what the spill takes
    // of that piece, which then needs its label line.
    const auto spill_target = [&](const LabelMarks* next) {
        const std::size_t place = spill.address & 0xFFFF;
        return spill.waiting && next &&
               next->target_below(place + item_length(spill.item.g[0], spill.item.c[0]) - piece_size);
    };
    const auto put_spill = [&](bool target) {
        if (!spill.waiting) return;
        spill.waiting = false;
        LabelMarks* const own = spill.marks;
        const std::size_t place = spill.address & 0xFFFF;
        if (target && (own->labelled()[place / 64] >> (place % 64) & 1) == 0) {
            own->label(place);
            if (run.names) run.names->take_one(*own, spill.address);
        }
        lines.put_items(out, spill.item.g, spill.item.c, 1, spill.address, own);
    };

    std::int64_t at = 0;  // the offset of the piece's first item
    const std::int64_t count = run.count;
    while (at < count) {
        const std::uint32_t address = run.org + static_cast<std::uint32_t>(at);
        // Items start below the piece's end and the count's; the last may
        // take two bytes past either.
        const std::size_t piece_left = piece_size - (address & 0xFFFF);
        const auto stop =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(piece_left), count - at));
        game.fill(stop + item_most - 1);
        cdl.fill(stop + item_most - 1);
        const unsigned char* g = game.bytes();
        const unsigned char* c = cdl.bytes();
        // A hint overrides the log for its bytes, before anything reads them.
        const PieceHints hints = take_hints(run.hints, address, stop, cdl.bytes(), std::min(stop, cdl.held()));
        // Below this, both inputs hold every item's bytes.
        const std::size_t whole =
            std::min({stop, game.held() >= item_most - 1 ? game.held() - (item_most - 1) : 0, cdl.held()});
        VectorPlan plan;
        // With labels, and the table among the items marked at once, the
        // plan reads the marks' starts, and only the items from the table
        // on are marked again.
        const bool after_marks = run.vectors && labels && holds_table(*run.vectors, address, whole);
        if (run.vectors && !after_marks)
            plan =
                plan_vectors(*run.vectors, g, cdl.bytes(), std::min({stop, game.held(), cdl.held()}), address, nullptr);

        Edge edge;
        std::size_t spill_at = piece_size;  // the index of the item that reaches into the next piece
        if (here) {
            std::swap(here, before);
            const bool words = run.source.word_labels;
            const bool reads = run.cdl_form.log != LogForm::kit;
            bool below = false;
            const bool follow = run.follow || !hints.code.empty();
            if (follow) followed.assign(piece_size / 64, 0);
            // With --follow, the piece is marked again as long as following
            // its entry points made code of data: a table or a jump that
            // the new code holds may lead to more.
            for (int round = 0;; ++round) {
                here->clear();
                std::size_t i = here->mark(g, c, whole, address, words);
                if (after_marks) {
                    plan = plan_vectors(*run.vectors, g, cdl.bytes(), whole, address, here);
                    if (plan.active) i = here->mark_again(g, c, plan.changed, whole, address, words);
                }
                edge = take_edge(game, cdl, i, stop);
                for (std::size_t k = 0; k < edge.count; ++k)
                    here->mark(edge.items[k].g, edge.items[k].c, 1,
                               address + static_cast<std::uint32_t>(edge.items[k].at), words);
                // An emulator's log marks, with landing_bit, items that get
                // a label of their own.
                if (reads) here->mark_landings(c, std::min({edge.end, piece_left, cdl.held()}), address, landing_bit);
                if (plan.active) name_entry_points(*here, *run.vectors, plan, g, address, edge.end, words);
                if (run.names) run.names->give(*here, address, edge.end);
                below = spill_target(here);
                here->finish(address & 0xFFFF, (address & 0xFFFF) + edge.end, c);
                if (words || hints.any)
                    here->tables().find(*here, g, c, address & 0xFFFF, (address & 0xFFFF) + edge.end, reads, words,
                                        hints.tables, hints.pointers);
                if (!follow || round == follow_rounds ||
                    !follow_code(*here, plan, g, cdl.bytes(), address & 0xFFFF, whole, reads, run.follow, hints,
                                 followed))
                    break;
            }
            if (follow) here->tables().add_followed(followed);
            put_spill(below);
            for (const Table& t : here->tables().tables()) end.tables.emplace_back(piece(address) | t.place, t);
            if (run.names) run.names->take(*here, address, edge.end);
            if (plan.active) {
                // A label inside the run ends it: the fill starts after.
                const std::size_t place = address & 0xFFFF;
                for (std::size_t k = plan.fill_from; k < plan.table;) {
                    const std::size_t next = next_labelled(here->labelled(), place + k + 1, place + plan.table) - place;
                    if (next < plan.table) plan.fill_from = next;
                    k = next;
                }
                if (plan.fill_from + 2 > plan.table) plan.fill_from = plan.table;
            }
            here->jumps_into_data(piece(address), end.data_jumps);
            if (edge.end > piece_left) {
                const std::size_t place = (address & 0xFFFF) + (piece_left - 1);
                spill_at = piece_left - (here->starts_at(place) ? 1 : 2);
            }
        }
        if (!here && whole < stop) {
            // The walk ends in this piece: its last items are found, as the
            // marks found them, so that the writer takes them with the rest
            // and a row or a fill does not end two bytes early.
            std::size_t k = plan.active ? plan.table + 2 * plan.words : 0;
            while (k < whole) k += item_length(g[k], c[k]);
            edge = take_edge(game, cdl, k, stop);
        }
        lines.enter_piece(out, address);
        const std::size_t first_end = std::min(whole < stop ? edge.end : whole, spill_at);
        std::size_t i = 0;
        if (plan.active) {
            i = lines.put_items(out, g, c, plan.fill_from, address, here);
            const auto address_of = [address](std::size_t index) {
                return address + static_cast<std::uint32_t>(index);
            };
            if (plan.fill_from < plan.table)
                lines.put_fill(out, address_of(plan.fill_from), g[plan.fill_from], address_of(plan.table), here);
            const std::size_t after = plan.table + 2 * plan.words;
            lines.put_items(out, g + plan.table, c + plan.table, 2 * plan.words, address_of(plan.table), here, true);
            i = after;
            if (after < first_end)
                i += lines.put_items(out, g + after, c + after, first_end - after, address_of(after), here);
        } else {
            i = lines.put_items(out, g, c, first_end, address, here);
        }
        if (!here && whole >= stop) edge = take_edge(game, cdl, i, stop);
        if (spill_at < piece_size) {
            // The spill is the last whole item, in the buffers or in the edge.
            spill.item = {{g[spill_at], g[spill_at + 1], g[spill_at + 2]}, {c[spill_at], 0, 0}, spill_at};
            if (edge.count > 0 && edge.items[edge.count - 1].at == spill_at) spill.item = edge.items[edge.count - 1];
            spill.address = address + static_cast<std::uint32_t>(spill_at);
            spill.marks = here;
            spill.waiting = true;
        }
        if (edge.stopped) {
            put_spill(false);
            lines.put_stop(out, address + static_cast<std::uint32_t>(edge.end));
            lines.put_end(out);
            end.counter = at + static_cast<std::int64_t>(edge.taken);
            end.read_error = edge.error;
            return end;
        }
        at += static_cast<std::int64_t>(edge.end);
        game.take(edge.end);
        cdl.take(edge.end);
    }
    put_spill(false);
    lines.put_end(out);
    end.counter = at;
    return end;
}

}  // namespace seamwalk
