#pragma once

// What sidepack's tests share: disk images, a run of the core inside a
// scratch directory, and the manifest read and edited as JSON.

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/diskimage.h"
#include "sidepack/sidepack.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

namespace rows {

using kit::test::bytes;

inline const kit::test::Core core = sidepack::run;

// Files in the working directory, as setups make and read them.
inline void write(const std::string& path, const std::string& bytes) { kit::test::write_file(path, bytes); }
inline std::string read(const std::string& path) { return kit::test::read_file(path); }

// Runs the core in the working directory; its console is thrown away.
inline int call(const std::vector<std::string>& args) { return kit::test::call_quietly(core, args); }

// A side of two files, the usual way.
inline std::string two_files() {
    return fixture::image(
        {fixture::side({fixture::disk_header(), fixture::file_amount(2), fixture::file(0, "FIRST   ", "abc"),
                        fixture::file(1, "SECOND  ", "defgh")})});
}

// The image unpacked into d, then its manifest changed by `edit`.
inline void unpacked(const std::string& image, const std::function<void(nlohmann::json&)>& edit = {}) {
    write("img.fds", image);
    if (call({"unpack", "img.fds", "d"}) != 0) throw std::runtime_error("the fixture did not unpack");
    if (!edit) return;
    nlohmann::json manifest = nlohmann::json::parse(read("d/disk.json"));
    edit(manifest);
    write("d/disk.json", manifest.dump(2));
}

}  // namespace rows
