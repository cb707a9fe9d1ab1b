/*
 * Checks which passport number planPins gives each site so that the pin shows the stamp the site
 * asks for, which numbers sparePins still offers afterwards, and what is reported when a manifest
 * cannot fit. Each case is a list of site ids and stamps that becomes manifest text, goes through
 * readManifest and is then planned, so reader and planner are tested together. Numbers count from
 * 0, and a position in an expected pin list is the number itself. Several numbers can show one
 * stamp, which is why the expected lists have gaps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pack/pin_plan.h"

namespace tg::pack {
namespace {

struct Planned {
  std::vector<std::string> pins;  // site id per number, "-" for a hidden placeholder
  std::vector<std::string> errors;
};

// A manifest of pinned sites in the given order; each stamp lists its sites.
std::string manifestText(const std::vector<std::string>& sites,
                         const std::vector<std::vector<std::string>>& stamps) {
  // Ids go into the text unescaped, so they must hold no quote or backslash. The other fields are
  // equal for every site, leaving order and stamps as the only differences between cases.
  std::string text = "[province]\nid = \"p\"\n";
  for (const auto& s : sites)
    text += "[[sites]]\nid = \"" + s +
            "\"\nname = { th = \"ท\", en = \"e\" }\nlatitude = 13\nlongitude = 100\n"
            "radius_km = 0.1\nmarker = \"m\"\n";
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // Stamps are named st0, st1 and so on by position; the expected error texts rely on these
    // names.
    text += "[[stamps]]\nid = \"st" + std::to_string(i) +
            "\"\nname = { th = \"ท\", en = \"e\" }\nsites = [";
    for (std::size_t k = 0; k < stamps[i].size(); ++k)
      text += (k ? ", \"" : "\"") + stamps[i][k] + "\"";
    text += "]\n";
  }
  return text;
}

Planned plan(const std::vector<std::string>& sites,
             const std::vector<std::vector<std::string>>& stamps) {
  Problems problems;
  const Manifest m = readManifest(manifestText(sites, stamps), ".", problems);
  Planned out;
  // Without a plan the pins stay empty. A null entry is a number without a site, kept so that
  // later sites stay at their own index.
  if (auto p = planPins(m, problems))
    for (const Site* s : p->pins) out.pins.push_back(s ? s->id : "-");
  // Warnings and problems outside the stamps are dropped, so the cases depend on stamp planning
  // alone.
  for (const auto& pr : problems.list())
    if (!pr.warning && pr.path.rfind("stamps", 0) == 0)
      out.errors.push_back(pr.path + ": " + pr.message);
  return out;
}

std::vector<std::string> ids(const std::string& prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// Gives every site a stamp that no other site shares.
std::vector<std::vector<std::string>> own(const std::vector<std::string>& sites) {
  std::vector<std::vector<std::string>> out;
  for (const auto& s : sites) out.push_back({s});
  return out;
}

TEST(PinPlan, EachSiteGetsTheNumberThatShowsTheStampItAsksFor) {
  struct Case {
    const char* what;
    std::vector<std::string> sites;
    std::vector<std::vector<std::string>> stamps;
    std::vector<std::string> pins;
  };
  const std::vector<Case> cases = {
      {"stamps of their own, in order", {"a", "b", "c"}, own({"a", "b", "c"}), {"a", "b", "c"}},
      {"a pair shares 4 and 5; the others fill the free numbers",
       {"a", "p", "q", "b"},
       {{"a"}, {"p", "q"}, {"b"}},
       {"a", "b", "-", "-", "p", "q"}},
      {"five sharing a stamp take 3, 7, 8, 9 and 10",
       {"t0", "t1", "o", "t2", "t3", "t4"},
       {{"t0", "t1", "t2", "t3", "t4"}, {"o"}},
       {"o", "-", "-", "t0", "-", "-", "-", "t1", "t2", "t3", "t4"}},
      // Ten stamps of their own leave exactly the numbers the passport never stamps.
      {"own stamps skip 5, 7-10, 13, 15 and 16",
       ids("s", 10),
       own(ids("s", 10)),
       {"s0", "s1", "s2", "s3", "s4", "-", "s5", "-", "-", "-", "-", "s6", "s7", "-", "s8", "-",
        "-", "s9"}},
      {"sites without a stamp skip only the hidden marker and the general guide",
       ids("n", 16),
       {},
       {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10", "n11", "n12", "-", "n13",
        "n14", "-", "n15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Planned p = plan(c.sites, c.stamps);
    // Compared before the pins, so a failed plan shows its reason next to the empty list.
    EXPECT_EQ(p.errors, std::vector<std::string>{});
    EXPECT_EQ(p.pins, c.pins);
  }
}

// The numbers left for the server's sites never show marker 13 nor another site's stamp.
TEST(PinPlan, SparePinsSkipHiddenAndStampedNumbers) {
  struct Case {
    const char* what;
    std::vector<std::string> sites;
    std::vector<std::vector<std::string>> stamps;
    int count;
    std::vector<int> spares;
  };
  // Spares start above the highest number in use. With three sites on the stamp of 3, 7, 8, 9 and
  // 10, the numbers 9 and 10 would show that stamp too, so four spares are 11, 12, 14 and 15.
  const std::vector<Case> cases = {
      {"a range across 13 leaves it out",
       {"a", "b"},
       own({"a", "b"}),
       12,
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}},
      {"the free pins of a stamp three sites share stay unused",
       {"t0", "t1", "t2"},
       {{"t0", "t1", "t2"}},
       4,
       {11, 12, 14, 15}},
      {"a group whose stamp no site shows is free",
       {"a", "p", "q", "b"},
       {{"a"}, {"p", "q"}, {"b"}},
       8,
       {6, 7, 8, 9, 10, 11, 12, 14}},
      {"none asked, none given", {"a"}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Problems problems;
    const Manifest m = readManifest(manifestText(c.sites, c.stamps), ".", problems);
    const auto p = planPins(m, problems);
    // Stops here on failure because the plan is dereferenced next.
    ASSERT_TRUE(p);
    EXPECT_EQ(sparePins(*p, c.count), c.spares);
  }
}

TEST(PinPlan, AManifestThatCannotFitIsExplained) {
  const auto six = ids("t", 6);
  EXPECT_EQ(plan(six, {six}).errors,
            std::vector<std::string>{
                "stamps.st0: 6 sites share this stamp, but the passport lets at most 5 pins "
                "share one (pins 3, 7, 8, 9 and 10 show the stamp of slot 3)"});
  // The first trio occupies the only group large enough for three, so the second is refused
  // although its size alone is allowed.
  const Planned two = plan(ids("t", 6), {{"t0", "t1", "t2"}, {"t3", "t4", "t5"}});
  ASSERT_EQ(two.errors.size(), 1u);
  EXPECT_EQ(two.errors[0].rfind("stamps.st1: no shared stamp is left for its 3 sites", 0), 0u)
      << two.errors[0];
  EXPECT_NE(two.errors[0].find("Taken by: st0 (3, 7, 8, 9 and 10)"), std::string::npos)
      << two.errors[0];
  // A pin shows one stamp, so a site listed in two is reported at its second mention.
  EXPECT_EQ(
      plan({"a"}, {{"a"}, {"a"}}).errors,
      std::vector<std::string>{"stamps.st1.sites[0]: site \"a\" already shows stamp \"st0\""});
}

}  // namespace
}  // namespace tg::pack
