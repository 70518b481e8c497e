// Relative search: a word the player reads on screen, found by the
// differences between its letters, since fonts lie in alphabet order.

#include <array>
#include <string>

#include "common/binaryfile.h"
#include "textpack/steps.h"

namespace textpack {

namespace {

// Finds a word in a file whose letter codes are unknown, by matching the distances between letters
// and not their codes. search() splits the word into UTF-8 characters, finds the one alphabet that
// holds them all and turns each into its index there. It then tries the file offset by offset: the
// byte there is taken as the word's first letter, which gives the value the alphabet's first
// letter would have, and the other letters must agree. The hits are printed, and the first can
// become a draft table.
struct Alphabet {
    const char* name;
    std::vector<std::string> letters;
};

// utf8_character() gives at least 1 for text that is not empty, so the loop moves on and ends even
// at a malformed byte.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> all;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = utf8_character(text.substr(at));
        all.emplace_back(text.substr(at, n));
        at += n;
    }
    return all;
}

// Built on the first call and kept for good, so the pointers search() takes into it stay valid.
const std::array<Alphabet, 5>& alphabets() {
    static const std::array<Alphabet, 5> all{{
        {"capitals", characters("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
        {"small letters", characters("abcdefghijklmnopqrstuvwxyz")},
        {"digits", characters("0123456789")},
        // The 46 plain kana in the order of the kana table, as fonts lie.
        {"hiragana",
         characters("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん")},
        {"katakana",
         characters("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン")},
    }};
    return all;
}

// Limits the lines printed, not the search: the hits past it are still counted.
constexpr std::size_t most_shown = 100;

}  // namespace

int search(const Call& call, Console c) {
    if (!valid_utf8(call.word)) return refuse(c, Exit::refused_call, call.word, "the word is not UTF-8");
    const std::vector<std::string> word = characters(call.word);
    if (word.size() < 3)
        return refuse(c, Exit::refused_call, call.word, "a word of at least 3 letters is needed: fewer find too much");
    const Alphabet* alphabet = nullptr;
    std::vector<int> index;
    for (const std::string& ch : word) {
        const Alphabet* found = nullptr;
        int at = 0;
        for (const Alphabet& a : alphabets())
            for (std::size_t i = 0; i < a.letters.size(); ++i)
                if (a.letters[i] == ch) found = &a, at = static_cast<int>(i);
        if (!found)
            return refuse(c, Exit::refused_call, call.word,
                          "%s is none of the letters searched: capitals, small letters, digits, or the 46 plain kana",
                          ch.c_str());
        // `alphabet` is the one of the character before, null only for the first, so one
        // comparison a step keeps the whole word in one alphabet.
        if (alphabet && found != alphabet)
            return refuse(c, Exit::refused_call, call.word,
                          "the word mixes %s and %s: search one kind of letter at a time", alphabet->name, found->name);
        alphabet = found;
        index.push_back(at);
    }
    if (call.write_table && kit::binary_file(call.write_table))
        return refuse(c, Exit::write_failed, call.write_table, "holds binary data: a table is not written over it");
    Bytes file;
    if (const int failed = read_whole(c, call.file, file)) return failed;

    // Exact differences: an alphabet that would wrap past $FF is no hit.
    const int letters = static_cast<int>(alphabet->letters.size());
    std::vector<std::pair<std::size_t, int>> hits;  // offset, the value of the alphabet's first letter
    // Written as a sum because file.size() - word.size() would wrap in a file shorter than the
    // word.
    for (std::size_t at = 0; at + word.size() <= file.size(); ++at) {
        // For CAT the indexes are 2, 0 and 19. The bytes 82 80 93 give base 80, and 80 + 0 and 80
        // + 19 (hexadecimal 93) then match the other two.
        const int base = static_cast<unsigned char>(file[at]) - index[0];
        if (base < 0 || base + letters - 1 > 0xFF) continue;
        bool hit = true;
        // Starts at 1: the first letter matches by the way `base` was made.
        for (std::size_t k = 1; k < word.size() && hit; ++k)
            hit = static_cast<unsigned char>(file[at + k]) == base + index[k];
        if (hit) hits.emplace_back(at, base);
    }
    if (hits.empty()) {
        std::fprintf(c.err, "textpack: %s: no hit for %s (%s)\n", call.file, call.word, alphabet->name);
        return kit::exit_code(Exit::no_hit);
    }
    if (call.write_table) {
        // Hits are gathered in rising offsets, so the draft follows the lowest one.
        std::string table = "# A draft from textpack search: " + std::string(call.word) + " at " + hex(hits[0].first) +
                            " in " + call.file + "\n";
        for (int i = 0; i < letters; ++i) {
            char key[8];
            // The check on `base` keeps this at FF or below, so the key is two digits.
            std::snprintf(key, sizeof key, "%02X=", hits[0].second + i);
            table += key + alphabet->letters[static_cast<std::size_t>(i)] + "\n";
        }
        if (const int failed = write_text(c, call.write_table, table)) return failed;
    }
    for (std::size_t i = 0; i < hits.size() && i < most_shown; ++i)
        std::fprintf(c.out, "%s: %s=$%02X (%s)\n", hex(hits[i].first).c_str(), alphabet->letters[0].c_str(),
                     hits[i].second, alphabet->name);
    if (hits.size() > most_shown) std::fprintf(c.out, "... and %zu more hits\n", hits.size() - most_shown);
    if (call.write_table)
        std::fprintf(c.out, "Wrote a draft table of the %d %s to %s\n", letters, alphabet->name, call.write_table);
    return kit::exit_code(Exit::finished);
}

}  // namespace textpack
