// The program's own commands, answered through bridge.invoke(command, args).
#pragma once

#include <string>

#include "bridge/outcome.h"

namespace velto::app {

// greet({name}) answers a one-line greeting; any other command is not found.
bridge::Outcome run_custom_command(const std::string& command, const json::Value& args);

}  // namespace velto::app
