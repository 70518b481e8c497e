#pragma once

// What bytepatch's tests share: rows run in a scratch directory, disk
// images and ROMs in both forms, and patches made by hand.

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bytepatch/bytepatch.h"
#include "fixtures/diskimage.h"
#include "tests/harness/harness.h"

namespace rows {

using kit::test::File;

inline const kit::test::Core core = bytepatch::run;

// A row: the call, the files it starts with, and what it must leave. Every
// file it starts with that `expect` does not name must be left as it was.
struct Row {
    std::string name;
    std::vector<std::string> args = {};
    std::vector<File> files = {};
    int exit_code = 0;
    std::vector<std::string> err = {};  // each must stand in standard error, in order
    std::vector<File> expect = {};
    std::vector<std::string> absent = {};
    std::vector<std::string> out = {};  // each must stand in standard output, in order
    std::function<void()> setup = {};   // runs in the run's directory before the call
};
inline void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

inline void contains_in_order(const std::string& text, const std::vector<std::string>& pieces, const char* stream) {
    std::size_t at = 0;
    for (const std::string& piece : pieces) {
        const std::size_t found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << stream << " lacks \"" << piece << "\" (in order); it holds:\n" << text;
        if (found == std::string::npos) return;
        at = found + piece.size();
    }
}

inline void check(const Row& r) {
    kit::test::ScratchDir dir;
    for (const File& f : r.files) dir.write(f.path, f.bytes);
    if (r.setup) {
        kit::test::WorkingDirectory here(dir.path());
        r.setup();
    }
    std::vector<File> before;
    for (const File& f : r.files) before.push_back({f.path, dir.read(f.path)});
    const kit::test::Outcome o = kit::test::run_in(dir, core, r.args);
    EXPECT_EQ(o.exit_code, r.exit_code) << "standard error:\n" << o.err;
    contains_in_order(o.err, r.err, "standard error");
    contains_in_order(o.out, r.out, "standard output");
    if (r.exit_code != 0) {
        EXPECT_FALSE(o.err.empty()) << "a failure without a message";
    }
    for (const File& f : r.expect) {
        ASSERT_TRUE(dir.exists(f.path)) << f.path << " was not written";
        EXPECT_TRUE(dir.read(f.path) == f.bytes) << f.path << " is not as expected";
    }
    for (const File& f : before) {
        bool expected = false;
        for (const File& e : r.expect) expected = expected || e.path == f.path;
        if (!expected) {
            EXPECT_TRUE(dir.read(f.path) == f.bytes) << f.path << " was changed";
        }
    }
    for (const std::string& path : r.absent) EXPECT_FALSE(dir.exists(path)) << path << " was left behind";
}

inline std::string read(const std::string& path) { return kit::test::read_file(path); }
inline void write(const std::string& path, const std::string& bytes) { kit::test::write_file(path, bytes); }
inline int call(const std::vector<std::string>& args) { return kit::test::call_quietly(core, args); }

inline std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A side of a few files, and the same side with its second file 37 bytes
// longer and changed, the files after it moved.
inline std::string disk_side(bool edited, unsigned seed) {
    std::string second = random_bytes(300, seed + 1);
    if (edited) {
        second[5] = 'X';
        second += random_bytes(37, seed + 9);
    }
    return fixture::side({fixture::disk_header(), fixture::file_amount(3),
                          fixture::file(0, "KYODAKU-", random_bytes(224, seed)), fixture::file(1, "MAIN    ", second),
                          fixture::file(2, "CHR     ", random_bytes(800, seed + 2), 1)});
}
// Two sides, with the fwNES header or without it.
inline std::string disk(bool edited, bool header) {
    const std::string image = fixture::image({disk_side(false, 10), disk_side(edited, 20)});
    return header ? image : image.substr(16);
}

// An iNES ROM of 16 KiB PRG and 8 KiB CHR, or its bare PRG and CHR; a
// trainer with `trainer`.
inline std::string rom(bool edited, bool header, bool trainer = false) {
    std::string body = random_bytes(16384 + 8192, 77);
    if (edited) {
        body[100] = 'A';
        body[20000] = 'B';
        body[body.size() - 5] = 'C';
    }
    std::string h = "NES\x1A";
    h += '\x01';
    h += '\x01';
    h += trainer ? '\x04' : '\0';
    h.resize(16, '\0');
    if (trainer) h += std::string(512, '\x5A');
    return header ? h + body : body;
}

}  // namespace rows
