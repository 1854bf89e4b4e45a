/*
 * Answers the program's own commands by name: run_custom_command compares the command name, hands
 * the arguments to the matching function, which builds a bridge::Outcome, and answers any other
 * name with a failure that names it.
 */
#include "app/custom_commands.h"

#include "app/settings.h"

namespace velto::app {

namespace {

bridge::Outcome greet(const json::Value& args) {
  const std::string* name = args.find_string("name");
  if (!name) return bridge::Outcome::failure("greet needs the argument name as a string");
  std::string greeting = "Hello, ";
  // The greeting is one line whatever the name holds.
  for (char c : *name) greeting += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  // Example: the name "Ann\n" gives "Hello, Ann ! Welcome to " followed by the product name and a
  // full stop.
  greeting += "! Welcome to ";
  greeting += kSettings.product;
  greeting += ".";
  return bridge::Outcome::of(greeting);
}

}  // namespace

bridge::Outcome run_custom_command(const std::string& command, const json::Value& args) {
  if (command == "greet") return greet(args);
  return bridge::Outcome::failure("command " + command + " not found");
}

}  // namespace velto::app
