// A CSV table written as the rows come: to standard output, straight into a
// path that is not a regular file, or under a temporary name that becomes
// the path only when the table is complete.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/formatted_io.hpp"

namespace varnelo::batch {

class TableStream {
 public:
  TableStream() = default;
  // A table that was opened and never finished leaves no file behind.
  ~TableStream() { abandon(); }
  TableStream(const TableStream&) = delete;
  TableStream& operator=(const TableStream&) = delete;

  // Starts the table at `path` ("-" for `out`, standard output). A path
  // that names something other than a regular file (a device, a pipe, a
  // symbolic link such as /dev/stdout) is written directly: renaming would
  // replace it, not fill it. False, with the system's reason, when it
  // cannot be created.
  bool open(const std::string& path, fio::Unit& out, std::string& reason);
  bool is_open() const { return unit_ != nullptr; }

  // Writes `rows`, lines each ending in a line end (a last line without one
  // is written too). After a failed write the rest is dropped; finish()
  // reports it.
  void write_rows(std::string_view rows);

  // Ends the table: the file closed and given its name. False, with the
  // reason, when the table could not be written whole; then no partial
  // file is left behind.
  bool finish(std::string& reason);

  // Ends the table without it: the partial file is removed.
  void abandon();

 private:
  fio::Unit* unit_ = nullptr;             // where the rows go
  std::unique_ptr<fio::FileUnit> file_;  // the file, unless standard output
  std::string path_;
  std::string partial_;  // the temporary name, or empty when written directly
};

// The temporary name a file is written under in its own folder before it
// is renamed to `path`: `path` + ".partial-" + the process id, so that runs
// side by side never write into one temporary file.
std::string partial_name(const std::string& path);

// Writes the whole table `rows` (lines without line ends) to `path` as
// TableStream does. False with the reason when it cannot be written whole.
bool write_table(const std::string& path, const std::vector<std::string>& rows, fio::Unit& out,
                 std::string& reason);

}  // namespace varnelo::batch
