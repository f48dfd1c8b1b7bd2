#pragma once

#include <optional>
#include <string>

// The environment variable `name` in UTF-8, whatever the system keeps it
// in (Windows: UTF-16, which the narrow getenv turns into the ANSI code
// page and loses a user's name outside it); nullopt: unset.
std::optional<std::string> EnvironmentValue(const std::string& name);
