#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>

namespace kit {

// The exit codes every program shares; each core names the rest.
inline constexpr int exit_finished = 0;  // also a call without arguments
inline constexpr int exit_refused_call = 1;

// What a core returns for one of its exit codes, which it names once in an
// enum class of its own.
template <class Exit>
constexpr int exit_code(Exit e) {
    return static_cast<int>(e);
}

// How a program's command line is counted, declared once beside its usage
// text: the usage, the message and the exit code of a refused call all
// follow from it.
struct ArgumentRule {
    std::string_view usage;
    // Fewer: the usage on the console, and exit 0 for a call without
    // arguments; for one with some, then "Too few arguments!" on the error
    // stream and exit 1, since a call that did nothing is no success.
    std::size_t fewest;
    std::size_t most;  // more: the usage, then `too_many`, and exit 1
    std::string_view too_many;
    // Whether a refusal's message is a report on the error stream, in the
    // perror manner, rather than a line on the console after the usage.
    bool message_reported = false;
};

// Prints the usage text on `out`.
void print_usage(const ArgumentRule& rule, std::FILE* out);

// Refuses a call: the usage, then `message` as the rule tells it; gives
// exit_refused_call.
int refuse_call(const ArgumentRule& rule, std::string_view message, std::FILE* out, std::FILE* err);

// Nothing when `count` arguments are within the rule; otherwise the call is
// answered as the rule says and the exit code is given.
std::optional<int> check_count(const ArgumentRule& rule, std::size_t count, std::FILE* out, std::FILE* err);

}  // namespace kit
