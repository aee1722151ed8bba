/*
 * Exercises the in-memory dataset. Columns are defined first, either by setFieldDefs followed by
 * createDataSet or by opening a query whose columns and rows are copied in. Rows are added with
 * append, setField and post (or dropped with cancel) and read back by moving the cursor with
 * first, next and eof. Each posted value is converted to its column's type, and a row that leaves
 * a required column null or cannot be converted is refused. locate searches one column by text
 * regardless of letter case, and close keeps the definitions but stops appends.
 */
#include "platform/firebird/MemDataset.h"

#include <gtest/gtest.h>

#include "platform/firebird/Query.h"
#include "support/FirebirdTestDb.h"

namespace {

using platform::firebird::FieldType;
using platform::firebird::Variant;

// ID is the only column with the required flag set (the fifth initializer). VALOR has scale -2, so
// its values keep two decimal places. DefinitionsCopyAndCloseKeepsThem compares a copied dataset's
// definitions against a fresh call of this function.
std::vector<platform::firebird::FieldDef> sampleDefs() {
  return {{"ID", FieldType::Integer, 0, 0, true},
          {"NOME", FieldType::Text, 40},
          {"VALOR", FieldType::Decimal, 0, -2},
          {"QUANDO", FieldType::TimeStamp},
          {"NOTA", FieldType::Blob}};
}

class MemDatasetTest : public ::testing::Test {
 protected:
  // setFieldDefs has to come before createDataSet; as DefinitionsCopyAndCloseKeepsThem shows,
  // createDataSet on a dataset with no definitions throws.
  void SetUp() override {
    ds.setFieldDefs(sampleDefs());
    ds.createDataSet();
  }
  // Sets every column by index in definition order and then posts. Omitted arguments are null
  // Variants, so VALOR, QUANDO and NOTA stay null unless they are given.
  void add(Variant id, Variant nome, Variant valor = {}, Variant quando = {}, Variant nota = {}) {
    ds.append();
    ds.setField(0, id);
    ds.setField(1, nome);
    ds.setField(2, valor);
    ds.setField(3, quando);
    ds.setField(4, nota);
    ds.post();
  }
  platform::firebird::MemDataset ds;
};

// Filled straight from a query: every row with the statement's columns,
// kept after the query is gone; a query that cannot open leaves the dataset
// closed, without the rows of its earlier fill.
TEST(MemDatasetFromQuery, TakesEveryRowAndKeepsThemAfterTheQueryIsGone) {
  testing_support::FirebirdTestDb db;
  db.exec({"create table t (id integer not null, nome varchar(10))", "insert into t values (1, 'um')",
           "insert into t values (2, null)"});
  testing_support::FirebirdTestDb::Connection conn(db.connectionString());
  platform::firebird::MemDataset ds;
  {
    platform::firebird::Query q(conn.db);
    q.setSQL("select id, nome from t order by id");
    // open(q) opens the query, copies its column definitions (including the not-null flag of id)
    // and all its rows, then closes q, so the rows outlive the block that held the query.
    ds.open(q);
    EXPECT_FALSE(q.active());  // the dataset closed the query it opened
  }
  ASSERT_TRUE(ds.active());
  EXPECT_EQ(ds.recordCount(), 2);
  EXPECT_EQ(ds.fieldAsText("NOME"), "um");
  ds.next();
  // The null nome of row 2 reads back as an empty string through fieldAsText.
  EXPECT_EQ(ds.fieldAsText("NOME"), "");
  EXPECT_TRUE(ds.fieldDefs()[0].required);

  // The values of one row are read into those of the row before: texts
  // and blobs of every length, converted or not, and nulls between them.
  db.exec({"create table textos (n integer, v varchar(60) character set none, b blob sub_type text)",
           "insert into textos values (1, 'uma descrição bem mais longa que as outras', 'observação longa do registro')",
           "insert into textos values (2, 'a', 'b')", "insert into textos values (3, null, null)",
           "insert into textos values (4, 'médio', 'çã')"});
  {
    platform::firebird::Query q(conn.db);
    q.setSQL("select v, b from textos order by n");
    // Opening the same dataset again replaces the earlier columns and rows with those of the new
    // statement: four rows are read below, not six.
    ds.open(q);
  }
  std::vector<std::string> read;
  // Each row becomes "V|B". The third row, with both values null, gives only the separator.
  for (ds.first(); !ds.eof(); ds.next()) read.push_back(ds.fieldAsText("V") + "|" + ds.fieldAsText("B"));
  EXPECT_EQ(read, (std::vector<std::string>{"uma descrição bem mais longa que as outras|observação longa do registro",
                                            "a|b", "|", "médio|çã"}));

  platform::firebird::Query missing(conn.db);
  missing.setSQL("select id from no_such_table");
  // A statement that fails to prepare throws from open and leaves the dataset inactive with zero
  // rows, no longer holding the four rows of the previous fill.
  EXPECT_THROW(ds.open(missing), platform::firebird::Error);
  EXPECT_FALSE(ds.active());
  EXPECT_EQ(ds.recordCount(), 0);
}

// Right after createDataSet the dataset is active but empty: eof is true at once, fields read as
// null, and fieldAsText finds NOME by the lower-case name.
TEST_F(MemDatasetTest, StartsEmptyWithItsColumns) {
  EXPECT_TRUE(ds.active());
  EXPECT_TRUE(ds.eof());
  EXPECT_EQ(ds.recordCount(), 0);
  EXPECT_EQ(ds.fieldName(1), "NOME");
  EXPECT_TRUE(ds.field(0).isNull());
  EXPECT_EQ(ds.fieldAsText("nome"), "");
}

TEST_F(MemDatasetTest, PostedRowsKeepTheirValuesAndTypes) {
  platform::firebird::TimeStamp ts{{2024, 2, 1}, {9, 5, 3, 70}};
  // The decimal 1234 with exponent -2 stands for 12.34, and a 300000-character text goes into the
  // blob column NOTA.
  add(1, "um", platform::firebird::Decimal{1234, -2}, ts, std::string(300000, 'x'));
  add(2, "dois");
  EXPECT_EQ(ds.recordCount(), 2);
  EXPECT_EQ(ds.field(0), Variant(2));  // the posted row is current
  ds.first();
  EXPECT_EQ(ds.field(0), Variant(1));
  EXPECT_EQ(ds.field(1), Variant("um"));
  EXPECT_EQ(ds.field(2), Variant(platform::firebird::Decimal{1234, -2}));
  EXPECT_EQ(ds.field(3), Variant(ts));
  EXPECT_EQ(ds.field(4).text().size(), 300000u);
  ds.next();
  EXPECT_FALSE(ds.eof());
  EXPECT_TRUE(ds.field(2).isNull());
  EXPECT_EQ(ds.fieldAsText("VALOR"), "");
  ds.next();
  EXPECT_TRUE(ds.eof());
}

// cancel discards the row still being appended, and the cursor returns to the last posted row,
// whose ID is 1.
TEST_F(MemDatasetTest, CancelDropsTheAppendedRow) {
  add(1, "um");
  ds.append();
  ds.setField(0, 2);
  ds.cancel();
  EXPECT_EQ(ds.recordCount(), 1);
  EXPECT_EQ(ds.field(0), Variant(1));
}

// Two posts fail: first because ID, the only required column, is left null, then because VALOR
// gets a text that does not convert to a decimal. Each is cancelled, and the one good row added
// afterwards is the only row counted.
TEST_F(MemDatasetTest, FailedPostLeavesTheColumnsEven) {
  ds.append();
  ds.setField(1, "sem id");
  EXPECT_THROW(ds.post(), std::runtime_error);  // required field left null
  ds.cancel();
  ds.append();
  ds.setField(0, 7);
  ds.setField(2, "não é número");
  EXPECT_THROW(ds.post(), std::runtime_error);
  ds.cancel();
  // A whole row at once is refused the same way, and for a wrong count.
  EXPECT_THROW(ds.appendRecord({Variant(), "sem id", {}, {}, {}}), std::runtime_error);
  EXPECT_THROW(ds.appendRecord({8, "não é número", "x", {}, {}}), std::runtime_error);
  // A single value for five columns is refused because of the count alone.
  EXPECT_THROW(ds.appendRecord({9}), std::runtime_error);
  add(3, "três");
  ds.first();
  EXPECT_EQ(ds.recordCount(), 1);
  EXPECT_EQ(ds.fieldAsText("nome"), "três");
}

// locate compares whole values without regard to case, accented letters included (Ç matches ç).
// The prefix "dat" does not match "DATA", an integer column matches its text form "3", and an
// unknown column name throws, as it does in fieldAsText.
TEST_F(MemDatasetTest, LocateIgnoresLetterCaseIncludingAccents) {
  add(1, "Configuração");
  add(2, "DATA");
  add(3, Variant());
  EXPECT_TRUE(ds.locate("NOME", "CONFIGURAÇÃO"));
  EXPECT_EQ(ds.field(0), Variant(1));
  EXPECT_TRUE(ds.locate("nome", "data"));
  EXPECT_EQ(ds.field(0), Variant(2));
  EXPECT_FALSE(ds.locate("NOME", "dat"));
  EXPECT_TRUE(ds.locate("ID", "3"));
  EXPECT_THROW(ds.locate("FALTA", "x"), std::runtime_error);
  EXPECT_THROW(ds.fieldAsText("FALTA"), std::runtime_error);
}

// copyFieldDefs takes only the definitions. close keeps them, so fieldCount stays 5, but an
// inactive dataset refuses append.
TEST_F(MemDatasetTest, DefinitionsCopyAndCloseKeepsThem) {
  platform::firebird::MemDataset copy;
  copy.copyFieldDefs(ds);
  EXPECT_EQ(copy.fieldDefs(), sampleDefs());
  add(1, "um");
  ds.close();
  EXPECT_FALSE(ds.active());
  EXPECT_EQ(ds.fieldCount(), 5);
  EXPECT_THROW(ds.append(), std::runtime_error);
  platform::firebird::MemDataset empty;
  EXPECT_THROW(empty.createDataSet(), std::runtime_error);
}

// post converts each value to its column type: the text "42" becomes the integer 42, the integer
// 17 becomes the text "17", and 1.5 becomes Decimal{150, -2}. The value 1 << 40 is refused by the
// Integer column, so post throws.
TEST_F(MemDatasetTest, ValuesAreConvertedToTheColumnType) {
  add("42", 17, 1.5, platform::firebird::TimeStamp{{2024, 1, 2}, {}});
  EXPECT_EQ(ds.field(0), Variant(42));
  EXPECT_EQ(ds.field(1), Variant("17"));
  EXPECT_EQ(ds.field(2), Variant(platform::firebird::Decimal{150, -2}));
  ds.append();
  ds.setField(0, int64_t{1} << 40);
  EXPECT_THROW(ds.post(), std::runtime_error);
}

}  // namespace

