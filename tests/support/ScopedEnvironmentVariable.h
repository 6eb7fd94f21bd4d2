/*
 * Saves a variable's current value, sets or unsets it, and puts the saved state back on
 * destruction, so nested scopes must end in reverse order.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

/** An environment variable set (or, for nullptr, unset) for one scope, then
    as it was before.
*/
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToSet, const char* value)
        : name (nameToSet)
    {
        if (const auto* before = std::getenv (name))
            previous = before;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    const char* name;
    /* Empty when the variable was unset, which differs from an empty string. Holds a copy, since
       setenv may invalidate getenv's pointer. */
    std::optional<std::string> previous;
};
