/*
 * Text helpers without shared state: one turns a whole string into a 32-bit number or refuses it,
 * the other fills a message pattern in a single pass.
 */
#include "base/text.h"

#include <charconv>
#include <system_error>

namespace varnel {

std::optional<std::uint32_t> parseDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops without an error at the first non-digit, so "12a" gives 12 with `stop` short
  // of the end and is refused here.
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::string formatMessage(std::string_view pattern, std::string_view arg1, std::string_view arg2) {
  std::string out;
  out.reserve(pattern.size() + arg1.size() + arg2.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
      out += pattern[i + 1] == '1' ? arg1 : arg2;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace varnel
