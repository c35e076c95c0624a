#include "terminal/reader_text.h"

#include <algorithm>
#include <cstddef>

#include "console/screen_text.h"

namespace terminal {

namespace {

// Which lines of `now` are the ones kept from `before`: a longest common
// subsequence of the two, lines compared whole.
std::vector<bool> kept_lines(const std::vector<std::string>& before, const std::vector<std::string>& now) {
  // length[i][j]: the longest common subsequence of before[i..] and now[j..].
  std::vector<std::vector<std::size_t>> length(before.size() + 1, std::vector<std::size_t>(now.size() + 1, 0));
  for (std::size_t i = before.size(); i-- > 0;) {
    for (std::size_t j = now.size(); j-- > 0;) {
      length[i][j] = before[i] == now[j] ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
    }
  }
  std::vector<bool> kept(now.size(), false);
  for (std::size_t i = 0, j = 0; i < before.size() && j < now.size();) {
    if (before[i] == now[j]) {
      kept[j] = true;
      ++i;
      ++j;
    } else if (length[i + 1][j] >= length[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return kept;
}

}  // namespace

std::string ReaderText::at_wait(const console::Console& screen) {
  std::vector<std::string> now = console::screen_words(screen);
  if (now == last_) return {};
  const bool seen_again = seen_.contains(now);
  const std::vector<bool> kept = kept_lines(last_, now);
  std::size_t kept_count = 0;
  for (const bool k : kept) kept_count += k ? 1 : 0;
  // Every line of the last wait is still there: the same screen, grown.
  const bool grown = !last_.empty() && kept_count == last_.size();

  std::string lines;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (seen_again || !kept[i]) lines += now[i] + '\n';
  }
  std::string text;
  if (!lines.empty() && written_ && (seen_again || !grown)) text = "\n";
  text += lines;
  written_ = written_ || !lines.empty();
  seen_.insert(now);
  last_ = std::move(now);
  return text;
}

}  // namespace terminal
