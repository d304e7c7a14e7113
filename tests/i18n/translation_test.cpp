// Translation with the real German catalogue built next to the test program.
#include "i18n/translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "i18n/string_table.h"
#include "platform/core/shared_library.h"

namespace velmora::i18n {
namespace {

class TranslationTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetGettextForTesting();
    // The user's language: German, in a locale every system has.
    setenv("LANGUAGE", "de", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override { ResetGettextForTesting(); }

  static void BindGerman() {
    ASSERT_TRUE(LoadGettextLibrary());
    ASSERT_EQ(InitGettext(platform::ProgramFolder().string()), 1);
    ASSERT_TRUE(IsGettextBound());
  }
};

TEST_F(TranslationTest, CatalogueIsInstalledNextToTheProgram) {
  EXPECT_TRUE(std::filesystem::exists(platform::ProgramFolder() / "Language" / "locale" / "de" /
                                      "LC_MESSAGES" / "JXS.mo"));
}

TEST_F(TranslationTest, TranslatedUntranslatedAndUnknownTexts) {
  BindGerman();
  struct Case {
    int id;
    const char* expected;
  };
  const Case cases[] = {
      {51208, "Beenden"},               // tooltip
      {65226, "Anmeldecode anzeigen"},  // menu text
      {65223, "Suche läuft"},           // non-ASCII answer
      {65304,
       "Die gewählte Datei konnte nicht gestreamt werden.\n\nMögliche Ursachen:\n1. "
       "Schwache WLAN-Verbindung\n2. Das Netzwerk ist ausgelastet\n3. Das Dateiformat "
       "wird nicht unterstützt oder die Datei ist beschädigt."},
      {1, ""},  // no such id: empty, not the catalogue header
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadTranslatedString(c.id), c.expected) << c.id;
  }
  EXPECT_EQ(TranslateText("Warrning"), "Warnung");     // a dialog title
  EXPECT_EQ(TranslateText("Reconnect"), "Verbinden");  // a layout caption
  EXPECT_EQ(TranslateText("Velmora3"), "Velmora3");    // not in the catalogue
  EXPECT_EQ(TranslateText(""), "");
}

TEST_F(TranslationTest, ResultsAreIndependentValues) {
  BindGerman();
  // Both results of one expression survive; no shared buffer is overwritten.
  const std::string both = LoadTranslatedString(65334) + "/" + LoadTranslatedString(65335);
  EXPECT_EQ(both, "Ja/Nein");
}

TEST_F(TranslationTest, LanguageWithoutCatalogueShowsEnglish) {
  setenv("LANGUAGE", "fr", 1);
  BindGerman();
  EXPECT_EQ(LoadTranslatedString(65248), "About");
  EXPECT_EQ(LoadTranslatedString(1), "");
}

TEST_F(TranslationTest, MissingLibraryOrEntryPointKeepsEnglish) {
  // Nothing loaded or bound yet in this process: English throughout.
  EXPECT_FALSE(IsGettextBound());
  EXPECT_EQ(LoadTranslatedString(65226), "Show Login Code");
  EXPECT_EQ(TranslateText("Cancel"), "Cancel");
  EXPECT_EQ(LoadTranslatedString(424242), "");
  EXPECT_FALSE(LoadGettextLibrary("libvelmora-no-such-library.so.1"));
  EXPECT_EQ(InitGettext(platform::ProgramFolder().string()), 0);
  EXPECT_EQ(LoadTranslatedString(65226), "Show Login Code");

  // A library without the gettext entry points binds nothing.
  ASSERT_TRUE(LoadGettextLibrary("libm.so.6"));
  EXPECT_EQ(InitGettext(platform::ProgramFolder().string()), 0);
  EXPECT_FALSE(IsGettextBound());
  EXPECT_EQ(TranslateText("Cancel"), "Cancel");
}

TEST(StringTable, TextsAndUnknownIds) {
  EXPECT_EQ(StringTableText(65207), "Menu");
  EXPECT_EQ(StringTableText(65343), "Power");
  EXPECT_EQ(StringTableText(0), "");
  EXPECT_EQ(StringTableText(65211), "");
  const auto ids = StringTableIds();
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(WideConversions, NullForFailureOrNothing) {
  EXPECT_EQ(Utf8ToWide("Grüße"), std::u16string(u"Grüße"));
  EXPECT_FALSE(Utf8ToWide(""));
  EXPECT_FALSE(Utf8ToWide("\xFF"));
  EXPECT_EQ(WideToAnsi(u"Schlüssel"), std::string("Schlüssel"));
  EXPECT_EQ(WideToAnsi(u""), std::string());
  EXPECT_FALSE(WideToAnsi(std::u16string(1, u'\xD800')));
}

}  // namespace
}  // namespace velmora::i18n
