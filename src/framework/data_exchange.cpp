/*
 * Turns the content of single dialog fields into values and checks them against limits. The save
 * functions return an empty result on success and a message otherwise, to which fieldFault adds
 * the control it belongs to. saveUnsigned and saveText store the value before testing its limit,
 * so a caller that gets a limit fault already holds the new value.
 */
#include "framework/data_exchange.h"

#include <limits>

#include "base/text.h"
#include "resources/strings.h"

namespace varnel {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isContinuation(unsigned char b) {
  return (b & 0xC0u) == 0x80u;
}

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

}  // namespace

std::optional<FieldFault> fieldFault(int control, const ExchangeResult& result) {
  if (!result) return std::nullopt;
  return FieldFault{control, *result};
}

std::optional<std::uint32_t> parseUnsigned(std::string_view fieldText) {
  // Characters past the read limit are ignored, not refused.
  const std::string_view text = fieldText.substr(0, NumberFieldReadLimit);
  std::size_t i = skipBlanks(text, 0);
  if (i < text.size() && text[i] == '-') return std::nullopt;
  // Looked at before a plus sign is skipped: "0" and "000" give zero, while "+0" leaves this false
  // and is refused below.
  const bool writtenZero = i < text.size() && text[i] == '0';
  if (i < text.size() && text[i] == '+') ++i;

  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  const std::size_t firstDigit = i;
  // 64 bits hold the one step that can pass max, at most 4294967295 * 10 + 9. After it the number
  // stays put and is clamped, so "4294967296" yields 4294967295.
  std::uint64_t number = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    // Saturate instead of wrapping; the remaining digits still have to be consumed.
    if (number <= max) number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == firstDigit) return std::nullopt;
  // Trailing blanks are accepted, anything else is not: "12 " gives 12 and "12a" fails.
  if (skipBlanks(text, i) != text.size()) return std::nullopt;

  const auto result = static_cast<std::uint32_t>(number > max ? max : number);
  if (result == 0 && !writtenZero) return std::nullopt;
  return result;
}

std::string formatUnsigned(std::uint32_t value) {
  return std::to_string(value);
}

ExchangeResult saveUnsigned(std::string_view fieldText, std::uint32_t min, std::uint32_t max,
                            std::uint32_t& value) {
  const std::optional<std::uint32_t> number = parseUnsigned(fieldText);
  if (!number) {
    return Failure{strings::IdNotANumberMessage, std::string(strings::NotANumberMessage)};
  }
  value = *number;
  if (value < min || value > max) {
    return Failure{strings::IdRangeMessage,
                   formatMessage(strings::RangeMessage, formatUnsigned(min), formatUnsigned(max))};
  }
  return std::nullopt;
}

// The first checked button wins if several are set.
int radioIndex(std::span<const bool> checked) {
  for (std::size_t i = 0; i < checked.size(); ++i) {
    if (checked[i]) return static_cast<int>(i);
  }
  return -1;
}

// Counts without converting: ASCII and half-width katakana take one byte, everything else two.
// "aｱあ" gives 1 + 1 + 2 = 4. Characters CP932 cannot represent also count as two.
std::size_t cp932Length(std::string_view utf8) {
  std::size_t bytes = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80u) {
      bytes += 1;
      ++i;
      continue;
    }
    std::size_t length = 1;
    std::uint32_t codePoint = 0;
    if (lead >= 0xF0u && lead <= 0xF7u) {
      length = 4;
      codePoint = lead & 0x07u;
    } else if (lead >= 0xE0u) {
      length = 3;
      codePoint = lead & 0x0Fu;
    } else if (lead >= 0xC0u) {
      length = 2;
      codePoint = lead & 0x1Fu;
    }
    std::size_t taken = 1;
    while (taken < length && i + taken < utf8.size() &&
           isContinuation(static_cast<unsigned char>(utf8[i + taken]))) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3Fu);
      ++taken;
    }
    // A broken sequence counts as one character per byte that could not be decoded.
    if (taken != length) taken = 1;
    // The length test matters because codePoint may hold a partial value once a broken sequence
    // has set taken back to 1.
    const bool halfWidthKatakana = taken == 3 && codePoint >= 0xFF61u && codePoint <= 0xFF9Fu;
    bytes += halfWidthKatakana ? 1 : 2;
    i += taken;
  }
  return bytes;
}

ExchangeResult saveText(std::string_view fieldText, std::size_t maxBytes, std::string& value) {
  value.assign(fieldText);
  // With a limit of 8, four two-byte characters fit; a fifth makes 10 and fails.
  if (cp932Length(value) > maxBytes) {
    return Failure{strings::IdLengthMessage,
                   formatMessage(strings::LengthMessage, std::to_string(maxBytes))};
  }
  return std::nullopt;
}

}  // namespace varnel
