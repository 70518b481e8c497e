#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/commandline.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/report.h"
#include "sidereel/runstate.h"
#include "sidereel/sidereel.h"

namespace fs = std::filesystem;

namespace sidereel {

namespace {

constexpr kit::ArgumentRule rule{
    .usage = "sidereel <fds-file> [-o [base directory]]\n\t-o\toutput fds files\n\n",
    .fewest = 1,
    .most = 3,
    .too_many = "Too many parameters!\n",
    .message_reported = true,
};

constexpr unsigned char signature[4] = {0x46, 0x44, 0x53, 0x1A};
constexpr long header_size = 16;

// Every container failure closes the image before it reports; gives the
// failure's cause, as it was before the close.
int close_image(RunState& s) {
    int errnum = errno;
    std::fclose(s.image);
    s.image = nullptr;
    return errnum;
}

int close_and_refuse(RunState& s, std::string_view message, int code) {
    kit::report(s.err, message, close_image(s));
    return code;
}

int bad_file_size(RunState& s) { return close_and_refuse(s, "Bad file size!\n", 5); }

// Reads the fwNES header and checks the image's size against its side count;
// 0 when the image is well formed, else the exit code.
int check_container(RunState& s) {
    unsigned char head[sizeof signature];
    if (std::fread(head, 1, sizeof head, s.image) != sizeof head) return bad_file_size(s);
    if (std::memcmp(head, signature, sizeof signature) != 0) {
        kit::reportf(s.err, close_image(s), "Bad format at %s!\n", "fwNES check");
        return 4;
    }
    int count = std::fgetc(s.image);
    if (count == EOF) return bad_file_size(s);
    s.side_count = count;
    if (std::fseek(s.image, 0, SEEK_END) != 0) return bad_file_size(s);
    long size = std::ftell(s.image);
    if (size < header_size || (size - header_size) % static_cast<long>(side_size) != 0 ||
        (size - header_size) / static_cast<long>(side_size) != s.side_count)
        return bad_file_size(s);
    return 0;
}

// The listing is what the run makes: a write to it that failed, now or
// earlier, must not end in success.
bool listing_written(RunState& s) {
    errno = 0;
    if (std::fflush(s.out) == 0 && !std::ferror(s.out)) return true;
    kit::report(s.err, "Error writing to standard output!\n", kit::failure_cause());
    return false;
}

// Writing out moves the process from directory to directory; the caller
// finds its working directory where it was, however the run ends. Going
// back can only fail once everything asked for is done or given up, so a
// failure is not the run's.
class ReturnHome {
public:
    explicit ReturnHome(const RunState& s) : s_(s) {
        std::error_code ec;
        if (s.write_out) home_ = fs::current_path(ec);
    }
    ReturnHome(const ReturnHome&) = delete;
    ReturnHome& operator=(const ReturnHome&) = delete;
    ~ReturnHome() {
        std::error_code ec;
        if (s_.moved && !home_.empty()) fs::current_path(home_, ec);
    }

private:
    const RunState& s_;
    fs::path home_;
};

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    // A report made before any call failed shows what a fresh process shows.
    errno = 0;
    if (auto refused = kit::check_count(rule, args.size(), out, err)) return *refused;

    RunState s{out, err};
    s.image = kit::open_file(args[0], "rb");
    if (!s.image) {
        kit::report(err, "Bad filename!\n");
        return 2;
    }
    if (args.size() >= 2) {
        if (std::strcmp(args[1], "-o") != 0) {
            std::fclose(s.image);
            kit::print_usage(rule, out);
            kit::report(err, "Bad parameter after file!\n");
            return 3;
        }
        s.write_out = true;
    }
    ReturnHome back(s);
    // The base directory is entered before the container is checked, so it
    // is made even for an image that is then refused.
    if (args.size() == 3) enter_base_directory(s, args[2]);
    if (int refused = check_container(s)) return refused;

    for (s.side_index = 0; s.side_index < s.side_count; ++s.side_index) {
        std::fprintf(out, "Disk %i:\n", s.side_index);
        long at = header_size + s.side_index * static_cast<long>(side_size);
        if (std::fseek(s.image, at, SEEK_SET) != 0 || std::fread(s.side.data(), 1, side_size, s.image) != side_size)
            return bad_file_size(s);
        if (s.write_out) enter_side_directory(s);
        // The pending size belongs to its side; the pending name does not.
        s.pending_size = 0;
        if (walk(s) == Status::abort_run) return -1;
        std::fputs("End of disk\n\n\n\n", out);
    }

    std::FILE* image = s.image;
    s.image = nullptr;
    if (std::fclose(image) != 0) {
        kit::report(err, "Error closing in file\nAborting program\n");
        return -1;
    }
    std::fputs("End of FDS Disk Set\n", out);
    if (!listing_written(s)) return 6;
    // Files that were asked for are missing.
    if (s.gave_up) return 6;
    std::fputs("Success!\n", out);
    if (!listing_written(s)) return 6;
    return 0;
}

}  // namespace sidereel
