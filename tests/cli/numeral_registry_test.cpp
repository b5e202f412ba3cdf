// The numerals a user can name are one table (kNamedNumerals): --help, the
// refusal of an unknown name, the bash completion and the command-line page (docs/) follow it,
// so a numeral added there reaches them all or a test here says which lags.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "core/numeral.h"
#include "tests/cli/batch_process.h"
#include "tests/support/scratch_dir.h"

namespace {

using plenwick::testing::ReadFile;

std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const plenwick::NamedNumeral& named : plenwick::kNamedNumerals) names.emplace(named.name);
  return names;
}

// The words of `text` between the first `open` after `marker` and the
// next `close`.
std::set<std::string> WordsAfter(const std::string& text, const std::string& marker, char open, char close) {
  const size_t at = text.find(marker);
  if (at == std::string::npos) return {};
  const size_t begin = text.find(open, at + marker.size());
  const size_t end = text.find(close, begin + 1);
  std::istringstream words(text.substr(begin + 1, end - begin - 1));
  std::set<std::string> names;
  for (std::string word; words >> word;) names.insert(word);
  return names;
}

TEST(NumeralRegistryTest, TheCompletionOffersTheTablesNames) {
  const std::string completion = ReadFile(PLENWICK_SOURCE_DIR "/cli/plenwick-batch.bash-completion");
  EXPECT_EQ(WordsAfter(completion, "local formats=", '\'', '\''), TableNames());
}

TEST(NumeralRegistryTest, HelpTheRefusalAndTheCommandLinePageNameEveryNumeral) {
  const plenwick::testing::ScratchDir scratch("plenwick-registry");
  const std::string help = plenwick::testing::RunBatch(scratch.path(), {"--help"}).out;
  const std::string refusal =
      plenwick::testing::RunBatch(scratch.path(), {"--template", "x", "--range", "x=1..2", "--format", "x=nope"}).err;
  const std::string page = ReadFile(PLENWICK_SOURCE_DIR "/docs/command-line.md");
  for (const std::string& name : TableNames()) {
    SCOPED_TRACE(name);
    EXPECT_NE(help.find(" " + name), std::string::npos);
    EXPECT_NE(refusal.find(" " + name), std::string::npos) << refusal;
    EXPECT_NE(page.find("`" + name + "`"), std::string::npos);
  }
}

}  // namespace
