// The command line and the fwNES container checks, in their order.

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "diskimage.h"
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
    {.name = "no arguments",
     .exit_code = 0,
     .out = listing::usage},
    {.name = "four arguments before the image is opened",
     .args = {"missing.fds", "-o", "base", "x"},
     .exit_code = 1,
     .out = listing::usage,
     .reports = {{"Too many parameters!\n", 0}},
     .absent = {"base"}},
    {.name = "missing image",
     .args = {"missing.fds"},
     .exit_code = 2,
     .reports = {{"Bad filename!\n", ENOENT}}},
    {.name = "image is a directory",
     .args = {"img.fds"},
     .exit_code = 2,
     .reports = {{"Bad filename!\n", EISDIR}},
     .setup = [] { std::filesystem::create_directory("img.fds"); }},
    {.name = "missing image is found out before the switch",
     .args = {"missing.fds", "-x"},
     .exit_code = 2,
     .reports = {{"Bad filename!\n", ENOENT}}},
    {.name = "upper-case switch",
     .args = {"img.fds", "-O"},
     .files = {{"img.fds", one_side}},
     .exit_code = 3,
     .out = listing::usage,
     .reports = {{"Bad parameter after file!\n", 0}}},
    {.name = "longer switch",
     .args = {"img.fds", "-oo"},
     .files = {{"img.fds", one_side}},
     .exit_code = 3,
     .out = listing::usage,
     .reports = {{"Bad parameter after file!\n", 0}}},
    {.name = "bad switch makes no base directory",
     .args = {"img.fds", "o", "base"},
     .files = {{"img.fds", one_side}},
     .exit_code = 3,
     .out = listing::usage,
     .reports = {{"Bad parameter after file!\n", 0}},
     .absent = {"base"}},
    {.name = "empty image",
     .args = {"img.fds"},
     .files = {{"img.fds", ""}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "three bytes are too few to compare",
     .args = {"img.fds"},
     .files = {{"img.fds", "XYZ"}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "signature without side count",
     .args = {"img.fds"},
     .files = {{"img.fds", with_signature("")}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "signature is compared before the size",
     .args = {"img.fds"},
     .files = {{"img.fds", "FDS" + bytes({0x1B})}},
     .exit_code = 4,
     .reports = {{"Bad format at fwNES check!\n", 0}}},
    {.name = "lower-case signature",
     .args = {"img.fds"},
     .files = {{"img.fds", "fds" + bytes({0x1A, 0x00}) + std::string(11, '\0')}},
     .exit_code = 4,
     .reports = {{"Bad format at fwNES check!\n", 0}}},
    {.name = "header cut short",
     .args = {"img.fds"},
     .files = {{"img.fds", with_signature(bytes({0x00}) + std::string(10, '\0'))}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "no sides",
     .args = {"img.fds"},
     .files = {{"img.fds", with_signature(bytes({0x00}) + std::string(11, '\0'))}},
     .exit_code = 0,
     .out = listing::done},
    {.name = "count says two, one side follows",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::image({fixture::side({})}, 2)}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "count says one, two sides follow",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::image({fixture::side({}), fixture::side({})}, 1)}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "one byte too many",
     .args = {"img.fds"},
     .files = {{"img.fds", one_side + '\0'}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "one byte too few",
     .args = {"img.fds"},
     .files = {{"img.fds", one_side.substr(0, one_side.size() - 1)}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "unexamined header bytes take any value",
     .args = {"img.fds"},
     .files = {{"img.fds", with_signature(bytes({0x01}) + std::string(11, '\xFF') + fixture::side({}))}},
     .exit_code = 0,
     .out = empty_side + listing::done},
    {.name = "one empty side",
     .args = {"img.fds"},
     .files = {{"img.fds", one_side}},
     .exit_code = 0,
     .out = empty_side + listing::done},
};

KIT_CASES(Container, core, rows);

}  // namespace
