/*
 * Keeps a caret and an anchor as indexes into a UTF-32 string, so each step is one code point and
 * UTF-8 appears just in Set and Utf8. The selection is the span between the two, in either order,
 * and both stay within 0 to the text's length. Edits remove the selection first and then bring the
 * two together; moves go through MoveTo, which clamps.
 */
#include "platform/ui/controls/edit_text.h"

#include <algorithm>

#include "platform/core/utf.h"

namespace velmora::platform {

std::string EditText::Utf8() const {
  std::string out;
  for (char32_t ch : chars_)
    AppendUtf8(out, ch);
  return out;
}

void EditText::Set(const std::string& utf8) {
  chars_.clear();
  for (size_t i = 0; i < utf8.size();)
    chars_.push_back(DecodeUtf8OrReplacement(utf8, i));
  caret_ = anchor_ = chars_.size();
}

void EditText::Select(size_t anchor, size_t caret) {
  anchor_ = std::min(anchor, chars_.size());
  caret_ = std::min(caret, chars_.size());
}

bool EditText::DeleteSelection() {
  if (!HasSelection())
    return false;
  const size_t start = selection_start();
  chars_.erase(start, selection_end() - start);
  caret_ = anchor_ = start;
  return true;
}

bool EditText::Insert(char32_t ch, const Rules& rules) {
  if (ch < 0x20 || ch == 0x7F)
    return false;
  if (rules.digits_only && (ch < '0' || ch > '9'))
    return false;
  // The limit is tested on what remains once the selection is replaced: with limit 3 and "192" all
  // selected, kept is 0 and the digit goes in; with nothing selected, kept is 3 and it is refused.
  const size_t kept = chars_.size() - (selection_end() - selection_start());
  if (rules.limit != 0 && kept >= rules.limit)
    return false;
  DeleteSelection();
  chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(caret_), ch);
  caret_ = anchor_ = caret_ + 1;
  return true;
}

bool EditText::Backspace() {
  if (DeleteSelection())
    return true;
  if (caret_ == 0)
    return false;
  chars_.erase(caret_ - 1, 1);
  caret_ = anchor_ = caret_ - 1;
  return true;
}

bool EditText::Delete() {
  if (DeleteSelection())
    return true;
  if (caret_ >= chars_.size())
    return false;
  chars_.erase(caret_, 1);
  return true;
}

void EditText::MoveTo(size_t position, bool extend) {
  caret_ = std::min(position, chars_.size());
  if (!extend)
    anchor_ = caret_;
}

void EditText::Left(bool extend) {
  if (!extend && HasSelection()) {
    MoveTo(selection_start(), false);
    return;
  }
  MoveTo(caret_ == 0 ? 0 : caret_ - 1, extend);
}

void EditText::Right(bool extend) {
  if (!extend && HasSelection()) {
    MoveTo(selection_end(), false);
    return;
  }
  // May be one past the end; MoveTo clamps it.
  MoveTo(caret_ + 1, extend);
}

void EditText::Home(bool extend) {
  MoveTo(0, extend);
}

void EditText::End(bool extend) {
  MoveTo(chars_.size(), extend);
}

}  // namespace velmora::platform
