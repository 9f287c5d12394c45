// The CSV tables: quoting of text fields, numbers that read back exactly,
// the header rows, the empty period of the trend and the reason of a
// series that was not analysed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/csv_tables.hpp"
#include "batch_test_support.hpp"

namespace varnelo {
namespace {

using batch::csv_field;
using batch::csv_number;
using batch_testing::csv_fields;

TEST(CsvField, QuotedOnlyWhereNeeded) {
  EXPECT_EQ(csv_field("BCS05B"), "BCS05B");
  EXPECT_EQ(csv_field("ab,cd"), "\"ab,cd\"");
  EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csv_field(" Ti1 (%)"), "\" Ti1 (%)\"");
  EXPECT_EQ(csv_field("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(csv_field(""), "");
  // What the quoting writes, a CSV reader gives back.
  EXPECT_EQ(csv_fields(csv_field("a,\"b\",c") + ",x"), (std::vector<std::string>{"a,\"b\",c", "x"}));
}

TEST(CsvNumber, ShortestTextThatReadsBackTheSameFloat) {
  EXPECT_EQ(csv_number(0.1f), "0.1");
  EXPECT_EQ(csv_number(1.0f), "1");
  EXPECT_EQ(csv_number(1.0e16f), "1e+16");
  EXPECT_EQ(csv_number(-0.25f), "-0.25");
  for (float v : {1.0f / 3.0f, 0.00390625f, 68.26667f, 3.4028235e38f, 1.0e-30f}) {
    EXPECT_EQ(std::strtof(csv_number(v).c_str(), nullptr), v) << csv_number(v);
  }
}

TEST(CsvTables, HeadersTrendAndReason) {
  FileSeries analysed;
  analysed.file = "site 1.rwl";
  analysed.number = 1;
  analysed.name = "ab,cd";
  analysed.first = 1901;
  analysed.last = 2000;
  analysed.count = 100;
  analysed.dt = 1.0f;
  FileSeries refused = analysed;
  refused.number = 2;
  refused.name = "short";
  refused.count = 2;

  std::vector<SeriesOutcome> results(2);
  results[0].analysed = true;
  results[0].peaks = {{0.01f, 99.0f, 12.5f, true, true}, {0.25f, 95.0f, 4.0f, false, false}};
  results[0].rho1 = 0.25f;
  results[1].reason = "the series has fewer than 3 values";
  const std::vector<const FileSeries*> series = {&analysed, &refused};

  const std::vector<std::string> peaks = batch::peaks_table(series, results);
  ASSERT_EQ(peaks.size(), 3u);
  EXPECT_EQ(peaks[0],
            "file,series,name,first,last,n,dt,frequency,period,periodMin,periodMax,significance,statistic,test,"
            "trend,reconstructed");
  // With no bandwidth the band of periods is the period itself.
  EXPECT_EQ(peaks[1], "site 1.rwl,1,\"ab,cd\",1901,2000,100,1,0.01,,100,100,99,12.5,ratio,yes,yes");
  EXPECT_EQ(peaks[2], "site 1.rwl,1,\"ab,cd\",1901,2000,100,1,0.25,4,4,4,95,4,ratio,no,no");

  const std::vector<std::string> summary = batch::summary_table(series, results);
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary[0],
            "file,series,name,first,last,n,dt,rhoData,rho1,rhoFit,tauFit,meanRawLevel,meanFitLevel,peaks99,peaks95,"
            "peaks90,reason");
  const std::vector<std::string> row1 = batch_testing::series_fields(summary[1], "site 1.rwl");
  ASSERT_EQ(row1.size(), 16u);
  EXPECT_EQ(row1[6], "0");      // rhoData
  EXPECT_EQ(row1[7], "0.25");   // rho1
  EXPECT_EQ(row1[12], "1");  // peaks at 99 %
  EXPECT_EQ(row1[13], "1");  // at 95 %
  EXPECT_EQ(row1[14], "0");  // at 90 %
  EXPECT_EQ(row1[15], "");
  // rho = 0 (white noise, or a fit at zero): no decorrelation time.
  EXPECT_EQ(row1[9], "");
  results[0].spectrum.rhoFit = 0.5f;
  results[0].spectrum.tauFit = 1.4426950f;  // -1/ln(0.5)
  EXPECT_EQ(batch_testing::series_fields(batch::summary_table(series, results)[1], "site 1.rwl")[9], "1.442695");
  EXPECT_EQ(summary[2], "site 1.rwl,2,short,1901,2000,2,1,,,,,,,,,,the series has fewer than 3 values");
}

// A file name with a comma is one quoted field at the front of every row
// of both tables, so that the columns after it stay in place.
TEST(CsvTables, AFileNameWithACommaIsQuoted) {
  FileSeries s;
  s.file = "site 1,2.rwl";
  s.number = 3;
  s.name = "BCS05B";
  s.first = 1901;
  s.last = 2000;
  s.count = 100;
  s.dt = 1.0f;
  std::vector<SeriesOutcome> results(1);
  results[0].analysed = true;
  results[0].peaks = {{0.25f, 95.0f, 4.0f, false, false}};
  const std::vector<const FileSeries*> series = {&s};
  const std::vector<std::string> peaks = batch::peaks_table(series, results);
  ASSERT_EQ(peaks.size(), 2u);
  // No bandwidth in this outcome: the period range is the period itself.
  EXPECT_EQ(peaks[1], "\"site 1,2.rwl\",3,BCS05B,1901,2000,100,1,0.25,4,4,4,95,4,ratio,no,no");
  const std::vector<std::string> summary = batch::summary_table(series, results);
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[1].rfind("\"site 1,2.rwl\",3,BCS05B,1901,2000,100,1,", 0), 0u) << summary[1];
  EXPECT_EQ(csv_fields(summary[1]).size(), csv_fields(summary[0]).size()) << summary[1];
}

}  // namespace
}  // namespace varnelo
