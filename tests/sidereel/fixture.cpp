/*
 * Builds disk images as raw byte strings from the inside out: the block builders return bytes,
 * side() joins and pads them, and image() puts the header in front. Lengths are not checked, so a
 * wrong-length name shifts the fields after it.
 */
#include "fixture.h"

namespace fixture {

namespace {

char byte(int value) { return static_cast<char>(value); }

// Low byte first: 0x6000 becomes 00 60. Bits above the low 16 are lost.
std::string word(int value) { return {byte(value & 0xFF), byte(value >> 8)}; }

}  // namespace

std::string disk_header(const DiskHeader& h) {
    std::string b(1, byte(0x01));
    b += h.id;
    b += byte(h.manufacturer);
    b += h.game;
    for (int v : {h.version, h.side, h.disk, h.err9, h.err10, h.boot}) b += byte(v);
    // The resizes pin offsets: permit at 31, created at 44, 56 bytes in all.
    b.resize(31, byte(0xFF));
    for (int v : h.permit) b += byte(v);
    b.resize(44, byte(0xFF));
    for (int v : h.created) b += byte(v);
    b.resize(56, byte(0xFF));
    return b;
}

std::string file_amount(int count) { return {byte(0x02), byte(count)}; }

std::string file_header(int number, const std::string& name, int size, int kind, int address) {
    std::string b = {byte(0x03), byte(number), byte(number + 0x10)};
    b += name;
    b += word(address);
    b += word(size);
    b += byte(kind);
    return b;
}

std::string file_data(const std::string& contents) { return byte(0x04) + contents; }

std::string file(int number, const std::string& name, const std::string& contents, int kind, int address) {
    return file_header(number, name, static_cast<int>(contents.size()), kind, address) + file_data(contents);
}

std::string side(const std::vector<std::string>& blocks) {
    std::string s;
    for (const auto& b : blocks) s += b;
    if (s.size() < side_size) s.resize(side_size, '\0');
    return s;
}

std::string image(const std::vector<std::string>& sides, int count) {
    // A negative count stands for sides.size(); other counts are written as given, even when they
    // disagree with the sides.
    std::string img = {'F', 'D', 'S', byte(0x1A), byte(count < 0 ? static_cast<int>(sides.size()) : count)};
    img.resize(16, '\0');
    for (const auto& s : sides) img += s;
    return img;
}

}  // namespace fixture
