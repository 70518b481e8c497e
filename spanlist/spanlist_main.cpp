/*
 * Runs the plain span-list maker through kit::run_main, which answers the standard options before
 * the core is called.
 */
#include <cstdio>
#include <span>

#include "common/standardoptions.h"
#include "spanlist/spanlist.h"

int main(int argc, char** argv) {
    return kit::run_main(
        "spanlist", argc, argv,
        [](std::span<const char* const> args, std::FILE* out, std::FILE* err) {
            return spanlist::run(spanlist::plain, args, out, err);
        },
        true);
}
