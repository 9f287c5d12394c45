// The format help. Every help screen is a list of formats written one after
// the other, so each line stands in the source exactly as the console shows
// it; the example lines open with 1x and are therefore indented by one blank.
//
// The example data are real: stripped of that blank, of the empty lines the
// slashes make, and of the titles, the dot lines and the closing
// "und so veite" line, each example is a file that the reader of its layout
// loads. In the two-column example the age and the value are separated by a
// tab character, and the screen writes that tab as it is.
//
// The file preview shows the user's own file under a column ruler. A tab in
// the file is shown as one blank, so that every later character of the line
// still stands under the ruler digit of its column.
#include "dialogue/format_help.hpp"

#include <cstdint>
#include <span>
#include <string_view>

#include "dialogue/layout_dialogue.hpp"
#include "formatted_io/formatted_io.hpp"

namespace varnelo {
namespace {

using fio::Handles;
using fio::In;
using fio::Outcome;

using Lines = std::span<const std::string_view>;

constexpr std::string_view kContinue = " <Hit Return to continue>";
constexpr std::string_view kEtc = "(1x,'und so veite, und so veite, ... ') ";
constexpr std::string_view kExample = "(/1x,'Example:')";
constexpr std::string_view kDots = "(1x,'......')";

// ---------------------------------------------------------------------------
// The menu

constexpr std::string_view kIntro = "(/1x,'Select a file type to see an example.')   ";

constexpr std::string_view kMenuTitle = "(/1x,'_____   Input Format Help Menu    _____') ";
constexpr std::string_view kMenuTail[] = {
    "(1x,'Enter zero when finished             [0]') ",
    "(1x,'Enter H for further help') ",
    "(1x,'________________________________________') ",
    "(1x,'Enter a value between  [0-7]       : ',$)  ",
};

constexpr std::string_view kOutOfRange = "(/1x,'You must enter a value between 0 and 7',/)";

// ---------------------------------------------------------------------------
// Screen 1: ring widths in decade lines, two series closed by -9999.

constexpr std::string_view kRingWidths[] = {
    "(/1x,'rrw - decade format') ",
    kExample,
    "(/1x,'HBM01A  1940   176   198   164   188   214   148   188    66   150    88')",
    "(1x,'HBM01A  1950   142    98   161   226    72    78   197    84   153   209')",
    "(1x,'HBM01A  1960    74   189   114    69    82   171   167    77   121    83')",
    "(1x,'HBM01A  1970   201   168    75   204    91   117   221   220   209    75')",
    "(1x,'HBM01A  1980   207   209   161    72   116    71   202    94   134   167')",
    "(1x,'HBM01A  1990    96   198    90   206   138   203   234   106    86   208')",
    "(1x,'HBM01A  2000   178    62   236 -9999') ",
    "(1x,'HBM01B  1740   382   417   186   280   139   370   122   378   120   406')",
    "(1x,'HBM01B  1750   195   344   362   308   250   328   389   322   275   243')",
    "(1x,'HBM01B  1760   217   182   214   131   384   243   358   343   265   319')",
    "(1x,'HBM01B  1770   237   401   127   150   352   304   174   265   167   340')",
    "(1x,'HBM01B  1780   305   110   129   375   383   250   264   269   394   344')",
    "(1x,'HBM01B  1790   156 -9999') ",
    kEtc,
};

// ---------------------------------------------------------------------------
// Screen 2: a raw and a standardised chronology of one site, index and
// sample-depth pairs, each closed by the pair 9990 / 0.

constexpr std::string_view kChronology[] = {
    "(/1x,'chronology - index format')   ",
    kExample,
    "(/1x,'tst1a.raw -- no data title --                             1st itrdb line missing  raw')   ",
    "(1x,'tst1a.raw -- no site, species or coordinates --           2nd itrdb line missing  raw')",
    "(1x,'tst1a.raw -- no investigators --                          3rd itrdb line missing  raw')",
    "(1x,'tst1a.1950 356  5 439  5 546  5 483  6 285  6 297  6 388  7 492  7 606  7 590  8')",
    "(1x,'tst1a.1960 283  9 281  9 609  9 408 10 581 10 545 10 598 11 478 11 395 11 616 12')",
    "(1x,'tst1a.1970 447 13 592 13 427 13 261 14 486 14 431 14 336 15 562 15 309 15 502 16')",
    "(1x,'tst1a.1980 280 17 361 17 397 17 316 18 376 18 453 18 450 18 504 18 291 18 335 18')",
    "(1x,'tst1a.1990 479 18 455 18 531 18 392 18 320 18 470 18 531 18 392 18 611 18 462 18')",
    "(1x,'tst1a.2000 433 18 599 18 444 189990  09990  09990  09990  09990  09990  09990  0')",
    "(1x,'tst1a.std -- no data title --                             1st itrdb line missing  std')",
    "(1x,'tst1a.std -- no site, species or coordinates --           2nd itrdb line missing  std')",
    "(1x,'tst1a.std -- no investigators --                          3rd itrdb line missing  std')",
    "(1x,'tst1a.19501120  51264  5 876  5 794  6 724  6 820  6 794  7 877  71314  7 878  8')",
    "(1x,'tst1a.1960 652  91136  91243  9 826 10 909 10 928 10 644 11 789 111069 111187 12')",
    "(1x,'tst1a.19701018 131264 131219 13 966 14 768 141347 141167 151272 151310 151332 16')",
    "(1x,'tst1a.1980 695 171107 171336 171212 181041 181047 181048 181043 18 746 181133 18')",
    "(1x,'tst1a.19901289 181050 18 703 18 835 18 708 18 853 181091 18 806 18 752 18 988 18')",
    "(1x,'tst1a.20001255 18 693 18 744 189990  09990  09990  09990  09990  09990  09990  0')",
    kEtc,
};

// ---------------------------------------------------------------------------
// Screen 3: blocks of a name, a first year and one value per line.

constexpr std::string_view kSingleColumn[] = {
    "(/1x,'Single Column')   ",
    kExample,
    "(/1x,'abscdef')",
    "(1x,'1771')",
    "(1x,'0.1')",
    "(1x,'0.2')",
    "(1x,'0.3')",
    "(1x,'0.25')",
    "(1x,'...')  ",
    "(1x,'..')   ",
    "(1x,'bbscdef')",
    "(1x,'1772')",
    "(1x,'0.2')",
    "(1x,'0.2')",
    "(1x,'0.3')",
    "(1x,'0.35')",
    "(1x,'...')  ",
    "(1x,'..')   ",
    "(1x,'cbscdef')",
    "(1x,'1773')",
    "(1x,'0.3')",
    "(1x,'0.25')",
    "(1x,'0.2')",
    "(1x,'0.3')",
    "(1x,'...')  ",
    "(1x,'..')   ",
    kEtc,
};

// ---------------------------------------------------------------------------
// Screen 4: blocks of a heading and age/value pairs; a tab separates the two
// numbers of a pair.

constexpr std::string_view kTwoColumn[] = {
    "(/1x,'Two Column')  ",
    "(1x,'Good for un-equal time step data') ",
    kExample,
    "(/1x,'Age      Ti1 (%)')",
    "(1x,'798.60\t0.17667')",
    "(1x,'809.15\t0.18342')",
    "(1x,'823.40\t0.16915')",
    "(1x,'831.95\t0.19208')",
    "(1x,'846.70\t0.20131')",
    "(1x,'858.25\t0.18774')",
    "(1x,'871.80\t0.17359')",
    "(1x,'880.45\t0.18826')",
    kDots,
    "(1x,'Age      Ti2 (%)') ",
    "(1x,'798.60\t0.15412')",
    "(1x,'809.15\t0.16037')",
    "(1x,'823.40\t0.14896')",
    "(1x,'831.95\t0.17125')",
    "(1x,'846.70\t0.16683')",
    "(1x,'858.25\t0.15940')",
    "(1x,'871.80\t0.17518')",
    "(1x,'880.45\t0.16271')",
    kDots,
    kEtc,
};

// ---------------------------------------------------------------------------
// Screen 5: a year column and series columns, missing values filled with a
// sentinel: seven asterisks in the first table, -9.9 in the second.

constexpr std::string_view kMultiColumnTitle[] = {
    "(/1x,'Multiple Columns')",
    "(1x,'This format requires you to enter the sentinel used ') ",
    "(1x,'as a spacer to keep the rows correctly aligned by YEAR')   ",
    "(1x,'(e.g., *******)')  ",
    "(/1x,'Example 1:')  ",
    "(/1x,' YEAR   HKTC01A  HKTC01B  HKTC01C  HKTC01D  HKTC25A  ...')",
    "(1x,' 1944  *******  *******   3.2260   6.0800  *******  ... ')",
    "(1x,' 1945   4.1120  *******   3.4810   5.8740  *******  ... ')",
    "(1x,' 1946   3.8750   5.2310   2.9970   6.3120  *******  ... ')",
    "(1x,' 1947   4.5030   5.6040   3.1540   6.1450  *******  ... ')",
    "(1x,' 1948   4.2210   4.9870   3.6320   5.9630  *******  ... ')",
    "(1x,' 1949   3.9640   5.3420   3.3890   6.4270  *******  ... ')",
    "(1x,' 1950   4.7380   5.7760   3.0710   6.2010  *******  ... ')",
    "(1x,' 1951   4.3300   5.1180   3.2950   5.8150  *******  ... ')",
    "(1x,' 1952   4.0170   4.8930   3.5180   6.0960  *******  ... ')",
    "(1x,' 1953   3.7920   5.4050   3.1120   6.3380   2.6540  ... ')",
    "(1x,' 1954   4.2650   5.2870  *******   6.1720   2.8810  ... ')",
    "(1x,' 1955   4.5510   5.6610  *******   5.9410   2.5370  ... ')",
    "(1x,' 1956   3.9980   5.0340  *******   6.2590   2.7290  ... ')",
    "(1x,' 1957   4.1840   5.3920  *******   6.0130   2.9060  ... ')",
    kDots,
    kEtc,
};

constexpr std::string_view kMultiColumnSecond[] = {
    "(/1x,'Example 2:')  ",
    "(/1x,'  year   HKTC01A  HKTC01B  HKTC01C  HKTC01D  HKTC25A  ...')   ",
    "(1x,'  1941  -9.9     -9.9      2.8200   3.3580  -9.9  ...')",
    "(1x,'  1942  -9.9     -9.9      3.0150   3.5210  -9.9  ...')",
    "(1x,'  1943  -9.9      4.9120   2.7640   3.2870  -9.9  ...')",
    "(1x,'  1944  -9.9      5.1870   3.1930   3.6940  -9.9  ...')",
    "(1x,'  1945   4.0230   5.0340   2.9480   3.4430  -9.9  ...')",
    "(1x,'  1946   3.7680   5.3260   3.3270   3.8120  -9.9  ...')",
    "(1x,'  1947   4.3150   5.4810   2.8810   3.5690  -9.9  ...')",
    "(1x,'  1948   4.1070   4.8790   3.0620   3.3960  -9.9  ...')",
    "(1x,'  1949   3.8820   5.2150   3.4150   3.7350  -9.9  ...')",
    "(1x,'  1950   4.5560   5.6030   3.1780   3.6080  -9.9  ...')",
    "(1x,'  1951   4.2140   5.0470   2.9340   3.4720  -9.9  ...')",
    "(1x,'  1952   3.9350   4.9580   3.1010   3.5530  -9.9  ...')",
    "(1x,'  1953   3.7110   5.2940   3.2560   3.7810  -9.9  ...')",
    kDots,
    kEtc,
};

// ---------------------------------------------------------------------------
// Screen 6: monthly climate blocks, a cell header and a year line of twelve
// integer values per year; the values are in hundredths.

// The five header lines of the gridded file that screens 6 and 7 both show.
constexpr std::string_view kClimateFileHeader[] = {
    "(/1x,' Climatic Research Unit file created on 22.04.2005 by Dr. Zorvath ')   ",
    "(1x,' Palmer Drought Severity Index (PDSI), monthly, 0.5 degree grid ')",
    "(1x,' Cells: 2   Years: 1901-1904   Values: pdsi*100 as integers ')",
    "(1x,' Cell header: row col  longitude  latitude  elevation  row format  variable ')",
    "(1x,' Each year line: year, then January to December ')",
};

constexpr std::string_view kMonthlyIntro[] = {
    "(/1x,'Monthly Climate Time Series Format [TSF]     ')   ",
    "(/1x,'This format requires you to enter:')  ",
    "(1x,'1. Number of lines to skip from the top to the first data header (e.g., 5)')   ",
    "(1x,'2. Number of variables/line (e.g., 12)')   ",
    "(1x,'3. A multiplier (if needed) to return the values to their proper units (e.g., 0.01)')  ",
    kExample,
};

constexpr std::string_view kMonthlyCells[] = {
    "(1x,' 589 164  114.25Lon.   -7.75Lat.  483m.  RFMT=(1x,i4,12f5.2)   pdsi*100  ')",
    "(1x,' 1901   50   31   36   18    3   26   72   93  123   94   85   72')",
    "(1x,' 1902   12   24  -17   -9  -57  -71  -53 -110 -161 -110 -144 -126')",
    "(1x,' 1903 -138 -179 -158 -186 -202 -185 -199 -199 -244 -290 -242 -240')",
    "(1x,' 1904 -241 -240 -239 -260 -310 -352 -399 -364 -381 -347 -374 -373')",
    "(1x,' 589 165  114.75Lon.   -7.75Lat.  512m.  RFMT=(1x,i4,12f5.2)   pdsi*100  ')",
    "(1x,' 1901  -66  -38  -78  -72 -130 -164 -157 -171 -213 -185 -176 -119')",
    "(1x,' 1902 -176 -139 -132 -154 -132  -82 -131 -102  -54  -81  -75  -89')",
    "(1x,' 1903  -33  -72  -87  -49  -81  -73  -64  -25  -21  -39  -18  -50')",
    "(1x,' 1904  -32   11   51   88  137  101  144  114  158  149  183  225')",
    kDots,
    kEtc,
};

// ---------------------------------------------------------------------------
// Screen 7: rows read with a format the user types. The rows are drawn as a
// pattern of column names rather than numbers: each block is one cell over
// the same four years, separated by one title line.

constexpr std::string_view kRowsYr1 =
    "(1x,' yr1   y_c1   y_c2   y_c3   y_c4   y_c5   y_c6   y_c7   y_c8   y_c9   y_c10  y_c11  y_c12')";
constexpr std::string_view kRowsYr2 =
    "(1x,' yr2   y_c1   y_c2   y_c3   y_c4   y_c5   y_c6   y_c7   y_c8   y_c9   y_c10  y_c11  y_c12')";
constexpr std::string_view kRowsYr3 =
    "(1x,' yr3   y_c1   y_c2   y_c3   y_c4   y_c5   y_c6   y_c7   y_c8   y_c9   y_c10  y_c11  y_c12')";
constexpr std::string_view kRowsYr4 =
    "(1x,' yr4   y_c1   y_c2   y_c3   y_c4   y_c5   y_c6   y_c7   y_c8   y_c9   y_c10  y_c11  y_c12')";
constexpr std::string_view kRowsTitle =
    "(1x,' title line with some silly text [column names, if any, are not read]')";

constexpr std::string_view kRowsIntro[] = {
    "(/1x,'Fixed Format- row wise read     ')",
    "(/1x,'Reads row-wise column data in TSF format for the user ')  ",
    "(1x,'who wants to read in only a specific column from a file')  ",
    "(1x,'of many columns.') ",
    "(/1x,'The User must enter the number of lines to skip down from')   ",
    "(1x,'the top AND the number of rows per record.')   ",
    "(/1x,'The program ASSUMES that there is one (1) header line between')   ",
    "(1x,'each data block.') ",
    "(/1x,'The user must enter a fortran read statement (in parentheses) ')  ",
    "(1x,'that will properly pick up the values in the desired column ') ",
    "(1x,'e.g (1x,i4,7x,f7.2) to read the second column in the ')",
    "(1x,'example below')",
    "(/1x,'The program will assign the number, in order of occurance, to ')  ",
    "(1x,'each record for an ID field (e.g., 1, 2, 3, ....') ",
    kExample,
};

constexpr std::string_view kRowsCells[] = {
    "(1x,' 589 164  114.25Lon.   -7.75Lat.  483m.  RFMT=(1x,i4,12f7.2)   pdsi      ')",
    kRowsYr1,
    kRowsYr2,
    kRowsYr3,
    kRowsYr4,
    kRowsTitle,
    kRowsYr1,
    kRowsYr2,
    kRowsYr3,
    kRowsYr4,
    kRowsTitle,
    kRowsYr1,
    kEtc,
};

// ---------------------------------------------------------------------------

void write_lines(fio::Unit& c, Lines lines) {
  for (std::string_view format : lines) fio::write_formatted(c, format);
}

// Writes a screen and waits for Return.
void show(fio::Unit& c, Lines lines, std::string_view pause) {
  write_lines(c, lines);
  fio::pause_line(c, pause);
}

// A screen whose example is the gridded climate file: its text, the file's
// header lines, then its cells.
void show_climate_screen(fio::Unit& c, Lines intro, Lines cells, std::string_view pause) {
  write_lines(c, intro);
  write_lines(c, kClimateFileHeader);
  show(c, cells, pause);
}

// ---------------------------------------------------------------------------
// The file preview

constexpr std::int32_t kPageLines = 10;
constexpr std::size_t kPreviewWidth = 100;

void blank_tabs(fio::TextRef line) {
  for (std::size_t i = 0; i < line.length; ++i) {
    if (line.data[i] == '\t') line.data[i] = ' ';
  }
}

// Shows the file ten lines at a time under a ruler, asking after every
// full page whether to go on; the end of the file ends the preview at once.
void preview(fio::Unit& c, int unit, std::string_view fileName) {
  // A name that fits the 80 characters of the other file names is shown
  // in them; a longer one whole.
  static const fio::Format heading("(/1x,' We will now show you the first 10 lines of file: ',a)");
  const std::string_view typed = fio::trim_right(fileName);
  if (typed.size() <= static_cast<std::size_t>(fileNameLength)) {
    fio::write_formatted(c, heading, {FileName(typed)});
  } else {
    fio::write_formatted(c, heading, {typed});
  }
  fio::FileUnit file;
  file.set_number(unit);
  if (!file.open_read(fileName)) fio::fail_unhandled("open", file.describe(), "cannot open the file for reading");
  fio::write_formatted(
      c, "(1x,'>12345678901234567890123456789012345678901234567890123456789012345678901234567890')");
  for (;;) {
    for (std::int32_t i = 1; i <= kPageLines; ++i) {
      fio::Text<kPreviewWidth> line;
      if (fio::read_formatted(file, "(a) ", {In(line)}, Handles::end) == Outcome::end_of_file) return;
      blank_tabs(line.ref());
      fio::write_formatted(c, "(1x,'>',a)", {line});
    }
    fio::write_formatted(c, "(1x,'Need to see more? [t]rue or [f]alse :',$)");
    bool more = false;
    fio::read_list(c, {In(more)});
    if (!more) return;
  }
}

}  // namespace

void help_ring_widths(fio::Unit& c) { show(c, kRingWidths, kContinue); }
void help_chronologies(fio::Unit& c) { show(c, kChronology, kContinue); }
void help_single_column(fio::Unit& c) { show(c, kSingleColumn, kContinue); }
void help_two_column(fio::Unit& c) { show(c, kTwoColumn, kContinue); }
void help_multiple_columns(fio::Unit& c) {
  show(c, kMultiColumnTitle, " Input: 2 sentinel = *******  <Hit Return to continue>");
  show(c, kMultiColumnSecond, " Input: 2 sentinel = -9.9  <Hit Return to continue>");
}
void help_monthly_climate(fio::Unit& c) {
  show_climate_screen(c, kMonthlyIntro, kMonthlyCells,
                      " Input: lskip = 5, nvar = 12, mult = 0.01  <Hit Return to continue>");
}
void help_rows(fio::Unit& c) {
  show_climate_screen(c, kRowsIntro, kRowsCells,
                      " Input: lskip = 5, number of rows = 4, rfmt= (1x,i4,7x,f7.2)  <Hit Return to continue>");
}

// The menu answer is read with "(i1)": only its first character counts, a
// blank one (an empty answer) reads as 0 and leaves, and anything that is no
// digit starts the preview of the user's file.
void dathlp(fio::Unit& c, int unit, std::string_view fileName) {
  fio::write_formatted(c, kIntro);
  for (;;) {
    fio::write_formatted(c, kMenuTitle);
    for (const LayoutDialogue& entry : layout_dialogues()) fio::write_formatted(c, entry.helpMenuLine);
    write_lines(c, kMenuTail);
    std::int32_t answer = 0;
    const Outcome got = fio::read_formatted(c, "(i1)", {In(answer)}, Handles::both);
    // Errors are handled here, but the end of the input is not: without a
    // console there is no one left to answer, and the loop must not spin.
    if (got == Outcome::end_of_file) fio::fail_unhandled("read", c.describe(), "end of input");
    if (got == Outcome::error) {
      preview(c, unit, fileName);
      continue;
    }
    if (answer == 0) return;
    const LayoutDialogue* entry = find_layout_dialogue(answer);
    if (entry == nullptr) {
      fio::write_formatted(c, kOutOfRange);
    } else {
      entry->showHelp(c);
    }
  }
}

}  // namespace varnelo
