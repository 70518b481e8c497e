#include "seamwalk/walk.h"

#include <algorithm>
#include <memory>

#include "seamwalk/labelmarks.h"
#include "seamwalk/linewriter.h"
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
    bool waiting = false;
};

}  // namespace

WalkEnd walk(const WalkRun& run, kit::TextWriter& out, std::FILE* console) {
    LineWriter lines(run.syntax, run.labels, run.org, console);
    lines.put_head(out, run.out_name);
    PieceInput game(run.game, run.game_start, run.game_form);
    PieceInput cdl(run.cdl, run.cdl_start, run.cdl_form);
    // The marks of this piece and of the one before, whose spill waits.
    const std::unique_ptr<LabelMarks[]> marks = run.labels ? std::make_unique<LabelMarks[]>(2) : nullptr;
    LabelMarks* here = marks ? &marks[0] : nullptr;
    LabelMarks* before = marks ? &marks[1] : nullptr;
    Spill spill;
    const auto put_spill = [&](const LabelMarks* next) {
        if (!spill.waiting) return;
        spill.waiting = false;
        const std::size_t place = spill.address & 0xFFFF;
        if (next && next->target_below(place + item_length(spill.item.g[0], spill.item.c[0]) - piece_size))
            before->label(place);
        lines.put_items(out, spill.item.g, spill.item.c, 1, spill.address, before);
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
        // Below this, both inputs hold every item's bytes.
        const std::size_t whole =
            std::min({stop, game.held() >= item_most - 1 ? game.held() - (item_most - 1) : 0, cdl.held()});

        Edge edge;
        std::size_t spill_at = piece_size;  // the index of the item that reaches into the next piece
        if (here) {
            std::swap(here, before);
            here->clear();
            const std::size_t i = here->mark(g, c, whole, address);
            edge = take_edge(game, cdl, i, stop);
            for (std::size_t k = 0; k < edge.count; ++k)
                here->mark(edge.items[k].g, edge.items[k].c, 1, address + static_cast<std::uint32_t>(edge.items[k].at));
            if (run.landings)
                here->mark_landings(c, std::min({edge.end, piece_left, cdl.held()}), address, landing_bit);
            put_spill(here);
            here->finish(address & 0xFFFF, (address & 0xFFFF) + edge.end);
            if (edge.end > piece_left) {
                const std::size_t place = (address & 0xFFFF) + (piece_left - 1);
                spill_at = piece_left - (here->starts_at(place) ? 1 : 2);
            }
        }
        lines.enter_piece(out, address);
        const std::size_t i = lines.put_items(out, g, c, std::min(whole, spill_at), address, here);
        if (!here) edge = take_edge(game, cdl, i, stop);
        for (std::size_t k = 0; k < edge.count; ++k) {
            const EdgeItem& item = edge.items[k];
            if (item.at >= spill_at) continue;
            lines.put_items(out, item.g, item.c, 1, address + static_cast<std::uint32_t>(item.at), here);
        }
        if (spill_at < piece_size) {
            // The spill is the last whole item, in the buffers or in the edge.
            spill.item = {{g[spill_at], g[spill_at + 1], g[spill_at + 2]}, {c[spill_at], 0, 0}, spill_at};
            if (edge.count > 0 && edge.items[edge.count - 1].at == spill_at) spill.item = edge.items[edge.count - 1];
            spill.address = address + static_cast<std::uint32_t>(spill_at);
            spill.waiting = true;
        }
        if (edge.stopped) {
            put_spill(nullptr);
            lines.put_stop(out, address + static_cast<std::uint32_t>(edge.end));
            lines.put_end(out);
            return {at + static_cast<std::int64_t>(edge.taken), edge.error};
        }
        at += static_cast<std::int64_t>(edge.end);
        game.take(edge.end);
        cdl.take(edge.end);
    }
    put_spill(nullptr);
    lines.put_end(out);
    return {at, 0};
}

}  // namespace seamwalk
