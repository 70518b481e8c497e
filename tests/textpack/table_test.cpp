// The table file's rules, decoding by the longest key, and the fewest-bytes
// encoding, on the engine itself.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"
#include "tests/textpack/textpack_rows.h"
#include "textpack/steps.h"

namespace {

using rows::bytes;

struct TableRow {
    std::string name;
    std::string table;
    std::string bytes;    // decoded to the first end token
    std::string decoded;  // or the refusal of the table
    // Decides how decoded is read: as the text of the bytes, or as the exact message of
    // parse_table. Rows that set it leave bytes empty, since nothing is decoded.
    bool refused = false;
};

// googletest finds this by the row's namespace and prints the name in a failure instead of dumping
// the row's raw bytes.
void PrintTo(const TableRow& r, std::ostream* os) { *os << r.name; }

// Bytes that cannot be shown as text come back as <$XX>. $F0 with a count of 2 takes 05 and 0A as
// parameters, so only the second 0A is an A; cut off after one parameter, F0 and 05 are each
// written as an escape. Byte 23 is # in the middle of a line but <$23> at its start, where # would
// read as a directive. Line numbers in the refusals count comment lines too.
const std::vector<TableRow> tables = {
    {"longest key", "81=A\n8140=B\n40=C\n", bytes({0x81, 0x40, 0x81, 0x40, 0x40}), "BBC"},
    {"end token closes the string", "0A=A\n/FF=<END>\n", bytes({0x0A, 0xFF, 0x0A}), "A<END>"},
    {"line break with text is layout", "0A=A\n*FE=<LINE>\n", bytes({0x0A, 0xFE, 0x0A}), "A<LINE>\nA"},
    {"line break without text is the break", "0A=A\n*FE\n", bytes({0x0A, 0xFE, 0x0A}), "A\nA"},
    {"linked entry and its parameters", "0A=A\n$F0=<COLOR>,2\n", bytes({0xF0, 0x05, 0x0A, 0x0A}), "<COLOR><$05><$0A>A"},
    {"linked entry cut by the end", "0A=A\n$F0=<COLOR>,2\n", bytes({0x0A, 0xF0, 0x05}), "A<$F0><$05>"},
    {"byte without an entry", "0A=A\n", bytes({0x0B, 0x0A}), "<$0B>A"},
    {"text is everything after the first =", "20= \n3D==\n0A=A B\n", bytes({0x20, 0x3D, 0x0A}), " =A B"},
    {"byte-order mark, CR LF and comments", "\xEF\xBB\xBF# a comment\r\n0a=A\r\n\r\n", bytes({0x0A}), "A"},
    {"a directive's mark at a line's start is its byte", "23=#\n0A=A\n*FE=<LINE>\n",
     bytes({0x23, 0x0A, 0x23, 0xFE, 0x23}), "<$23>A#<LINE>\n<$23>"},
    {"multi-byte text", "0A=あ\n0B=ア\n", bytes({0x0A, 0x0B}), "あア"},
    {"empty text", "0A=A\n0B=\n", {}, "line 2: an empty text (HEX=): give the entry a text", true},
    {"no equals sign", "0A\n", {}, "line 1: an empty text (HEX=): give the entry a text", true},
    {"key given twice", "0A=A\n# x\n0a=B\n", {}, "line 3: the key 0a is given twice (first on line 1)", true},
    {"end token without bytes",
     "0A=A\n/<END>\n",
     {},
     "line 2: an end token without bytes (/TEXT): give its bytes, as /FF=<END>",
     true},
    {"not UTF-8",
     "0A=A\n82A0=\x82\xA0\n",
     {},
     "line 2: the table is not UTF-8: convert it with iconv -f SHIFT_JIS -t UTF-8",
     true},
    {"table name",
     "@1\n0A=A\n",
     {},
     "line 1: table switching (@ and ! lines) and old kana marks are not read: take the line out, or write the kana "
     "it makes as entries",
     true},
    {"table switch",
     "0A=A\n!F0=<T>,<@2>:1\n",
     {},
     "line 2: table switching (@ and ! lines) and old kana marks are not read: take the line out, or write the kana "
     "it makes as entries",
     true},
    {"odd key",
     "ABC=x\n",
     {},
     "line 1: not an entry: HEX=text, the key an even number of hexadecimal digits, is expected",
     true},
    {"linked entry without its count",
     "$F0=<C>\n",
     {},
     "line 1: a linked entry is $HEX=label,N: its label and its bytes of parameters",
     true},
    {"no entries", "# nothing\n", {}, "the table has no entries", true},
};

class Tables : public ::testing::TestWithParam<TableRow> {};
TEST_P(Tables, Row) {
    const TableRow& r = GetParam();
    textpack::Table table;
    // An empty result means the table was accepted; otherwise it holds the refusal's text.
    const auto refused = textpack::parse_table(r.table, table);
    if (r.refused) {
        // An assertion that ends the test, because the next line reads the value.
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, r.decoded);
        return;
    }
    ASSERT_FALSE(refused.has_value()) << *refused;
    // The bytes after the first end token are not decoded: 0A FF 0A gives A<END>. Without an end
    // token, decoding runs to the last byte.
    EXPECT_EQ(textpack::decode(table, r.bytes, true).text, r.decoded);
}
// googletest needs a distinct name for each parameter, so two rows must not share one.
INSTANTIATE_TEST_SUITE_P(Rows, Tables, ::testing::ValuesIn(tables), kit::test::RowName{});

