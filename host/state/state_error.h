// Why a saved state was refused: one line, the state left untouched.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

struct StateError : std::runtime_error {
    explicit StateError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace host
