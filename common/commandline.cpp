/*
 * Prints the usage on `out` before any refusal message; an empty result from the count check lets
 * the program go on.
 */
#include "common/commandline.h"

#include "common/report.h"

namespace kit {

void print_usage(const ArgumentRule& rule, std::FILE* out) {
    std::fwrite(rule.usage.data(), 1, rule.usage.size(), out);
}

int refuse_call(const ArgumentRule& rule, std::string_view message, std::FILE* out, std::FILE* err) {
    print_usage(rule, out);
    // Only report() adds a missing line break; the plain branch writes the message as it is, so
    // the text must bring its own.
    if (rule.message_reported)
        report(err, message, no_cause);
    else
        std::fwrite(message.data(), 1, message.size(), out);
    return exit_refused_call;
}

std::optional<int> check_count(const ArgumentRule& rule, std::size_t count, std::FILE* out, std::FILE* err) {
    if (count < rule.fewest) {
        print_usage(rule, out);
        // With `fewest` 0 an empty call never gets here and passes.
        if (count == 0) return exit_finished;
        std::fputs("Too few arguments!\n", err);
        return exit_refused_call;
    }
    if (count > rule.most) return refuse_call(rule, rule.too_many, out, err);
    return std::nullopt;
}

}  // namespace kit
