#pragma once
// What the pipelines share: the carving of caller scratch, refusals of
// storage that is too small, and the map of [0, 1] onto an interval.
#include <algorithm>
#include <cstddef>
#include <velm/check.hpp>
#include <velm/types.hpp>

namespace velm::detail {

// Hands out consecutive pieces of caller scratch. Without storage it only
// measures, so that a pipeline's scratch size comes from the very code that
// carves it: Layout::carve(Workspace&, sizes...) takes every piece.
class Workspace {
 public:
  Workspace() = default;
  explicit Workspace(std::span<double> s) : base_(s.data()), size_(s.size()), measuring_(false) {}

  double* take(std::size_t n) {
    double* p = !measuring_ && used_ + n <= size_ ? base_ + used_ : nullptr;
    if (p == nullptr && !measuring_) short_ = true;
    used_ += n;
    return p;
  }
  std::size_t used() const { return used_; }
  bool fits() const { return !short_; }

 private:
  double* base_ = nullptr;
  std::size_t size_ = 0, used_ = 0;
  bool measuring_ = true, short_ = false;
};

// The doubles Layout::carve takes for these sizes.
template <class Layout, class... Sizes>
std::size_t measure(const Sizes&... sizes) {
  Workspace w;
  (void)Layout::carve(w, sizes...);
  return w.used();
}

// Layout::carve from the caller's scratch, refused when it is too small.
template <class Layout, class... Sizes>
Status carve(std::span<double> scratch, Layout& out, const Sizes&... sizes) {
  Workspace w(scratch);
  out = Layout::carve(w, sizes...);
  return check::room("scratch", scratch.size(), w.used());
}

// t on [0, 1] to a + h t on [a, b]: 0 and 1 to a and b exactly, and never
// outside. [0, 1] maps every value to itself.
inline double map_point(const Interval& iv, double h, double t) {
  if (t == 0.0) return iv.a;
  if (t == 1.0) return iv.b;
  return std::clamp(iv.a + h * t, iv.a, iv.b);
}

// An operator entry on [0, 1] scaled to an element of length h: times
// inverse = 1 / h once per derivative order (a multiplication, where a
// division per entry would cost more than writing the operators; one unit
// of rounding more than dividing).
inline double scaled(double v, double inverse, int order) {
  for (int k = 0; k < order; ++k) v = v * inverse;
  return v;
}

}  // namespace velm::detail
