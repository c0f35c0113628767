#include "engine/program.h"

namespace mustrina {

// The keys' panels and the printout. Each opens modally between two passes.
void Program::show_help() {}
void Program::show_tips() {}
void Program::show_info() {}
void Program::enter_values() {}
void Program::print_values() {}

}  // namespace mustrina
