#include "store/value_text.h"

#include <charconv>
#include <optional>
#include <system_error>

namespace varnel {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Takes one signed number from the front of `text`. nullopt (and `text` untouched) when there
// are no digits; 0 when the digits do not fit an int.
std::optional<int> takeNumber(std::string_view& text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  // from_chars knows '-' but not '+'; a '+' must be followed by a digit, so "+-5" is no number.
  if (i < text.size() && text[i] == '+') {
    ++i;
    if (i == text.size() || !isDigit(text[i])) return std::nullopt;
  }
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data() + i, end, value);
  if (error == std::errc::invalid_argument) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
  return error == std::errc{} ? value : 0;
}

}  // namespace

WindowPos parseWindowPos(std::string_view text) {
  WindowPos pos;
  const std::optional<int> left = takeNumber(text);
  if (!left) return pos;
  pos.left = *left;
  if (text.empty() || text.front() != ',') return pos;
  text.remove_prefix(1);
  pos.top = takeNumber(text).value_or(0);
  return pos;
}

std::string formatWindowPos(int left, int top) {
  return std::to_string(left) + ',' + std::to_string(top);
}

}  // namespace varnel
