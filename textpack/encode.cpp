// The fewest bytes whose decoding by the longest key gives a text back.
//
// Taking the longest text at each place (the greedy encoding) wastes what
// multi-letter entries save, and a key chosen alone may be read back as a
// longer key with the bytes after it. So the encoding is searched from the
// text's end: at each place, for each run of the next bytes that matter
// (`lookahead` of them), the fewest bytes from there on, and a key is
// taken only when the bytes after it do not make a longer key of it.

#include <limits>

#include "textpack/steps.h"

namespace textpack {

namespace {

struct State {
    Bytes front;  // the encoding's first bytes, at most `lookahead` of them
    std::size_t cost = 0;
    std::size_t to = 0;    // the text's place after this step
    std::size_t next = 0;  // the state there
    // The entry of this step, or npos for an escape: its bytes are made
    // again from it at the end, not copied with every state.
    std::size_t entry = std::string_view::npos;
};

// More ways to begin than this are cut to the cheapest: only a table
// whose keys nest deep reaches it.
constexpr std::size_t most_states = 256;

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte of an escape <$XX> at the front of `text`.
std::optional<char> escaped(std::string_view text) {
    if (text.size() < 5 || !text.starts_with("<$") || text[4] != '>') return std::nullopt;
    const int high = digit(text[2]), low = digit(text[3]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<char>(high << 4 | low);
}

struct Step {
    std::size_t to;
    Bytes bytes;
    std::size_t key;    // the key's bytes at its front, which the decoder matched; 0 for an escape
    bool checked;       // whether the bytes after it could make a longer key of it
    std::size_t entry;  // npos for an escape
};

// Every step the text allows at `at`.
template <class Visit>
void steps_at(const Table& table, std::string_view text, std::size_t at, bool closed, Visit visit) {
    const std::string_view rest = text.substr(at);
    if (auto b = escaped(rest)) {
        if (!(closed && at + 5 == text.size())) visit(Step{at + 5, Bytes(1, *b), 0, false, std::string_view::npos});
    }
    std::uint32_t node = 0;
    for (std::size_t length = 1; length <= rest.size(); ++length) {
        node = table.texts.step(node, static_cast<unsigned char>(rest[length - 1]));
        if (node == 0) break;
        for (std::size_t index : table.texts.nodes[node].entries) {
            const Entry& e = table.entries[index];
            Step s{at + length, e.key, e.key.size(), e.begins_longer, index};
            bool complete = true;
            for (unsigned p = 0; p < e.params && complete; ++p) {
                auto b = escaped(text.substr(s.to));
                complete = b.has_value();
                if (complete) {
                    s.bytes.push_back(*b);
                    s.to += 5;
                }
            }
            if (!complete) continue;
            // An end token stands last, and only there.
            if (closed && (e.kind == Kind::end) != (s.to == text.size())) continue;
            visit(s);
        }
    }
}

}  // namespace

Encoded encode(const Table& table, std::string_view text, bool closed) {
    const std::size_t n = text.size();
    // Every place's states in one array, made from the text's end: a
    // place's lie from first[at] up to where the place before it begins.
    // The arrays stay from one string to the next, so that a block of
    // strings allocates as its longest does, not three times a string.
    thread_local std::vector<State> states;
    thread_local std::vector<std::size_t> first, cheapest;
    states.clear();
    first.assign(n + 1, 0);
    cheapest.assign(n + 1, 0);
    states.push_back(State{});
    for (std::size_t at = n; at-- > 0;) {
        first[at] = states.size();
        steps_at(table, text, at, closed, [&](const Step& s) {
            // Where the step's own bytes make the front and nothing after
            // them can change its reading, only the cheapest way on counts.
            std::size_t from = first[s.to], to = first[s.to - 1];
            if (!s.checked && s.bytes.size() >= table.lookahead && to - from > 1) {
                from = cheapest[s.to];
                to = from + 1;
            }
            for (std::size_t i = from; i < to; ++i) {
                if (s.checked) {
                    const Bytes whole = s.bytes + states[i].front;
                    bool longer = false;
                    std::uint32_t node = 0;
                    for (std::size_t k = 0; k < whole.size() && !longer; ++k) {
                        node = table.keys.step(node, static_cast<unsigned char>(whole[k]));
                        if (node == 0) break;
                        longer = k >= s.key && !table.keys.nodes[node].entries.empty();
                    }
                    if (longer) continue;
                }
                State made{Bytes(s.bytes, 0, table.lookahead), states[i].cost + s.bytes.size(), s.to, i, s.entry};
                if (made.front.size() < table.lookahead)
                    made.front.append(states[i].front, 0, table.lookahead - made.front.size());
                const std::size_t here = first[at], count = states.size() - here;
                std::size_t same = count;
                for (std::size_t h = 0; h < count; ++h)
                    if (states[here + h].front == made.front) same = h;
                if (same < count) {
                    if (made.cost < states[here + same].cost) states[here + same] = std::move(made);
                } else if (count < most_states) {
                    states.push_back(std::move(made));
                } else {
                    std::size_t dearest = here;
                    for (std::size_t h = here; h < here + count; ++h)
                        if (states[h].cost > states[dearest].cost) dearest = h;
                    if (made.cost < states[dearest].cost) states[dearest] = std::move(made);
                }
            }
        });
        cheapest[at] = first[at];
        for (std::size_t i = first[at] + 1; i < states.size(); ++i)
            if (states[i].cost < states[cheapest[at]].cost) cheapest[at] = i;
    }
    Encoded e;
    if (first[0] == states.size() || n == 0) {
        // Where the text stops encoding: the furthest place a run of steps
        // reaches from its start.
        std::vector<bool> reached(n + 1, false);
        reached[0] = true;
        std::size_t furthest = 0;
        for (std::size_t at = 0; at < n; ++at) {
            if (!reached[at]) continue;
            furthest = at;
            steps_at(table, text, at, false, [&](const Step& s) { reached[s.to] = true; });
        }
        e.stuck = reached[n] ? std::string_view::npos : furthest;
        if (n == 0) e.stuck = closed ? 0 : std::string_view::npos;
        e.ok = n == 0 && !closed;
        return e;
    }
    const std::size_t best = cheapest[0];
    e.bytes.reserve(states[best].cost);
    for (std::size_t at = 0, i = best; at < n;) {
        const State& s = states[i];
        if (s.entry == std::string_view::npos) {
            e.bytes.push_back(*escaped(text.substr(at)));
        } else {
            const Entry& entry = table.entries[s.entry];
            e.bytes += entry.key;
            for (unsigned p = 0; p < entry.params; ++p)
                e.bytes.push_back(*escaped(text.substr(at + entry.text.size() + 5 * p)));
        }
        at = s.to;
        i = s.next;
    }
    e.ok = true;
    return e;
}

}  // namespace textpack
