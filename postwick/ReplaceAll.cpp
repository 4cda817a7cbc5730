#include <string>

#include "AuthNUploadObj.h"

// Every occurrence of from is replaced by to. While to is shorter than from,
// a replacement that makes a new occurrence is replaced too ("aab", "ab" ->
// "b" gives "b"); the text shrinks with each step, so this ends. Otherwise the
// text is read once from left to right and replaced text is never searched
// again ("ab" -> "bbaa" would grow without end). An empty from changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  std::string result = text;
  if (from.empty()) return result;
  if (to.size() < from.size()) {
    // Nothing before the replaced place matched, so a new occurrence can
    // only start at most from.size() - 1 bytes before it.
    std::string::size_type pos = result.find(from);
    while (pos != std::string::npos) {
      result.replace(pos, from.size(), to);
      const std::string::size_type back = from.size() - 1;
      pos = result.find(from, pos > back ? pos - back : 0);
    }
    return result;
  }
  std::string::size_type pos = result.find(from);
  while (pos != std::string::npos) {
    result.replace(pos, from.size(), to);
    pos = result.find(from, pos + to.size());
  }
  return result;
}
