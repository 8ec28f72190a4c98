// The data exchange of a dialog without the widgets: how a control's text becomes a dialog value
// when the dialog is saved, how a number is shown when it is loaded, and which message a value
// that fails its check brings up. A save walks its values in a fixed order and stops at the
// first Failure; the dialog then shows its text, puts the focus on that control and stays open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnel {

// A value that failed: the string id of the message and the message filled in, ready to show.
struct Failure {
  std::uint32_t messageId = 0;
  std::string text;

  friend bool operator==(const Failure&, const Failure&) = default;
};

// Empty when the value passed.
using ExchangeResult = std::optional<Failure>;

// A value that failed a save of a whole dialog: the control that gets the focus, and why.
struct FieldFault {
  int control = 0;
  Failure failure;

  friend bool operator==(const FieldFault&, const FieldFault&) = default;
};

// The fault of `control` when its value failed, empty when it passed.
std::optional<FieldFault> fieldFault(int control, const ExchangeResult& result);

// Only this many bytes of a numeric field are read; whatever follows is ignored.
inline constexpr std::size_t NumberFieldReadLimit = 31;

// Reads an unsigned decimal number: spaces and tabs around it, an optional "+", nothing else.
// A "-" is refused, and so is a 0 that does not come from a written "0" (empty text, "+",
// "+0"). A number that does not fit in 32 bits reads as 4294967295.
std::optional<std::uint32_t> parseUnsigned(std::string_view fieldText);

// How a number is shown in its field and in messages.
std::string formatUnsigned(std::uint32_t value);

// Saves a numeric field into `value`. Text that does not parse leaves `value` as it was and
// fails with the not-a-number message; a number outside min..max is stored all the same and
// fails with the range message.
ExchangeResult saveUnsigned(std::string_view fieldText, std::uint32_t min, std::uint32_t max,
                            std::uint32_t& value);

// The index of the checked button of a radio group, -1 when none is. Never fails.
int radioIndex(std::span<const bool> checked);

// Length of UTF-8 text in bytes of the Japanese double-byte code page: ASCII and half-width
// katakana take one byte, every other character two.
std::size_t cp932Length(std::string_view utf8);

// Saves a text field into `value`. The text is stored even when it is too long; a text longer
// than maxBytes (counted as cp932Length) fails with the length message.
ExchangeResult saveText(std::string_view fieldText, std::size_t maxBytes, std::string& value);

}  // namespace varnel
