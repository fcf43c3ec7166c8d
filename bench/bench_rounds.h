// Figures against a peer measured in the same run on the same input: the two
// take turns (ours, the peer's, ours, ...) for a number of rounds and each
// keeps the median of its rounds, so that other work on the machine weighs
// on both alike and their ratio moves far less than either figure.
#pragma once
#include <algorithm>
#include <vector>

namespace bench {

// The median of the values above zero (a failed run gives 0), or 0.
inline double Median(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !(v > 0); }), values.end());
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Turns {
  std::vector<double> ours, theirs;
  double OursMedian() const { return Median(ours); }
  double TheirsMedian() const { return Median(theirs); }
  // Ours over theirs, from the medians (0 when either has none).
  double Ratio() const {
    const double t = TheirsMedian();
    return t > 0 ? OursMedian() / t : 0;
  }
};

// Runs ours() then theirs(), rounds times; each returns a figure (a rate,
// 0 for a run that failed).
template <typename Ours, typename Theirs>
Turns TakeTurns(int rounds, Ours ours, Theirs theirs) {
  Turns t;
  for (int i = 0; i < rounds; ++i) {
    t.ours.push_back(ours());
    t.theirs.push_back(theirs());
  }
  return t;
}

}  // namespace bench
