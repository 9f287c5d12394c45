// The PLplot plot device, and the choice of the device at start-up: the
// named device is checked against PLplot's list and, for a screen device,
// against the X display before any drawing begins; a screen device keeps
// one window whose drawing stays up until the next drawing replaces it; and
// PLplot's errors end a call or a drawing, never the program.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <plplot.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "plot/plot_device.hpp"
#include "records/plot_records.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

namespace {

// What a device produces.
enum class Output : std::uint8_t {
  screen,  // one window on the X display, kept open from drawing to drawing
  files,   // one file per drawing, in the working directory
  nothing  // the null device
};

// Screen devices: each needs an X display that opens.
constexpr std::array<std::string_view, 7> screenDevices = {"xwin", "xcairo", "qtwidget", "wxwidgets",
                                                           "tk",   "ntk",    "tkwin"};

// Devices that draw only into memory or a context that the caller of
// PLplot supplies; on their own their plinit fails and ends the process.
constexpr std::array<std::string_view, 5> embeddedDevices = {"mem", "memcairo", "memqt", "extcairo", "extqt"};

struct Extension {
  std::string_view device;
  std::string_view extension;
};

// File name extensions of PLplot's file devices whose name is not their
// extension; any other file device writes <name>.<device name>.
constexpr std::array<Extension, 14> extensions = {{{"psc", "ps"},
                                                   {"pscairo", "ps"},
                                                   {"psttf", "ps"},
                                                   {"psttfc", "ps"},
                                                   {"pstex", "ps"},
                                                   {"epscairo", "eps"},
                                                   {"epsqt", "eps"},
                                                   {"pdfcairo", "pdf"},
                                                   {"pdfqt", "pdf"},
                                                   {"svgcairo", "svg"},
                                                   {"svgqt", "svg"},
                                                   {"pngcairo", "png"},
                                                   {"pngqt", "png"},
                                                   {"xfig", "fig"}}};

// The fallback device of every case that cannot use the device wanted.
constexpr std::string_view fallbackDevice = "svg";

constexpr std::size_t maxListedDevices = 128;  // more than PLplot has drivers
constexpr std::size_t textCapacity = 256;       // longest label passed on
constexpr std::size_t pathCapacity = 4096;      // longest file path (PATH_MAX)
// plsError's message buffer: PLplot asks for at least 160 characters and
// writes its messages of up to 256 there with a suffix.
constexpr std::size_t errorMessageCapacity = 1024;

bool contains(std::span<const std::string_view> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// True when PLplot's list of devices (plgDevs) holds `name`.
bool plplot_lists(std::string_view name) {
  std::array<const char*, maxListedDevices> menus{};
  std::array<const char*, maxListedDevices> names{};
  const char** menuList = menus.data();
  const char** nameList = names.data();
  int count = static_cast<int>(maxListedDevices);
  ::plgDevs(&menuList, &nameList, &count);
  for (int i = 0; i < count; ++i) {
    if (nameList[i] != nullptr && name == nameList[i]) return true;
  }
  return false;
}

// True when the X display `display` opens (it is closed again at once).
bool x_display_opens(const char* display) {
  if (display == nullptr || display[0] == '\0') return false;
  Display* d = ::XOpenDisplay(display);
  if (d == nullptr) return false;
  ::XCloseDisplay(d);
  return true;
}

std::string_view extension_of(std::string_view device) {
  for (const Extension& e : extensions) {
    if (e.device == device) return e.extension;
  }
  return device;
}

// The xwin driver ends the whole program when 'Q' is typed in its window
// while it waits at a page end; this key handler turns that key into
// nothing, should the driver ever read keys.
void swallow_quit_key(PLGraphicsIn* key, void* /*data*/, int* /*leaveLoop*/) {
  if (key->string[0] == 'Q') {
    key->string[0] = '\0';
    key->keysym = 0;
  }
}

// PLplot's error handlers carry no data of the caller's, so the drawing
// call in progress is reached through this one pointer, set only while a
// PLplot call of the device runs.
struct ErrorGuard {
  std::jmp_buf resume;       // where an error that ends the drawing goes
  fio::Unit* errorStream;    // where its one line goes
};
ErrorGuard* activeGuard = nullptr;

// plabort's handler: PLplot skips the call that failed and goes on; the
// message goes to the error stream as one line (plsError keeps PLplot's own
// lines off it).
void report_skipped_call(const char* message) {
  if (activeGuard == nullptr) return;
  fio::write_formatted(*activeGuard->errorStream, "(a,a,a)",
                       {"varnelo: PLplot error: ", std::string_view(message), "; the call is skipped"});
}

// plexit's handler. PLplot 5.15's plexit calls it first and then ends the
// process whatever it returns (its return value becomes the exit status),
// so within a drawing it does not return: it writes one line and resumes at
// the guard, where the drawing is abandoned. Outside a drawing it returns 1
// and PLplot ends the program as it always did.
int abandon_drawing(const char* message) {
  if (activeGuard == nullptr) return 1;
  fio::write_formatted(*activeGuard->errorStream, "(a,a,a)",
                       {"varnelo: PLplot error: ", std::string_view(message), "; the drawing is abandoned"});
  std::longjmp(activeGuard->resume, 1);
}

// A text copied into a fixed, NUL-terminated buffer for PLplot.
class CText {
 public:
  explicit CText(std::string_view s) {
    const std::size_t n = std::min(s.size(), textCapacity - 1);
    std::memcpy(chars_.data(), s.data(), n);
    chars_[n] = '\0';
  }
  const char* c_str() const { return chars_.data(); }

 private:
  std::array<char, textCapacity> chars_{};
};

// The file a drawing is written to, handed to PLplot as its output stream
// (plsfile): every write goes through write(2) here, so that the first
// failure's errno is kept even when it happens while PLplot closes the
// file, where PLplot itself would not report it.
struct DrawingFile {
  int fd = -1;
  int error = 0;        // the errno of the first failed write or close; 0 when none failed
  bool closed = false;  // closed through the stream (PLplot's fclose at plend)
};

ssize_t drawing_file_write(void* cookie, const char* bytes, std::size_t size) {
  auto* file = static_cast<DrawingFile*>(cookie);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(file->fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (file->error == 0) file->error = n < 0 ? errno : EIO;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

int drawing_file_seek(void* cookie, off64_t* position, int whence) {
  auto* file = static_cast<DrawingFile*>(cookie);
  const off_t at = ::lseek(file->fd, static_cast<off_t>(*position), whence);
  if (at < 0) return -1;
  *position = at;
  return 0;
}

int drawing_file_close(void* cookie) {
  auto* file = static_cast<DrawingFile*>(cookie);
  file->closed = true;
  if (::close(file->fd) != 0 && file->error == 0) file->error = errno;
  file->fd = -1;
  return file->error == 0 ? 0 : -1;
}

// PLplot's svg driver declares the page's width and height in points
// (width="1000pt") over a view box of as many units; the figures' sizes are
// pixels, so the unit "pt" of both is overwritten in place with "px" (the
// same length: nothing else in the file moves). 0, or the errno of a
// failed read or write.
int declare_svg_pixels(const char* path) {
  std::FILE* file = std::fopen(path, "r+b");
  if (file == nullptr) return errno != 0 ? errno : EIO;
  std::array<char, 1024> head{};
  const std::size_t got = std::fread(head.data(), 1, head.size(), file);
  const std::string_view text(head.data(), got);
  const std::size_t open = text.find("<svg");
  const std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
  int error = 0;
  if (close != std::string_view::npos) {
    for (std::string_view attribute : {" width=\"", " height=\"", "\twidth=\"", "\theight=\"", "\nwidth=\"",
                                       "\nheight=\""}) {
      const std::size_t at = text.find(attribute, open);
      if (at == std::string_view::npos || at > close) continue;
      const std::size_t end = text.find('"', at + attribute.size());
      if (end == std::string_view::npos || end < 2 || text.substr(end - 2, 2) != "pt") continue;
      if (std::fseek(file, static_cast<long>(end - 1), SEEK_SET) != 0 || std::fputc('x', file) == EOF) {
        error = errno != 0 ? errno : EIO;
      }
    }
  }
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

class PlplotDevice final : public PlotDevice {
 public:
  PlplotDevice(std::string_view name, Output output, fio::Unit& errorStream)
      : name_(name),
        output_(output),
        xwin_(name == "xwin"),
        extension_(extension_of(name)),
        errorStream_(errorStream) {}

  PlplotDevice(const PlplotDevice&) = delete;
  PlplotDevice& operator=(const PlplotDevice&) = delete;

  // The window kept open after the last drawing closes with the device.
  ~PlplotDevice() override {
    if (windowOpen_) guarded([] { ::plend(); });
    close_file();
  }

  std::string_view name() const override { return name_; }

  bool begin_drawing(std::int32_t number, std::string_view kindName) override {
    abandoned_ = false;
    figure_ = false;
    if (output_ == Output::files) {
      std::snprintf(fileName_.data(), fileName_.size(), "varnelo-%03d-%.*s.%.*s", static_cast<int>(number),
                    static_cast<int>(kindName.size()), kindName.data(), static_cast<int>(extension_.size()),
                    extension_.data());
      return file_opens();
    }
    return true;
  }

  bool begin_figure(std::string_view path) override {
    if (output_ != Output::files) return begin_drawing(0, "figure");
    abandoned_ = false;
    figure_ = true;
    if (path.size() >= fileName_.size()) {
      fio::write_formatted(errorStream_, "(a,a,a)",
                           {"varnelo: cannot create ", path, ": the name is too long; the drawing is skipped"});
      return false;
    }
    std::memcpy(fileName_.data(), path.data(), path.size());
    fileName_[path.size()] = '\0';
    return file_opens();
  }

  // On the screen, a window kept open from the drawing before is drawn into
  // again: its stream takes no new device and no new plinit.
  void plsdev(std::string_view device) override {
    if (windowOpen_) return;
    guarded([&] {
      ::plsdev(CText(device).c_str());
      // plend clears the stream, so each drawing sets the message buffer again.
      ::plsError(&errorCode_, errorMessage_.data());
      if (output_ == Output::files && stream_ != nullptr) ::plsfile(stream_);
      if (xwin_) ::plsKeyEH(swallow_quit_key, nullptr);
      // No wait at the end of a page or at plend: the window keeps the
      // drawing while the console asks the plot options menu.
      if (output_ == Output::screen) ::plspause(0);
    });
  }
  void plscol0(std::int32_t icol0, std::int32_t r, std::int32_t g, std::int32_t b) override {
    guarded([&] { ::plscol0(icol0, r, g, b); });
  }
  void plscolbg(std::int32_t r, std::int32_t g, std::int32_t b) override {
    guarded([&] { ::plscolbg(r, g, b); });
  }
  void plspage(double xp, double yp, std::int32_t xleng, std::int32_t yleng, std::int32_t xoff,
               std::int32_t yoff) override {
    guarded([&] { ::plspage(xp, yp, xleng, yleng, xoff, yoff); });
  }
  // In a window kept open: a new page (plbop paints it in the background
  // colour just set) and the pen that plinit would give.
  void plinit() override {
    if (windowOpen_) {
      guarded([] {
        ::plbop();
        ::plcol0(1);
        ::pllsty(1);
        ::plpsty(0);
        ::plwidth(0.0);
      });
      return;
    }
    guarded([] { ::plinit(); });
  }
  void plfontld(std::int32_t fnt) override { guarded([&] { ::plfontld(fnt); }); }
  void plfont(std::int32_t ifont) override { guarded([&] { ::plfont(ifont); }); }
  void plssub(std::int32_t nx, std::int32_t ny) override { guarded([&] { ::plssub(nx, ny); }); }
  void pladv(std::int32_t page) override { guarded([&] { ::pladv(page); }); }
  void plvpor(double xmin, double xmax, double ymin, double ymax) override {
    guarded([&] { ::plvpor(xmin, xmax, ymin, ymax); });
  }
  void plwind(double xmin, double xmax, double ymin, double ymax) override {
    guarded([&] { ::plwind(xmin, xmax, ymin, ymax); });
  }
  void plcol0(std::int32_t icol0) override { guarded([&] { ::plcol0(icol0); }); }
  void plaxes(double x0, double y0, std::string_view xopt, double xtick, std::int32_t nxsub,
              std::string_view yopt, double ytick, std::int32_t nysub) override {
    guarded([&] { ::plaxes(x0, y0, CText(xopt).c_str(), xtick, nxsub, CText(yopt).c_str(), ytick, nysub); });
  }
  void pllab(std::string_view xlabel, std::string_view ylabel, std::string_view tlabel) override {
    guarded([&] { ::pllab(CText(xlabel).c_str(), CText(ylabel).c_str(), CText(tlabel).c_str()); });
  }
  void plmtex(std::string_view side, double disp, double pos, double just, std::string_view text) override {
    guarded([&] { ::plmtex(CText(side).c_str(), disp, pos, just, CText(text).c_str()); });
  }
  void plline(std::span<const float> x, std::span<const float> y) override {
    // A curve holds at most one series' values.
    const std::size_t n = std::min({x.size(), y.size(), static_cast<std::size_t>(seriesCapacity)});
    hold(x, y, n);
    guarded([&] { ::plline(static_cast<PLINT>(n), xs_.data(), ys_.data()); });
  }
  void plfill(std::span<const float> x, std::span<const float> y) override {
    // A band's polygon may hold more points than a curve.
    const std::size_t n = std::min(x.size(), y.size());
    hold(x, y, n);
    guarded([&] { ::plfill(static_cast<PLINT>(n), xs_.data(), ys_.data()); });
  }
  void plptex(double x, double y, double dx, double dy, double just, std::string_view text) override {
    guarded([&] { ::plptex(x, y, dx, dy, just, CText(text).c_str()); });
  }
  void plschr(double def, double scale) override { guarded([&] { ::plschr(def, scale); }); }
  void pllsty(std::int32_t lin) override { guarded([&] { ::pllsty(lin); }); }
  void plwidth(double width) override { guarded([&] { ::plwidth(width); }); }
  void plend() override {
    if (output_ == Output::screen) {
      // The page ends and the stream stays open for the next drawing,
      // unless an error has ended it. plflush sends what the driver still
      // holds to the X server: nothing else does while the console waits.
      guarded([] {
        ::pleop();
        ::plflush();
      });
      windowOpen_ = !abandoned_;
      return;
    }
    guarded([] { ::plend(); });
    if (output_ != Output::files || abandoned_) return;
    // Every byte went through the drawing's own stream, its close included;
    // a driver that ended without writing leaves an empty file.
    int writeError = close_file();
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName_.data(), ec);
    std::string reason;
    if (writeError == 0 && !ec && size > 0 && figure_ && name_ == "svg") writeError = declare_svg_pixels(fileName_.data());
    if (writeError != 0) {
      reason = std::strerror(writeError);
    } else if (ec) {
      reason = ec.message();
    } else if (size == 0) {
      reason = "PLplot wrote nothing";
    }
    if (!reason.empty()) {
      std::remove(fileName_.data());
      fio::write_formatted(errorStream_, "(a,a,a,a)",
                           {"varnelo: drawing not written to ", std::string_view(fileName_.data()), ": ",
                            std::string_view(reason)});
      return;
    }
    fio::write_formatted(errorStream_, "(a,a)", {"varnelo: drawing written to ", std::string_view(fileName_.data())});
  }

 private:
  // Copies points 0..n-1 of x and y into PLplot's double copies, growing
  // them the first time a curve is that long.
  void hold(std::span<const float> x, std::span<const float> y, std::size_t n) {
    if (n > xs_.size()) {
      xs_.resize(n);
      ys_.resize(n);
    }
    std::copy_n(x.begin(), n, xs_.begin());
    std::copy_n(y.begin(), n, ys_.begin());
  }

  // PLplot cannot report a file it fails to create: the drawing's file is
  // created here, a failure said on the error stream, and PLplot is given
  // the open stream (plsfile) that keeps the errno of a failed write.
  bool file_opens() {
    close_file();
    file_ = DrawingFile{};
    errno = 0;
    const int fd = ::open(fileName_.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file_.fd = fd;
      const cookie_io_functions_t io{nullptr, drawing_file_write, drawing_file_seek, drawing_file_close};
      stream_ = ::fopencookie(&file_, "w", io);
      if (stream_ == nullptr) {
        const int error = errno;
        ::close(fd);
        std::remove(fileName_.data());
        errno = error;
      }
    }
    if (stream_ == nullptr) {
      const int error = errno != 0 ? errno : EIO;
      fio::write_formatted(errorStream_, "(a,a,a,a,a)",
                           {"varnelo: cannot create ", std::string_view(fileName_.data()), ": ",
                            std::string_view(std::strerror(error)), "; the drawing is skipped"});
      return false;
    }
    return true;
  }

  // Closes the drawing's stream when PLplot has not (a drawing abandoned
  // before its driver began) and returns the errno of its first failed
  // write or close, 0 when none failed.
  int close_file() {
    if (stream_ != nullptr && !file_.closed) std::fclose(stream_);
    stream_ = nullptr;
    return file_.error;
  }

  // Runs one PLplot call of the drawing under the error guard. After an
  // error that ends the drawing, the drawing's remaining calls do nothing.
  // `call` holds only objects that need no destructor, as the jump back
  // from PLplot's exit handler passes over its frame.
  template <class Call>
  void guarded(const Call& call) {
    if (abandoned_) return;
    ErrorGuard guard{{}, &errorStream_};
    activeGuard = &guard;
    if (setjmp(guard.resume) == 0) {
      call();
    } else {
      abandon();
    }
    activeGuard = nullptr;
  }

  // What plexit would do before ending the process: no pause, and plend,
  // which frees the stream so that the next plinit starts afresh. The
  // file of an abandoned drawing is removed: it holds part of a plot.
  void abandon() {
    abandoned_ = true;
    windowOpen_ = false;
    ErrorGuard guard{{}, &errorStream_};
    activeGuard = &guard;
    if (setjmp(guard.resume) == 0) {
      ::plspause(0);
      ::plend();
    }
    activeGuard = nullptr;
    if (output_ == Output::files) {
      close_file();
      std::remove(fileName_.data());
    }
  }

  std::string name_;
  Output output_;
  bool xwin_;
  std::string_view extension_;
  fio::Unit& errorStream_;
  std::vector<double> xs_;  // PLplot's double copies of one curve, grown to the longest drawn
  std::vector<double> ys_;
  std::array<char, pathCapacity> fileName_{};
  DrawingFile file_;                // the drawing's file while it is written
  std::FILE* stream_ = nullptr;     // PLplot's output stream on file_, until closed
  bool abandoned_ = false;  // the drawing in progress met an error that ends it
  bool figure_ = false;     // the drawing is a figure of the command line (begin_figure)
  bool windowOpen_ = false;  // a screen stream is open, its window showing the last drawing
  PLINT errorCode_ = 0;     // plsError's code and message: PLplot writes
  std::array<char, errorMessageCapacity> errorMessage_{};  // there, not on the error stream
};

// The one line of a fallback, then the fallback device.
std::unique_ptr<PlotDevice> fall_back(fio::Unit& errorStream, const std::string& why) {
  fio::write_formatted(errorStream, "(a,a,a,a,a)", {"varnelo: ", std::string_view(why), "; plots go to ", fallbackDevice, " files"});
  return std::make_unique<PlplotDevice>(fallbackDevice, Output::files, errorStream);
}

}  // namespace

std::unique_ptr<PlotDevice> open_plot_device(const char* envDevice, const char* display,
                                             fio::Unit& errorStream) {
  ::plsexit(abandon_drawing);
  ::plsabort(report_skipped_call);
  const bool named = envDevice != nullptr && envDevice[0] != '\0';
  if (!named) {
    if (display == nullptr || display[0] == '\0') return fall_back(errorStream, "no X display (DISPLAY is not set)");
    if (!x_display_opens(display)) {
      return fall_back(errorStream, "the X display " + std::string(display) + " does not open");
    }
    // xwin first: its driver repaints the window from a thread of its own,
    // so the drawing survives being covered, hidden or resized while the
    // console waits; xcairo repaints only while it waits at a page end.
    if (plplot_lists("xwin")) return std::make_unique<PlplotDevice>("xwin", Output::screen, errorStream);
    if (plplot_lists("xcairo")) return std::make_unique<PlplotDevice>("xcairo", Output::screen, errorStream);
    return fall_back(errorStream, "PLplot has no X device (xwin, xcairo)");
  }

  const std::string_view name(envDevice);
  const std::string quoted = "VARNELO_PLOT_DEVICE=" + std::string(name);
  if (name.size() > plotDeviceNameLength || !plplot_lists(name) || contains(embeddedDevices, name)) {
    return fall_back(errorStream, quoted + " is not a PLplot device that can draw here");
  }
  if (contains(screenDevices, name)) {
    if (!x_display_opens(display)) {
      return fall_back(errorStream, quoted + " needs an X display, and none opens");
    }
    return std::make_unique<PlplotDevice>(name, Output::screen, errorStream);
  }
  return std::make_unique<PlplotDevice>(name, name == "null" ? Output::nothing : Output::files, errorStream);
}

}  // namespace varnelo
