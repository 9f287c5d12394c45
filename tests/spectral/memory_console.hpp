// A console unit that keeps every record written to it, for tests of the
// spectral routines' messages.
#pragma once

#include <string>
#include <string_view>

#include "formatted_io/formatted_io.hpp"

namespace varnelo::spectral_testing {

// Records written to this unit end up in `text`, each followed by "\n"
// unless it was left open by `$`. Reading finds the end of the file.
class MemoryConsole final : public fio::Unit {
 public:
  bool read_record(std::string& /*record*/) override { return false; }
  bool write_record(std::string_view record, bool keepOpen) override {
    text.append(record);
    if (!keepOpen) text += '\n';
    return true;
  }
  std::string describe() const override { return "memory console"; }

  std::string text;
};

}  // namespace varnelo::spectral_testing
