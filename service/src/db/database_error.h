/*
 * Exception thrown with SQLite's error message or a schema-version refusal.
 */
#pragma once

#include <stdexcept>

namespace tarnwick::service {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarnwick::service
