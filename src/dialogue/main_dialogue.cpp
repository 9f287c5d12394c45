#include "dialogue/main_dialogue.hpp"

#include "input/formatted_io.hpp"

namespace varnelo {
int run_program() { return 0; }
}  // namespace varnelo
