#pragma once
// Fatal stops. A stop unwinds to main, which writes the message to the
// listing and the screen, flushes every file and exits with `status`.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kx {

struct RunStop : std::runtime_error {
    int status;
    bool to_listing;   // also write the message to the flow listing
    RunStop(const std::string& msg, int st, bool listing = true)
        : std::runtime_error(msg), status(st), to_listing(listing) {}
};

// A normal end of the process from deep inside a routine (status 0).
struct RunEnd : std::runtime_error {
    RunEnd() : std::runtime_error("end") {}
};

[[noreturn]] void stop(const std::string& msg, int status = 1);

// Bad input: names the file, the record (line number) and the field.
[[noreturn]] void input_error(std::string_view file, std::int64_t line, std::string_view field,
                              std::string_view what);

}  // namespace kx
