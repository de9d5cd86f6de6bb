#pragma once
// The exceptions of velm's throwing C++ forms, for every header that declares
// one (velm.hpp, bvp.hpp, continuation.hpp, pdepe.hpp).
#include <velm/types.hpp>
// clang-format off
#include <stdexcept>
#include <utility>
// clang-format on

namespace velm {

// What every refusal of velm is: catch (const velm::Error&) takes them all.
class Error {
 public:
  explicit Error(Errc code) : code_(code) {}
  virtual ~Error() = default;
  Errc code() const { return code_; }
  // The name an error identifier ends with, such as "badExponent".
  const char* mnemonic() const { return velm::mnemonic(code_); }
  virtual const char* what() const noexcept = 0;

 private:
  Errc code_;
};

// A refused value.
class InvalidArgument : public std::invalid_argument, public Error {
 public:
  explicit InvalidArgument(const Status& s);
  const char* what() const noexcept override { return std::invalid_argument::what(); }
};

// The zeros for these exponents could not be found as a node set.
class NoConvergence : public std::runtime_error, public Error {
 public:
  explicit NoConvergence(const Status& s);
  const char* what() const noexcept override { return std::runtime_error::what(); }
};

// Throws the exception of a refusal; does nothing when s is ok.
void raise_if_refused(const Status& s);

namespace detail {
// The throwing form of an entry that fills one result.
template <class Out, class Entry>
Out filled(Entry entry) {
  Out out;
  raise_if_refused(entry(out));
  return out;
}
}  // namespace detail

}  // namespace velm