struct EncodeRow {
    std::string name;
    std::string table;
    std::string text;
    std::string bytes;  // the encoding, or empty when there is none
    // Where in text the encoding fails: 2 for the É of ABÉ, npos when an end token comes too
    // early. 0 is a real position as well, so it is compared only in rows without bytes.
    std::size_t stuck = 0;
};

void PrintTo(const EncodeRow& r, std::ostream* os) { *os << r.name; }

// AB and BCD overlap on purpose. For ABCD, taking AB first leaves C and D, 04 03 06, while A and
// BCD make 01 05, one byte fewer.
const std::string dictionary = "01=A\n02=B\n03=C\n06=D\n04=AB\n05=BCD\n/FF=<END>\n";

// The shortest encoding counts only if it decodes to the same text. xyz as 01 02 03 would be
// shortest but reads back as Q, so the longer 01 04 05 06 is expected. Both <END> entries of
// another row cost one byte, and the one marked as end token, FF, has to win.
const std::vector<EncodeRow> encodings = {
    // Greedy takes AB, C, D: four bytes with the end.
    {"fewest bytes, not greedy", dictionary, "ABCD<END>", bytes({0x01, 0x05, 0xFF})},
    {"an escape is its byte", dictionary, "A<$7F>B<END>", bytes({0x01, 0x7F, 0x02, 0xFF})},
    // 81 40 would read back as B.
    {"no key that reads back as a longer one", "81=A\n82=A\n8140=B\n40=C\n/FF=<END>\n", "AC<END>",
     bytes({0x82, 0x40, 0xFF})},
    {"the end token stands last", "01=A\n/FF=<END>\n02=<END>\n", "A<END>", bytes({0x01, 0xFF})},
    // 01 02 03 would read back as Q: a key shorter than the look past it
    // must still be read to its end.
    {"no key that reads back as a longer one, two bytes past it", "01=x\n02=y\n03=z\n010203=Q\n040506=yz\n/FF=<END>\n",
     "xyz<END>", bytes({0x01, 0x04, 0x05, 0x06, 0xFF})},
    {"a character no entry encodes", dictionary, "ABÉ<END>", {}, 2},
    {"a linked entry takes its parameters", "01=A\n$F0=<W>,1\n/FF=<END>\n", "<W><$03>A<END>",
     bytes({0xF0, 0x03, 0x01, 0xFF})},
    {"a linked entry without its parameters", "01=A\n$F0=<W>,1\n/FF=<END>\n", "<W>A<END>", {}, 0},
    {"an end token before the end", dictionary, "A<END>B<END>", {}, std::string::npos},
};

class Encodings : public ::testing::TestWithParam<EncodeRow> {};
TEST_P(Encodings, Row) {
    const EncodeRow& r = GetParam();
    textpack::Table table;
    ASSERT_FALSE(textpack::parse_table(r.table, table).has_value());
    const textpack::Encoded e = textpack::encode(table, r.text, true);
    // Empty bytes stand for a failed encoding, so a row cannot expect a success that yields no
    // bytes.
    if (r.bytes.empty()) {
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.stuck, r.stuck);
        return;
    }
    ASSERT_TRUE(e.ok) << "stuck at " << e.stuck;
    EXPECT_EQ(e.bytes, r.bytes);
    // Decoding the result must give the row's text again, which holds the encoder to the decoder's
    // longest-key rule: 81 40 for AC would come back as B.
    EXPECT_EQ(textpack::script_text(table, textpack::decode(table, e.bytes, true).text), r.text);
}
INSTANTIATE_TEST_SUITE_P(Rows, Encodings, ::testing::ValuesIn(encodings), kit::test::RowName{});

}  // namespace
