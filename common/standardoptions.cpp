#include "common/standardoptions.h"

namespace kit {

void print_version(const char* name, std::FILE* out) { std::fprintf(out, "%s (famikit) %s\n", name, KIT_VERSION); }

}  // namespace kit
