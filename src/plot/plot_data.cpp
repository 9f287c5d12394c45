// The plot-data files of the five plot kinds.
#include "plot/plot_data.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace varnelo {

namespace {

using fio::Out;

// The tab that separates the columns of kinds 1, 2 and 5.
constexpr std::string_view tab = "\t";

// Spectra in the files of kinds 1 and 3 are in thousands of the plotted power.
constexpr float perThousand = 1000.0f;

// A plot-data file (unit 21) behind the record interface of the format
// engine, which keeps the first system error instead of stopping the
// program, so that the save can report it.
class PlotDataFile final : public fio::Unit {
 public:
  static constexpr int unitNumber = 21;

  explicit PlotDataFile(const std::string& name) : name_(name) {
    file_ = std::fopen(name_.c_str(), "w");
    if (file_ == nullptr) error_ = errno != 0 ? errno : EIO;
  }
  ~PlotDataFile() override { close(); }
  PlotDataFile(const PlotDataFile&) = delete;
  PlotDataFile& operator=(const PlotDataFile&) = delete;

  bool read_record(std::string& record) override {
    record.clear();
    return false;
  }
  // Always accepts the record (a refused record would end the program);
  // a failed write is kept in error().
  bool write_record(std::string_view record, bool keepOpen) override {
    if (file_ == nullptr || error_ != 0) return true;
    errno = 0;
    if (std::fwrite(record.data(), 1, record.size(), file_) != record.size() ||
        (!keepOpen && std::fputc('\n', file_) == EOF)) {
      error_ = errno != 0 ? errno : EIO;
    }
    return true;
  }
  std::string describe() const override { return "unit " + std::to_string(unitNumber) + " (" + name_ + ")"; }

  // Closes the file; the buffered end of the file may fail here (a full disk).
  void close() {
    if (file_ == nullptr) return;
    errno = 0;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
  }
  bool is_open() const { return file_ != nullptr; }
  int error() const { return error_; }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

void write_kind1(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit,
                       "(1x,'ff  specraw0 ',' specback0*conf(1)  specback0*conf(2)',"
                       "' specback0*conf(3)  specback0*conf(4)')");
  const fio::Format data("(f7.4,5(a,f8.6))");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    fio::write_formatted(unit, data,
                         {p.x[i], tab, p.y0[i] / perThousand, tab, p.c1[i] / perThousand, tab,
                          p.c2[i] / perThousand, tab, p.c3[i] / perThousand, tab, p.c4[i] / perThousand});
  }
}

void write_kind2(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit, "(1x,'ff           specresh0     harmonic0 ')");
  const fio::Format data("(f7.4,1x,2(a,f8.6))");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    fio::write_formatted(unit, data, {p.x[i], tab, p.y0[i], tab, p.c1[i]});
  }
}

void write_kind3(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit, "(1x,'ff           specmed0')");
  const fio::Format data("(f7.4,1x,f8.6)");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    fio::write_formatted(unit, data, {p.x[i], p.y0[i] / perThousand});
  }
}

// Kind 5: the F values and the four thresholds (the same on every line).
void write_kind5(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit,
                       "(1x,'ff         ftest(p)       fconf(1)       fconf(2)',"
                       "'      fconf(3)       fconf(4)')");
  const fio::Format data("(f7.4,5(a,f9.3))");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    fio::write_formatted(unit, data, {p.x[i], tab, p.y0[i], tab, p.c1[i], tab, p.c2[i], tab, p.c3[i], tab, p.c4[i]});
  }
}

// Kind 6: time, summed reconstruction, demeaned series, free form.
void write_kind6(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit, "(1x,'ff           signal      a')");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    fio::write_list(unit, {p.t[i], p.r[i], p.d[i]});
  }
}

bool has_layout(std::int32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5 || kind == 6; }

}  // namespace

bool write_plot_data(std::string_view name, const PlotRecords& records, std::string& reason) {
  const std::string path(trim_right(name));
  if (path.empty()) {
    reason = "no file name was given";
    return false;
  }
  PlotDataFile file(path);
  if (!file.is_open()) {
    reason = std::strerror(file.error());
    return false;
  }
  switch (records.kind) {
    case 1: write_kind1(file, records); break;
    case 2: write_kind2(file, records); break;
    case 3: write_kind3(file, records); break;
    case 5: write_kind5(file, records); break;
    case 6: write_kind6(file, records); break;
    default: break;
  }
  file.close();
  if (file.error() != 0) {
    reason = std::strerror(file.error());
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
    return false;
  }
  return true;
}

void save_plot_data(fio::Unit& console, const PlotRecords& records) {
  fio::write_formatted(console, "(/13x,'Enter plot_data file name : ',$)");
  FileName name;
  fio::read_formatted(console, "(a)", {fio::In(name)});
  if (!has_layout(records.kind)) return;
  std::string reason;
  if (!write_plot_data(name.view(), records, reason)) {
    fio::write_formatted(console, "(13x,'plot data not saved to \"',a,'\": ',a)",
                         {Out(trim_right(name.view())), Out(std::string_view(reason))});
  }
}

}  // namespace varnelo
