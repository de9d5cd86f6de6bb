#pragma once
// What the pipelines share: refusals of caller storage that is too small,
// and the map of [0, 1] onto an interval.
#include <algorithm>
#include <cstddef>
#include <velm/core.hpp>

namespace velm::detail {

inline Status short_storage(const char* name, std::size_t need, std::size_t have) {
  Status s;
  s.code = Errc::bad_storage;
  s.argument = name;
  s.count[0] = static_cast<long long>(need);
  s.count[1] = static_cast<long long>(have);
  return s;
}

inline Status room(const char* name, std::size_t have, std::size_t need) {
  return have >= need ? Status{} : short_storage(name, need, have);
}

// t on [0, 1] to a + h t on [a, b]: 0 and 1 to a and b exactly, and never
// outside. [0, 1] maps every value to itself.
inline double map_point(const Interval& iv, double h, double t) {
  if (t == 0.0) return iv.a;
  if (t == 1.0) return iv.b;
  return std::clamp(iv.a + h * t, iv.a, iv.b);
}

}  // namespace velm::detail
