// The README's table of script commands names every command the runner has, and only those.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/script_runner.h"
#include "readme_table.h"

namespace tg::app {
namespace {

// A command's name as a table of commands tells them apart: its first word, or for an
// expectation its first two ("tap REF" and "tap X Y" are one command, "tap").
std::string commandOf(const std::string& usage) {
  std::istringstream words(usage);
  std::string first, second;
  words >> first >> second;
  return first == "expect" ? first + " " + second : first;
}

std::string listed(const std::set<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += " \"" + n + "\"";
  return s;
}

TEST(ScriptCommands, TheReadmesTableListsEveryCommandOfTheRunnerAndNoOther) {
  std::set<std::string> runner;
  for (const auto& name : scriptCommandNames()) runner.insert(commandOf(name));
  std::set<std::string> readme;
  const std::regex code("`([^`]+)`");
  for (const auto& row : testsupport::readmeTable("## Scripts", "command"))
    for (std::sregex_iterator m(row.at(0).begin(), row.at(0).end(), code), end; m != end; ++m)
      readme.insert(commandOf((*m)[1]));
  ASSERT_FALSE(readme.empty()) << "no table of commands under \"## Scripts\" in the README";

  std::set<std::string> missing, unknown;
  for (const auto& n : runner)
    if (!readme.count(n)) missing.insert(n);
  for (const auto& n : readme)
    if (!runner.count(n)) unknown.insert(n);
  EXPECT_TRUE(missing.empty()) << "the README's table lacks" << listed(missing);
  EXPECT_TRUE(unknown.empty()) << "the README's table has commands the runner lacks"
                               << listed(unknown);
}

}  // namespace
}  // namespace tg::app
