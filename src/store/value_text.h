// How integers and the window position look as text in the profile.
#pragma once

#include <string>
#include <string_view>

namespace varnel {

struct WindowPos {
  int left = 0;
  int top = 0;
};

// "left,top": each number may be preceded by white space and has an optional sign; the comma
// must follow the first number directly. A number that cannot be read, or that does not fit
// an int, counts as 0; without a readable first number there is no second one either.
WindowPos parseWindowPos(std::string_view text);

// "%d,%d" of the two numbers.
std::string formatWindowPos(int left, int top);

}  // namespace varnel
