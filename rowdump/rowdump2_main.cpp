/*
 * Runs the shared dump engine on the eight-argument labelled variant, leaving argc and argv to
 * kit::run_main to unpack.
 */
#include <cstdio>
#include <span>

#include "common/standardoptions.h"
#include "rowdump/rowdump.h"

int main(int argc, char** argv) {
    return kit::run_main(
        "rowdump2", argc, argv,
        [](std::span<const char* const> args, std::FILE* out, std::FILE* err) {
            return rowdump::run(rowdump::labelled, args, out, err);
        },
        true);
}
