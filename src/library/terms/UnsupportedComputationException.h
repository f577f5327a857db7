//===- UnsupportedComputationException.h - Refusal of a term ----*- C++ -*-===//
//
// Thrown by walkers that meet a term kind they cannot handle.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_UNSUPPORTEDCOMPUTATIONEXCEPTION_H
#define MIRZEL_LIBRARY_TERMS_UNSUPPORTEDCOMPUTATIONEXCEPTION_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

#include <exception>
#include <string>
#include <utility>

namespace mirzel {
namespace library {

/// A computation met a term it cannot handle. Unlike the other exceptions of
/// the system it is thrown by value and caught by reference; catchers print
/// what().
class UnsupportedComputationException : public std::exception {
public:
  /// The term may be empty.
  UnsupportedComputationException(std::string message, Handle<XTerm const> term)
      : message(std::move(message)), term(std::move(term)),
        text(describe(this->message, this->term)) {}

  /// The message, followed by ": " and the term's text when a term is held.
  /// The text is built once at construction, since terms never change, so
  /// the pointer stays valid as long as this object and what() cannot fail.
  char const *what() const noexcept override { return text.c_str(); }

  std::string const &getMessage() const { return message; }
  Handle<XTerm const> const &getTerm() const { return term; }

private:
  static std::string describe(std::string const &message,
                              Handle<XTerm const> const &term) {
    if (!term)
      return message;
    return message + ": " + term->getStrExprFlattened(1, true);
  }

  std::string message;
  Handle<XTerm const> term;
  std::string text;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_UNSUPPORTEDCOMPUTATIONEXCEPTION_H
