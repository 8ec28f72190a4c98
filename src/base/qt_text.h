// Our texts are UTF-8 in string_views (the string table, the templates, the profile's values);
// Qt wants QStrings.
#pragma once

#include <QString>
#include <string_view>

namespace varnel {

inline QString toQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace varnel
