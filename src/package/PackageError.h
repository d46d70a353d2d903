#pragma once
#include <stdexcept>
#include <string>

namespace lumivale {

// A package that cannot be read. The message names what is wrong and where.
class PackageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file carries no package at all: too short, or the last ten bytes are not the signature.
class NoSignatureError : public PackageError {
  public:
    using PackageError::PackageError;
};

}  // namespace lumivale
