#include <cstdio>
#include <span>

#include "spanlist/spanlist.h"
#include "common/standardoptions.h"

int main(int argc, char** argv) {
    return kit::run_main("spanlist", argc, argv, [](std::span<const char* const> args, std::FILE* out, std::FILE* err) {
        return spanlist::run(spanlist::plain, args, out, err);
    });
}
