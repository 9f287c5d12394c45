// Tables written row by row, whole at their name or not there at all.
#include "batch/table_stream.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace varnelo::batch {

bool TableStream::open(const std::string& path, fio::Unit& out, std::string& reason) {
  // Dropping any earlier table first means reopening never leaves that table's partial file
  // behind.
  abandon();
  path_ = path;
  if (path == "-") {
    unit_ = &out;
    return true;
  }
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link counts as not regular and is written
  // directly; a path that does not exist yet goes under the temporary name.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  const bool direct = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  // An empty partial_ marks a direct write, which finish() does not rename.
  partial_ = direct ? std::string() : partial_name(path);
  file_ = std::make_unique<fio::FileUnit>();
  if (!file_->open_write(direct ? path : partial_)) {
    reason = std::strerror(file_->error());
    file_.reset();
    partial_.clear();
    return false;
  }
  unit_ = file_.get();
  return true;
}

void TableStream::write_rows(std::string_view rows) {
  if (unit_ == nullptr) return;
  if (file_ && !rows.empty()) {
    // A file takes the lines in one record: it writes a record's bytes as
    // they are, then one line end.
    if (rows.back() == '\n') rows.remove_suffix(1);
    unit_->write_record(rows, false);
    return;
  }
  // Other units take one record per line; a last piece without a line end is still written.
  while (!rows.empty()) {
    const std::size_t end = rows.find('\n');
    unit_->write_record(rows.substr(0, end), false);
    if (end == std::string_view::npos) break;
    rows.remove_prefix(end + 1);
  }
}

bool TableStream::finish(std::string& reason) {
  if (unit_ == nullptr) return true;
  // Clearing unit_ first makes a second finish() return true at once.
  unit_ = nullptr;
  if (!file_) {
    fio::flush_console();
    return true;
  }
  file_->close();
  const int error = file_->error();
  file_.reset();
  bool ok = error == 0;
  if (!ok) reason = std::strerror(error);
  // The rename happens only after a clean close, and never for a direct write.
  if (ok && !partial_.empty() && std::rename(partial_.c_str(), path_.c_str()) != 0) {
    ok = false;
    reason = std::strerror(errno);
  }
  // A direct path is never removed, only the temporary file.
  if (!ok && !partial_.empty()) std::remove(partial_.c_str());
  partial_.clear();
  return ok;
}

void TableStream::abandon() {
  unit_ = nullptr;
  if (file_) {
    file_->close();
    file_.reset();
  }
  if (!partial_.empty()) std::remove(partial_.c_str());
  partial_.clear();
}

// For example "out.csv" in process 4321 becomes "out.csv.partial-4321".
std::string partial_name(const std::string& path) { return path + ".partial-" + std::to_string(getpid()); }

bool write_table(const std::string& path, const std::vector<std::string>& rows, fio::Unit& out,
                 std::string& reason) {
  TableStream table;
  if (!table.open(path, out, reason)) return false;
  for (const std::string& row : rows) table.write_rows(row);
  return table.finish(reason);
}

}  // namespace varnelo::batch
