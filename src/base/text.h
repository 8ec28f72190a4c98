// Two small text rules that several folders share: the plain decimal number, and the filling in
// of a message's placeholders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// One or more decimal digits and nothing else, at most 2^32 - 1. Anything else (signs, blanks,
// letters, too large) is no number and gives nullopt.
std::optional<std::uint32_t> parseDigits(std::string_view text);

// Replaces each "%1" by arg1 and each "%2" by arg2; the arguments are not scanned again and
// every other "%" stays as it is.
std::string formatMessage(std::string_view pattern, std::string_view arg1,
                          std::string_view arg2 = {});

}  // namespace varnel
