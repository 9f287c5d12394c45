// The plot-data files of the five plot kinds.
#include "plot/plot_data.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "plot/plot_curves.hpp"

namespace varnelo {

namespace {

using fio::Out;

// The tab that separates the columns of kinds 1, 2 and 5.
constexpr std::string_view tab = "\t";

// Spectra in the files of kinds 1 and 3 are in thousands of the plotted power.
constexpr float perThousand = 1000.0f;

// Deviation: the answer naming a plot-data file is kept whole, not cut to
// the 80 characters of other file names, up to the system's longest path
// (PATH_MAX counts the terminating NUL, so no longer name could be opened).
constexpr std::size_t plotDataNameLength = PATH_MAX;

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

// A unit that keeps the one record written to it, so that a single field
// can be edited under its descriptor and looked at.
class FieldText final : public fio::Unit {
 public:
  bool read_record(std::string& record) override {
    record.clear();
    return false;
  }
  bool write_record(std::string_view record, bool /*keepOpen*/) override {
    text_.assign(record);
    return true;
  }
  std::string describe() const override { return "plot-data field"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The form of a field whose specified edit would lose the value: seven
// significant digits in exponent form, d.dddddd E+xx, 13 characters.
const fio::Format& kept_form() {
  static const fio::Format form("(1pe13.6)");
  return form;
}

// `v` under the one-descriptor format `spec` (such as "(f8.6)"), as the
// field is specified. When the value does not fit (asterisks) or shows as
// zero while it is not zero, the field keeps seven significant digits in
// exponent form instead: wider, but still one column between the same
// separators, and it reads back.
std::string field(const fio::Format& spec, float v) {
  FieldText edited;
  fio::write_formatted(edited, spec, {Out(v)});
  const std::string& text = edited.text();
  const bool overflow = text.find('*') != std::string::npos;
  const bool lost = v != 0.0f && v == v && text.find_first_of("123456789") == std::string::npos;
  if (!overflow && !lost) return text;
  FieldText kept;
  fio::write_formatted(kept, kept_form(), {Out(v)});
  return kept.text();
}

// One line of a plot-data file, written whole.
void write_line(fio::Unit& unit, const std::string& line) {
  static const fio::Format whole("(a)");
  fio::write_formatted(unit, whole, {Out(std::string_view(line))});
}

// The specified fields of the plot-data lines.
const fio::Format& x_field() {
  static const fio::Format f("(f7.4)");
  return f;
}
const fio::Format& power_field() {
  static const fio::Format f("(f8.6)");
  return f;
}
const fio::Format& f_field() {
  static const fio::Format f("(f9.3)");
  return f;
}

// Kind 1: "(f7.4,5(a,f8.6))", the raw spectrum and the four levels in
// thousands, tab-separated.
void write_kind1(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit,
                       "(1x,'ff  specraw0 ',' specback0*conf(1)  specback0*conf(2)',"
                       "' specback0*conf(3)  specback0*conf(4)')");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    std::string line = field(x_field(), p.x[i]);
    for (float v : {p.y0[i], p.c1[i], p.c2[i], p.c3[i], p.c4[i]}) {
      line += tab;
      line += field(power_field(), v / perThousand);
    }
    write_line(unit, line);
  }
}

// Kind 2: "(f7.4,1x,2(a,f8.6))", the reshaped and harmonic spectra.
void write_kind2(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit, "(1x,'ff           specresh0     harmonic0 ')");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    std::string line = field(x_field(), p.x[i]) + " ";
    for (float v : {p.y0[i], p.c1[i]}) {
      line += tab;
      line += field(power_field(), v);
    }
    write_line(unit, line);
  }
}

// Kind 3: "(f7.4,1x,f8.6)", the median-smoothed spectrum in thousands.
void write_kind3(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit, "(1x,'ff           specmed0')");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    write_line(unit, field(x_field(), p.x[i]) + " " + field(power_field(), p.y0[i] / perThousand));
  }
}

// Kind 5: "(f7.4,5(a,f9.3))", the F values and the four thresholds (the
// same on every line).
void write_kind5(fio::Unit& unit, const PlotRecords& p) {
  fio::write_formatted(unit,
                       "(1x,'ff         ftest(p)       fconf(1)       fconf(2)',"
                       "'      fconf(3)       fconf(4)')");
  for (std::int32_t i = 1; i <= p.npts; ++i) {
    std::string line = field(x_field(), p.x[i]);
    for (float v : {p.y0[i], p.c1[i], p.c2[i], p.c3[i], p.c4[i]}) {
      line += tab;
      line += field(f_field(), v);
    }
    write_line(unit, line);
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

bool write_spectral_plot_data(std::string_view name, std::int32_t kind, const SpectrumCurves& spectrum,
                              PlotRecords& scratch, std::string& reason) {
  scratch.kind = kind;
  scratch.npts = spectrum.points();
  fill_spectral_curves(scratch, kind, spectrum.f0, spectrum.frequencySpacing, spectrum);
  return write_plot_data(name, scratch, reason);
}

void save_plot_data(fio::Unit& console, const PlotRecords& records) {
  fio::write_formatted(console, "(/13x,'Enter plot_data file name : ',$)");
  Text<plotDataNameLength> name;
  fio::read_formatted(console, "(a)", {fio::In(name)});
  if (!has_layout(records.kind)) return;
  std::string reason;
  if (!write_plot_data(name.view(), records, reason)) {
    fio::write_formatted(console, "(13x,'plot data not saved to \"',a,'\": ',a)",
                         {Out(trim_right(name.view())), Out(std::string_view(reason))});
  }
}

}  // namespace varnelo
