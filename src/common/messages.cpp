/*
 * Throws fatal stops as RunStop; input_error first builds the message, leaving out a line number
 * that is not positive and an empty field name.
 */
#include "common/messages.hpp"

#include <string>

namespace kx {

void stop(const std::string& msg, int status) { throw RunStop(msg, status); }

void input_error(std::string_view file, std::int64_t line, std::string_view field, std::string_view what) {
    std::string m = "Error in file ";
    m += file;
    if (line > 0) m += ", line " + std::to_string(line);
    if (!field.empty()) {
        m += ", field ";
        m += field;
    }
    m += ": ";
    m += what;
    throw RunStop(m, 1);
}

}  // namespace kx