// Enough rows to fill several blocks of cells and chunks of text bytes, with
// texts that run over a chunk's end, empty texts and nulls among them.
TEST(MemDatasetStorageTest, EveryRowReadsBackAcrossBlocksAndChunks) {
  // Edge cases are chosen by remainder, and the null check runs first. So n=997 gives null (997 %
  // 7 == 3), n=5 gives an empty text, n=0 gives 300000 copies of 'a', and n=1994 gives 301994
  // copies of 's'. The other rows get "linha n" followed by n % 50 x's.
  auto textOf = [](int n) -> Variant {
    if (n % 7 == 3) return {};
    if (n % 11 == 5) return std::string();
    if (n % 997 == 0) return std::string(300000 + n, static_cast<char>('a' + n % 26));
    return "linha " + std::to_string(n) + std::string(n % 50, 'x');
  };
  // A null when n % 5 == 1, otherwise n * 1000003 as a 64-bit value; row 9999 gives 9999029997,
  // which exercises the BigInt column beyond 32 bits.
  auto numberOf = [](int n) -> Variant { return n % 5 == 1 ? Variant() : Variant(int64_t{n} * 1000003); };
  platform::firebird::MemDataset ds;
  // TEXTO is declared with length 400000, so the longest generated text (301994 characters at
  // n=1994) fits.
  ds.setFieldDefs({{"ID", FieldType::Integer}, {"TEXTO", FieldType::Text, 400000}, {"N", FieldType::BigInt},
                   {"NOTA", FieldType::Blob}});
  ds.createDataSet();
  constexpr int kRows = 10000;
  for (int n = 0; n < kRows; ++n) {
    ds.append();
    ds.setField(0, n);
    ds.setField(1, textOf(n));
    ds.setField(2, numberOf(n));
    // NOTA gets the next row's text, so nulls and empty texts land on different rows in the two
    // text columns.
    ds.setField(3, textOf(n + 1));
    ds.post();
  }
  ASSERT_EQ(ds.recordCount(), kRows);
  int n = 0;
  for (ds.first(); !ds.eof(); ds.next(), ++n) {
    ASSERT_EQ(ds.field(0), Variant(n));
    ASSERT_EQ(ds.field(1), textOf(n)) << "row " << n;
    ASSERT_EQ(ds.field(2), numberOf(n)) << "row " << n;
    // NOTA is compared through fieldAsText, where a null reads as the same empty text as asText
    // gives.
    ASSERT_EQ(ds.fieldAsText("NOTA"), textOf(n + 1).asText()) << "row " << n;
  }
  EXPECT_EQ(n, kRows);
  // 9998 % 50 is 48, so the search text is "LINHA 9998" followed by 48 X's. It finds row 9998 even
  // though the stored text is lower-case.
  EXPECT_TRUE(ds.locate("TEXTO", "LINHA 9998" + std::string(9998 % 50, 'X')));
  EXPECT_EQ(ds.field(0), Variant(9998));
}
