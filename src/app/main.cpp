// VARNELO: multitaper spectral analysis of one time series, at the console.
#include "dialogue/main_dialogue.hpp"

int main() { return varnelo::run_program(); }
