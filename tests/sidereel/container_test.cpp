// The command line and the fwNES container checks, in their order.

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "listing.h"
#include "sidereel.h"

namespace {

using kit::test::bytes;
using kit::test::Case;

const kit::test::Core core = sidereel::run;

const std::string one_side = fixture::image({fixture::side({})});
const std::string empty_side = listing::disk(0);

std::string with_signature(const std::string& rest) { return "FDS" + bytes({0x1A}) + rest; }

const std::vector<Case> rows = {
    {"no arguments", {}, {}, 0, listing::usage, {}},
    {"four arguments before the image is opened", {"missing.fds", "-o", "base", "x"}, {}, 1, listing::usage,
     {"Too many parameters!\n"}, {}, {"base"}},
    {"missing image", {"missing.fds"}, {}, 2, "", {"Bad filename!\n"}},
    {"image is a directory", {"img.fds"}, {}, 2, "", {"Bad filename!\n"}, {}, {},
     [] { std::filesystem::create_directory("img.fds"); }},
    {"missing image is found out before the switch", {"missing.fds", "-x"}, {}, 2, "", {"Bad filename!\n"}},
    {"upper-case switch", {"img.fds", "-O"}, {{"img.fds", one_side}}, 3, listing::usage,
     {"Bad parameter after file!\n"}},
    {"longer switch", {"img.fds", "-oo"}, {{"img.fds", one_side}}, 3, listing::usage,
     {"Bad parameter after file!\n"}},
    {"bad switch makes no base directory", {"img.fds", "o", "base"}, {{"img.fds", one_side}}, 3, listing::usage,
     {"Bad parameter after file!\n"}, {}, {"base"}},
    {"empty image", {"img.fds"}, {{"img.fds", ""}}, 5, "", {"Bad file size!\n"}},
    {"three bytes are too few to compare", {"img.fds"}, {{"img.fds", "XYZ"}}, 5, "", {"Bad file size!\n"}},
    {"signature without side count", {"img.fds"}, {{"img.fds", with_signature("")}}, 5, "", {"Bad file size!\n"}},
    {"signature is compared before the size", {"img.fds"}, {{"img.fds", "FDS" + bytes({0x1B})}}, 4, "",
     {"Bad format at fwNES check!\n"}},
    {"lower-case signature", {"img.fds"}, {{"img.fds", "fds" + bytes({0x1A, 0x00}) + std::string(11, '\0')}}, 4,
     "", {"Bad format at fwNES check!\n"}},
    {"header cut short", {"img.fds"}, {{"img.fds", with_signature(bytes({0x00}) + std::string(10, '\0'))}}, 5, "",
     {"Bad file size!\n"}},
    {"no sides", {"img.fds"}, {{"img.fds", with_signature(bytes({0x00}) + std::string(11, '\0'))}}, 0,
     listing::done, {}},
    {"count says two, one side follows", {"img.fds"},
     {{"img.fds", fixture::image({fixture::side({})}, 2)}}, 5, "", {"Bad file size!\n"}},
    {"count says one, two sides follow", {"img.fds"},
     {{"img.fds", fixture::image({fixture::side({}), fixture::side({})}, 1)}}, 5, "", {"Bad file size!\n"}},
    {"one byte too many", {"img.fds"}, {{"img.fds", one_side + '\0'}}, 5, "", {"Bad file size!\n"}},
    {"one byte too few", {"img.fds"}, {{"img.fds", one_side.substr(0, one_side.size() - 1)}}, 5, "",
     {"Bad file size!\n"}},
    {"unexamined header bytes take any value", {"img.fds"},
     {{"img.fds", with_signature(bytes({0x01}) + std::string(11, '\xFF') + fixture::side({}))}}, 0,
     empty_side + listing::done, {}},
    {"one empty side", {"img.fds"}, {{"img.fds", one_side}}, 0, empty_side + listing::done, {}},
};

KIT_CASES(Container, core, rows);

}  // namespace
