#include "store/leftovers.h"

#include <algorithm>
#include <cstddef>

namespace varnel {

namespace {

constexpr std::size_t kRandomLength = 6;

bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}

bool isLetter(char c) {
  return isUpper(c) || isLower(c);
}

bool isLetterOrDigit(char c) {
  return isLetter(c) || (c >= '0' && c <= '9');
}

// Takes ".XXXXXX" from the front of `text`, each X passing `allowed`; gives the X's, or an
// empty text (and `text` untouched) when the front is not of that form.
std::string_view takeRandomPart(std::string_view& text, bool (*allowed)(char)) {
  if (text.size() < 1 + kRandomLength || text.front() != '.') return {};
  const std::string_view part = text.substr(1, kRandomLength);
  if (!std::all_of(part.begin(), part.end(), allowed)) return {};
  text.remove_prefix(1 + kRandomLength);
  return part;
}

// What follows the profile's name in `name`, or nothing when `name` is not the profile's
// name followed by something.
std::string_view suffix(std::string_view profileName, std::string_view name) {
  if (profileName.empty() || !name.starts_with(profileName)) return {};
  return name.substr(profileName.size());
}

}  // namespace

bool isWriterFolderName(std::string_view profileName, std::string_view name) {
  std::string_view rest = suffix(profileName, name);
  return !takeRandomPart(rest, isLetterOrDigit).empty() && rest.empty();
}

bool isEarlierWriteName(std::string_view profileName, std::string_view name) {
  std::string_view rest = suffix(profileName, name);
  const std::string_view part = takeRandomPart(rest, isLetter);
  if (part.empty() || !std::any_of(part.begin(), part.end(), isUpper) ||
      !std::any_of(part.begin(), part.end(), isLower)) {
    return false;
  }
  return rest.empty() || rest == ".lock" ||
         (!takeRandomPart(rest, isLetter).empty() && rest.empty());
}

}  // namespace varnel
