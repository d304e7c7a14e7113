// What typing, deleting and moving do to an edit's text, caret and selection, as a table of key
// sequences.
#include <gtest/gtest.h>

#include "platform/ui/controls/edit_text.h"

namespace velmora::platform {
namespace {

// Runs keys on an edit holding `start` (caret at its end): letters and digits are typed, and
// '<' Left, '>' Right, '^' Home, '$' End (upper-case forms "{", "}", "[", "]" with Shift),
// '#' Backspace, '~' Delete, '*' select all.
struct Outcome {
  // Positions count code points, not bytes. The start is the lower end of the selection whichever
  // way it was made, and the caret can be at either end; with nothing selected the three numbers
  // are equal.
  std::string text;
  size_t selection_start;
  size_t selection_end;
  size_t caret;
};
// Works on a fresh EditText, so runs do not affect each other. The rules apply to typed characters
// only; moving and deleting ignore them.
Outcome RunKeys(const std::string& start, const std::string& keys, EditText::Rules rules = {}) {
  EditText t;
  t.Set(start);
  for (const char k : keys) {
    switch (k) {
      case '<':
        t.Left(false);
        break;
      case '>':
        t.Right(false);
        break;
      case '^':
        t.Home(false);
        break;
      case '$':
        t.End(false);
        break;
      case '{':
        t.Left(true);
        break;
      case '}':
        t.Right(true);
        break;
      case '[':
        t.Home(true);
        break;
      case ']':
        t.End(true);
        break;
      case '#':
        t.Backspace();
        break;
      case '~':
        t.Delete();
        break;
      case '*':
        t.SelectAll();
        break;
      default:
        // Going through unsigned char keeps a byte above 127 from turning into a negative number.
        // One char becomes one code point, so multi-byte characters cannot be given in a key
        // string.
        t.Insert(static_cast<unsigned char>(k), rules);
        break;
    }
  }
  return {t.Utf8(), t.selection_start(), t.selection_end(), t.caret()};
}

TEST(EditTextTest, KeysEditAndMoveAsInADesktopField) {
  // Rules hold the length limit first and digits-only second, and a limit of 0 means none. Two
  // rows traced: "<<#~" on "abcd" puts the caret at 2, removes b, then c, and leaves "ad" with the
  // caret at 1. "<[" on "hello" moves to 4 and selects back to 0, so the selection is 0 to 4 with
  // the caret at 0.
  const struct {
    const char* what;
    std::string start, keys;
    EditText::Rules rules;
    Outcome expected;
  } cases[] = {
      {"typing appends at the caret", "ab", "cd", {}, {"abcd", 4, 4, 4}},
      {"backspace and delete", "abcd", "<<#~", {}, {"ad", 1, 1, 1}},
      {"at the edges they do nothing", "ab", "~^#", {}, {"ab", 0, 0, 0}},
      {"home and end", "abc", "^x$y", {}, {"xabcy", 5, 5, 5}},
      {"left and right stop at the ends", "ab", "<<<<x>>>>y", {}, {"xaby", 4, 4, 4}},
      {"select all then type replaces", "alice", "*bob", {}, {"bob", 3, 3, 3}},
      {"select all then backspace empties", "0000000000", "*#", {}, {"", 0, 0, 0}},
      {"shift selects, typing replaces it", "hello", "{{X", {}, {"helX", 4, 4, 4}},
      {"shift+home selects back to the start", "hello", "<[", {}, {"hello", 0, 4, 0}},
      {"shift+end from home selects all", "hello", "^]~", {}, {"", 0, 0, 0}},
      {"left over a selection goes to its start", "hello", "{{{<", {}, {"hello", 2, 2, 2}},
      {"right over a selection goes to its end", "hello", "^}}>", {}, {"hello", 2, 2, 2}},
      {"the limit refuses more", "abc", "de", {4, false}, {"abcd", 4, 4, 4}},
      {"a full field takes a replacement", "abcd", "{z", {4, false}, {"abcz", 4, 4, 4}},
      {"digits only", "1", "a2.3", {0, true}, {"123", 3, 3, 3}},
      {"a refused character keeps the selection", "12", "*x", {0, true}, {"12", 0, 2, 2}},
  };
  for (const auto& c : cases) {
    // Adds the row's description to a failure message, which otherwise would not tell the rows
    // apart.
    SCOPED_TRACE(c.what);
    const Outcome got = RunKeys(c.start, c.keys, c.rules);
    EXPECT_EQ(got.text, c.expected.text);
    EXPECT_EQ(got.selection_start, c.expected.selection_start);
    EXPECT_EQ(got.selection_end, c.expected.selection_end);
    EXPECT_EQ(got.caret, c.expected.caret);
  }
}

TEST(EditTextTest, CodePointsAreKeptWhole) {
  EditText t;
  t.Set("h\xC3\xA9llo");  // "héllo"
  // Five code points, although é makes the text six bytes long.
  EXPECT_EQ(t.size(), 5u);
  t.Home(false);
  t.Right(false);
  t.Right(false);
  // The caret is at 2, just after é, and one Backspace takes both of its bytes.
  t.Backspace();
  EXPECT_EQ(t.Utf8(), "hllo");
  t.Insert(0x20AC, {});  // the euro sign, three bytes
  EXPECT_EQ(t.Utf8(),
            "h\xE2\x82\xAC"
            "llo");
  // Counted in code points: h and the euro sign make 2, though they take four bytes.
  EXPECT_EQ(t.caret(), 2u);
  t.Select(9, 9);  // clamped to the end
  EXPECT_EQ(t.caret(), 5u);
}

}  // namespace
}  // namespace velmora::platform
