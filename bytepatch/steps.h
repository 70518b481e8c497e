#pragma once

// What bytepatch's three commands share: their exit codes, the call as the
// command line gave it, and whole files read and written.

#include <cstdio>
#include <initializer_list>

#include "bytepatch/patch.h"
#include "common/commandline.h"

#ifdef __MINGW_PRINTF_FORMAT
#define BYTEPATCH_PRINTF(at, first) [[gnu::format(__MINGW_PRINTF_FORMAT, at, first)]]
#else
#define BYTEPATCH_PRINTF(at, first) [[gnu::format(printf, at, first)]]
#endif

namespace bytepatch {

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,    // an input cannot be opened or read, or the output names one
    write_failed = 3,   // the output cannot be written
    not_patchable = 4,  // create: the files cannot be told in the format (IPS past 16 MiB)
    damaged = 5,        // the patch is damaged
    mismatch = 6,       // a checksum, a size or a form does not match
};

struct Console {
    std::FILE* out;
    std::FILE* err;
};

struct Call {
    const char* patch = nullptr;
    const char* original = nullptr;
    const char* modified = nullptr;  // create
    const char* output = nullptr;    // apply
    const char* metadata = nullptr;  // create, BPS
    std::optional<Format> format;    // create: --ips or --bps
    bool exact = false;              // apply
    bool force = false;              // apply
};

int create_patch(const Call& call, Console console);
int apply_patch(const Call& call, Console console);
int show_patch(const Call& call, Console console);

int failed_open(Console c, const char* path);
int failed_read(Console c, const char* path);
int failed_write(Console c, const char* path);
// "bytepatch: <path>: " and the reason, with the code.
BYTEPATCH_PRINTF(4, 5) int refuse(Console c, Exit code, const char* path, const char* format, ...);
int damaged(Console c, const char* patch, const Damage& d);

// Appends a file's whole bytes to `bytes`, at most size_limit of them.
int read_whole(Console c, const char* path, Bytes& bytes);
// The output, written whole or not at all, from its parts in order.
int write_whole(Console c, const char* path, std::initializer_list<View> parts);

// An output that names an input is refused before anything is read.
int refuse_same(Console c, const char* output, std::initializer_list<const char*> inputs);

// How the bytes are seen: "the FDS image with its 16-byte fwNES header" and
// so on, or nothing for other files.
const char* form_name(View image);

}  // namespace bytepatch
