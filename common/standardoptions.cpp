#include "common/standardoptions.h"

#ifdef _WIN32
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/pathname.h"

// The C runtime's own splitting of the command line, wide; it expands
// wildcards when asked, as it does for `argv` (see wildcard.cpp).
struct _startupinfo {
    int newmode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand, _startupinfo* info);
extern "C" int _dowildcard;
#endif

namespace kit {

namespace {

std::span<const char* const> given(int argc, char** argv) {
    if (argc < 2) return {};
    return {const_cast<const char* const*>(argv) + 1, static_cast<std::size_t>(argc - 1)};
}

#ifdef _WIN32
// Whether these are the process's own arguments, which the runtime hands
// main as a copy of `__argv`; an array of the caller's (a test's) is UTF-8
// already.
bool process_arguments(int argc, char** argv) {
    if (argc != __argc) return false;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], __argv[i]) != 0) return false;
    return true;
}
#endif

}  // namespace

void print_version(const char* name, std::FILE* out) { std::fprintf(out, "%s (famikit) %s\n", name, KIT_VERSION); }

void print_count_help(std::FILE* out) {
    std::fputs(
        "Without arguments: this usage, exit status 0. With some but too few: the usage, then\n"
        "\"Too few arguments!\" on standard error, exit status 1.\n",
        out);
}

#ifdef _WIN32

std::span<const char* const> command_arguments(int argc, char** argv) {
    if (!process_arguments(argc, argv)) return given(argc, argv);
    static std::vector<std::string> text;
    static std::vector<const char*> pointers;
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** env = nullptr;
    _startupinfo info{0};
    if (__wgetmainargs(&count, &wide, &env, _dowildcard, &info) != 0 || !wide) count = 0;
    text.clear();
    pointers.clear();
    for (int i = 1; i < count; ++i) text.push_back(name_of(std::filesystem::path(wide[i])));
    for (const std::string& t : text) pointers.push_back(t.c_str());
    return pointers;
}

#else

std::span<const char* const> command_arguments(int argc, char** argv) { return given(argc, argv); }

#endif

}  // namespace kit
