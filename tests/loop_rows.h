// The rows of a table of nested loops: each site's loop x what is freed while it runs x how it ends, one
// test case each, named Site_Victim_End so that a row runs alone. A table's victims and ends are enums
// with a NameOf beside them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

template <class TSite>
struct TLoopRow {
  using TVictim = typename decltype(TSite::Victims)::value_type;
  using TEnd = typename decltype(TSite::Ends)::value_type;
  const TSite* Site;
  TVictim Victim;
  TEnd End;

  std::string Name(const char* Between) const {
    return std::string(Site->Name) + Between + NameOf(Victim) + Between + NameOf(End);
  }
};

template <class TSite>
std::vector<TLoopRow<TSite>> LoopRows(const std::vector<TSite>& Sites) {
  std::vector<TLoopRow<TSite>> Rows;
  for (const TSite& S : Sites)
    for (auto V : S.Victims)
      for (auto E : S.Ends) Rows.push_back({&S, V, E});
  return Rows;
}

template <class TSite>
void PrintTo(const TLoopRow<TSite>& Row, std::ostream* Os) {
  *Os << Row.Name(", ");
}

template <class TSite>
std::string LoopRowName(const ::testing::TestParamInfo<TLoopRow<TSite>>& Info) {
  return Info.param.Name("_");
}
