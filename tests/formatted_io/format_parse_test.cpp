// Tests of format parsing: the formats the program and its users write are
// accepted and parse into the items their text spells; malformed formats are
// refused with a message that names the problem, the position and the
// format; the reversion point is the last top-level group.
#define VARNELO_FORMATTED_IO_INTERNALS
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fio_test_support.hpp"
#include "formatted_io/format_tree.hpp"

namespace varnelo::fio_test {
namespace {

using fio::FormatTree;
using fio::Op;

// Formats of the program's own dialogue and readers, plus the run-time
// forms users type: all must parse.
class FormatParsesTest : public testing::TestWithParam<const char*> {};

TEST_P(FormatParsesTest, Accepts) {
  fio::Format f;
  EXPECT_TRUE(f.parse(GetParam())) << f.error();
  EXPECT_TRUE(f.ok());
  EXPECT_TRUE(f.error().empty());
  EXPECT_FALSE(FormatTree::nodes(f).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatParsesTest,
    testing::Values(
        "(1x,i3,' series read successfully')", "(/1x,'WARNING: ',i3,' is not a valid selection')",
        "(1x,5(1x,i3,')',1x,a))", "(1x,'[T]rue or [F]alse : ',$)", "(a8,i4,10i6)",
        "(a6,i4,T81,a8)", "(31x, 7(f4.3,i3))", "(38x, 6(f4.3,i3))", "(10x,10(f4.3,i3))",
        "(f7.4,1x,2(a,f8.6))", "(f7.4,5(a,f8.6))", "(f7.4,5(a,f9.3))", "(f7.4,1x,f8.6)",
        "(/t10,'title of data:  ',a/)", "(/1x,'  x       y       dt = ',f8.4)",
        "(2(2x,i8),t23,a)", "(2a)", "(a2)", "(a80)", "(a) ", "(i1)",
        "(a1,i2,a2,f9.4,i9,a1,i6)", "(a1,i2,a11,i9,a1,i6)", "(a1,i2,a22)",
        "(1x,'***** the value of the argument is ',/,1x,e15.8,1x,'*****')",
        "(1x,'***** fatal error--the first',/,1x,'input argument to the chsppf subroutine',/,"
        "1x,'is outside the allowable (0,1) interval *****)')",
        "(1h ,48h*****error in internal operations in the chsppf , "
        "45hsubroutine--the number of iterations exceeds ,i7)",
        "(//15x,'|************* plot options menu **************|')",
        "(/13x,'Enter plot_data file name : ',$)", "(1x,'option (continue=0) :>> ',$)",
        "(4x,'enter Response :>> ',$)", "(1x,'~~~~ Jan.19,2015 ~~~~'/)",
        "(/1x,'WARNING: File > ',a30,'<does not exist',/)", "(1x,i4,7x,f7.2)",
        "(1x,i4,7x,f7.2)                         ",  // a 40-character run-time text
        "(1x,i4,12f5.2)", "(I3,T6,I2)", "( 1 X , I 3 )", "100 (1x,i3)", "(i3) trailing words",
        "(i3))", "(bn,i4)", "(bz,f5.2)", "(sp,i3,ss,i3,s,i3)", "(1p,e10.3)", "(-1p,e10.3)",
        "(2p,f8.3)", "(i4.2)", "(e12.4e3)", "(g10.3)", "(l3)", "(1x,'prompt'$)",
        "(1x,'a'/1x,'b')", "(1x,i3:' tail')", "(t10,tl3,tr2,a)", "(10(i4,i3))",
        "(2(1x,2(i1)))", "(1x,'it''s')", "(\"say \"\"hi\"\"\")", "(4HWxYz)", "(1x,'a''')"));

// Formats that cannot be parsed: unbalanced parentheses or quotes, repeat
// counts on descriptors that take none, unknown descriptors, missing widths.
// The message names the problem, its position counted from the format's
// first character (a parse that ran into trailing blanks stops just after
// the last non-blank character), and quotes the format without those blanks.
struct RejectedCase {
  const char* format;
  const char* message;
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << '"' << c.format << '"'; }

class FormatRejectedTest : public testing::TestWithParam<RejectedCase> {};

TEST_P(FormatRejectedTest, NamesProblemPositionAndFormat) {
  const RejectedCase& c = GetParam();
  fio::Format f;
  EXPECT_FALSE(f.parse(c.format));
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.error(), c.message);
  EXPECT_FALSE(f.has_data_descriptor());
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, FormatRejectedTest,
    testing::Values(
        RejectedCase{"(i3", "missing right parenthesis at position 4 of format \"(i3\""},
        RejectedCase{"(i3                                     ",
                     "missing right parenthesis at position 4 of format \"(i3\""},
        RejectedCase{"i3)", "format does not begin with a left parenthesis at position 1 of format \"i3)\""},
        RejectedCase{"((i3)", "missing right parenthesis at position 6 of format \"((i3)\""},
        RejectedCase{"(2(i3)", "missing right parenthesis at position 7 of format \"(2(i3)\""},
        RejectedCase{"(1x,'abc)", "unbalanced quote at position 5 of format \"(1x,'abc)\""},
        RejectedCase{"(1x,\"abc)", "unbalanced quote at position 5 of format \"(1x,\"abc)\""},
        RejectedCase{"(1x,'a'')", "unbalanced quote at position 5 of format \"(1x,'a'')\""},
        RejectedCase{"(1x,'abc'", "missing right parenthesis at position 10 of format \"(1x,'abc'\""},
        RejectedCase{"(q5)", "unrecognised descriptor at position 2 of format \"(q5)\""},
        RejectedCase{"(i3,j4)", "unrecognised descriptor at position 5 of format \"(i3,j4)\""},
        RejectedCase{"(i3,%)", "unrecognised descriptor at position 5 of format \"(i3,%)\""},
        RejectedCase{"(2q)", "repeat count before an unrecognised descriptor at position 3 of format \"(2q)\""},
        RejectedCase{"(i)", "missing width at position 3 of format \"(i)\""},
        RejectedCase{"(f.2)", "missing width at position 3 of format \"(f.2)\""},
        RejectedCase{"(e)", "missing width at position 3 of format \"(e)\""},
        RejectedCase{"(l)", "missing width at position 3 of format \"(l)\""},
        RejectedCase{"(f7)", "missing decimal count at position 4 of format \"(f7)\""},
        RejectedCase{"(i0)", "zero width at position 3 of format \"(i0)\""},
        RejectedCase{"(0i3)", "zero repeat count at position 2 of format \"(0i3)\""},
        RejectedCase{"(t)", "missing position after T at position 3 of format \"(t)\""},
        // T0 names no position: records begin at position 1.
        RejectedCase{"(t0)", "position 0 after T at position 3 of format \"(t0)\""},
        RejectedCase{"(1x,T0,i3)", "position 0 after T at position 6 of format \"(1x,T0,i3)\""},
        RejectedCase{"(2'ab')", "repeat count before a quoted literal at position 3 of format \"(2'ab')\""},
        RejectedCase{"(3t10)",
                     "repeat count before a descriptor that takes none at position 3 of format \"(3t10)\""},
        RejectedCase{"(2tl4)",
                     "repeat count before a descriptor that takes none at position 3 of format \"(2tl4)\""},
        RejectedCase{"(5hab)", "H literal runs past the end at position 4 of format \"(5hab)\""},
        RejectedCase{"(3)", "unexpected right parenthesis at position 3 of format \"(3)\""},
        RejectedCase{"(1x,())", "empty group at position 7 of format \"(1x,())\""},
        RejectedCase{"", "format does not begin with a left parenthesis at position 1 of format \"\""},
        RejectedCase{"   ", "format does not begin with a left parenthesis at position 1 of format \"\""},
        RejectedCase{"1", "format does not begin with a left parenthesis at position 2 of format \"1\""},
        RejectedCase{"no parentheses",
                     "format does not begin with a left parenthesis at position 1 of format \"no parentheses\""}));

// Every item of a format, as `dump` spells them: repeat counts in front,
// literals in apostrophes with a doubled apostrophe for one, Hollerith
// literals as the characters they carry.
struct DumpCase {
  const char* format;
  const char* items;
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.format; }

class FormatItemsTest : public testing::TestWithParam<DumpCase> {};

TEST_P(FormatItemsTest, ParseInto) {
  const DumpCase& c = GetParam();
  const fio::Format f(c.format);
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ(fio::dump(f), c.items);
}

INSTANTIATE_TEST_SUITE_P(
    Parsed, FormatItemsTest,
    testing::Values(
        DumpCase{"(a8,i4,10i6)", "A8, I4, 10I6"}, DumpCase{"(2a)", "2A"}, DumpCase{"(a)", "A"},
        DumpCase{"(12f7.2)", "12F7.2"}, DumpCase{"( 1 2 F 7 . 2 )", "12F7.2"},
        DumpCase{"(e15.8,g10.3,l1)", "E15.8, G10.3, L1"}, DumpCase{"(i4.2,e12.4e3)", "I4.2, E12.4E3"},
        DumpCase{"(T81,t10,tl3,TR2,5x)", "T81, T10, TL3, TR2, 5X"},
        DumpCase{"(a6,i4,T81,a8)", "A6, I4, T81, A8"}, DumpCase{"(1x,'a'/,$)", "1X, 'a', /, $"},
        DumpCase{"(i1:i2)", "I1, :, I2"}, DumpCase{"(bn,bz,sp,ss,s)", "BN, BZ, SP, S, S"},
        DumpCase{"(1p,e10.3,-2p,f8.3)", "1P, E10.3, -2P, F8.3"},
        DumpCase{"(31x, 7(f4.3,i3))", "31X, 7(F4.3, I3)"},
        DumpCase{"(1x,5(1x,i3,')',1x,a))", "1X, 5(1X, I3, ')', 1X, A)"},
        DumpCase{"(2(1x,2(i1)))", "2(1X, 2(I1))"}, DumpCase{"(1x,'a'//1x,'b')", "1X, 'a', /, /, 1X, 'b'"},
        DumpCase{"(3/)", "3/"}, DumpCase{"100 (1x,i3)", "1X, I3"}, DumpCase{"(i3) trailing words", "I3"},
        DumpCase{"(i3))", "I3"}, DumpCase{"(x)", "1X"},
        // Literals: a doubled delimiter stands for one; nH takes n characters.
        DumpCase{"(1x,'it''s')", "1X, 'it''s'"}, DumpCase{"(\"a\"\"b\")", "'a\"b'"},
        DumpCase{"('say \"hi\"')", "'say \"hi\"'"}, DumpCase{"(\"it's\")", "'it''s'"},
        DumpCase{"(3habc)", "'abc'"}, DumpCase{"(1h )", "' '"}, DumpCase{"(5hab,cd)", "'ab,cd'"},
        DumpCase{"(1x,'(0,1) *****)')", "1X, '(0,1) *****)'"}));

TEST(FormatParse, ReversionPointIsTheLastTopLevelGroup) {
  struct Case {
    const char* format;
    std::int32_t repeat;  // repeat count of that group; 0: whole format
    Op firstData;         // first data descriptor inside it
  };
  const Case cases[] = {
      {"(f7.4,1x,2(a,f8.6))", 2, Op::edA},
      {"(1x,5(1x,i3,')',1x,a))", 5, Op::edI},
      {"(3(1x,2(i1)))", 3, Op::edI},
      {"(i1,2(f4.1),'|',3(a,4(l1)))", 3, Op::edA},
      {"(i1,2(f4.1),'|',i2)", 2, Op::edF},
      {"(a8,i4,10i6)", 0, Op::edA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const fio::Format f(c.format);
    ASSERT_TRUE(f.ok()) << f.error();
    const auto nodes = FormatTree::nodes(f);
    const std::size_t at = FormatTree::reversion(f);
    ASSERT_LT(at, nodes.size());
    if (c.repeat == 0) {
      EXPECT_EQ(at, 0u);
      continue;
    }
    EXPECT_EQ(nodes[at].op, Op::groupBegin);
    EXPECT_EQ(nodes[at].repeat, c.repeat);
    std::size_t i = at;
    while (i < nodes.size() && !fio::is_data(nodes[i].op)) ++i;
    ASSERT_LT(i, nodes.size());
    EXPECT_TRUE(nodes[i].op == c.firstData);
  }
}

TEST(FormatParse, ReparsingReplacesTheOldFormat) {
  fio::Format f("(a8,i4,10i6,'abc')");
  ASSERT_TRUE(f.ok());
  EXPECT_FALSE(f.parse("(i3"));
  EXPECT_FALSE(f.error().empty());
  EXPECT_TRUE(FormatTree::nodes(f).empty());
  EXPECT_TRUE(f.parse("(f4.1,'x')"));
  EXPECT_TRUE(f.error().empty());
  EXPECT_EQ(fio::dump(f), "F4.1, 'x'");
}

// A Format keeps its own copy of its literals: the text it was parsed from
// may change or go away.
TEST(FormatParse, OutlivesItsSourceText) {
  std::string source = "(1x,'kept',i2,3hHol)";
  const fio::Format f(source);
  source.assign(source.size(), '#');
  source.clear();
  source.shrink_to_fit();
  EXPECT_EQ(fio::dump(f), "1X, 'kept', I2, 'Hol'");
  EXPECT_EQ(formatted_with(f, {7}), " kept 7Hol\n");
}

// The items of one format have room for the longest literal texts and the
// largest item counts a format may have; beyond them the format is refused.
TEST(FormatParse, CapacitiesAreRefusedNotOverrun) {
  std::string longLiteral = "('" + std::string(fio::Format::textCapacity + 1, 'x') + "')";
  fio::Format f;
  EXPECT_FALSE(f.parse(longLiteral));
  EXPECT_NE(f.error().find("literal text too long"), std::string::npos) << f.error();
  const std::string fits = "('" + std::string(fio::Format::textCapacity, 'x') + "')";
  EXPECT_TRUE(f.parse(fits)) << f.error();

  std::string manyItems = "(";
  for (std::size_t i = 0; i <= fio::Format::capacity; ++i) manyItems += "i1,";
  manyItems += "i1)";
  EXPECT_FALSE(f.parse(manyItems));
  EXPECT_NE(f.error().find("format too long"), std::string::npos) << f.error();
}

}  // namespace
}  // namespace varnelo::fio_test
