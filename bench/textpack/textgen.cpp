// The inputs bench/textpack.sh times: a table of 1,000 entries (letters,
// two-letter entries of one and of two bytes, three-letter ones, and keys
// that begin longer keys), and a 1 MiB file whose strings lie in one 64 KiB
// window at 0x10000 (addresses $0000-$FFFF), their pointers at 0.
//   textgen <directory> <strings>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct Key {
    std::string bytes;
    std::string text;
};

bool save(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string hex(const std::string& bytes) {
    std::string h;
    char d[4];
    for (char c : bytes) {
        std::snprintf(d, sizeof d, "%02X", static_cast<unsigned char>(c));
        h += d;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("textgen <directory> <strings>\n", stderr);
        return 1;
    }
    const std::string dir = argv[1];
    const long strings = std::stol(argv[2]);
    std::vector<Key> keys;
    for (int i = 0; i < 26; ++i)
        keys.push_back({std::string(1, static_cast<char>(0x01 + i)), std::string(1, char('A' + i))});
    keys.push_back({"\x1B", " "});
    std::vector<std::string> pairs;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) pairs.push_back(std::string{a, b});
    std::mt19937 random(1985);
    std::shuffle(pairs.begin(), pairs.end(), random);
    std::size_t next = 0;
    for (int i = 0x20; i < 0x80; ++i) keys.push_back({std::string(1, static_cast<char>(i)), pairs[next++]});
    for (int i = 0; next < pairs.size(); ++i, ++next)
        keys.push_back({std::string{static_cast<char>(0x80 + i / 256), static_cast<char>(i % 256)}, pairs[next]});
    // Keys that begin with A's byte: the encoder must look past A.
    for (int i = 0; i < 8; ++i)
        keys.push_back({std::string{'\x01', static_cast<char>(0xF0 + i)}, "Q" + pairs[static_cast<std::size_t>(i)]});
    for (int i = 0; keys.size() < 998; ++i)
        keys.push_back({std::string{static_cast<char>(0x90 + i / 256), static_cast<char>(i % 256)},
                        pairs[static_cast<std::size_t>(i)] + "E"});
    std::string table;
    for (const Key& k : keys) table += hex(k.bytes) + "=" + k.text + "\n";
    table += "*FE=<LINE>\n/FF=<END>\n";

    // Random keys, one to four a string (no key begins with the second
    // byte of another, so each reads back as itself).
    std::string file(1 << 20, '\0');
    for (std::size_t i = 0x20000; i < file.size(); ++i) file[i] = static_cast<char>(random());
    std::size_t at = 0x10000;
    std::vector<unsigned> pointers;
    for (long s = 0; s < strings; ++s) {
        if (s % 50 == 49) {
            pointers.push_back(pointers[static_cast<std::size_t>(s / 2)]);
            continue;
        }
        pointers.push_back(static_cast<unsigned>(at - 0x10000));
        const int count = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < count; ++k) {
            const Key& key = keys[random() % keys.size()];
            file.replace(at, key.bytes.size(), key.bytes);
            at += key.bytes.size();
        }
        file[at++] = '\xFF';
    }
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        file[2 * i] = static_cast<char>(pointers[i] & 0xFF);
        file[2 * i + 1] = static_cast<char>(pointers[i] >> 8);
    }
    if (at > 0x20000) {
        std::fputs("textgen: the strings overran their window\n", stderr);
        return 1;
    }
    if (!save(dir + "/font.tbl", table) || !save(dir + "/game" + argv[2] + ".bin", file)) {
        std::perror("textgen");
        return 1;
    }
    std::printf("%zu bytes of strings, %zu table entries\n", at - 0x10000, keys.size() + 2);
    return 0;
}
