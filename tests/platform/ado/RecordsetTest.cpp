#include "ado/Recordset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "com/Failure.h"

namespace {

using ado::Recordset;
using ado::Variant;

// Takes the call as a function so that it runs inside the try. ADD_FAILURE records and does not
// throw, so it never reaches the catch; an exception of another type passes through to the test
// framework.
void expectFailure(std::int32_t number, const std::function<void()>& f) {
  try {
    f();
    ADD_FAILURE() << "no failure, expected " << number;
  } catch (const com::Failure& failure) {
    EXPECT_EQ(failure.number(), number);
    EXPECT_EQ(failure.description(), com::standardDescription(number));
  }
}

// The second row's null Chinese description is what the null test reads after one MoveNext.
com::Ref<Recordset> reasons() {
  return Recordset::create(
      {"ReasonCode", "Description_Chi", "Description_Eng"},
      {{"R01", "来料不良", "Incoming defect"}, {"R02", Variant::null(), "Operator error"}});
}

TEST(Recordset, WalksToTheEndAndBackToTheFirstRow) {
  auto rs = reasons();
  EXPECT_FALSE(rs->Bof());
  EXPECT_EQ(rs->RecordCount(), 2);
  std::vector<std::string> codes;
  for (; !rs->Eof(); rs->MoveNext()) codes.push_back(rs->Field("ReasonCode").toText());
  EXPECT_EQ(codes, (std::vector<std::string>{"R01", "R02"}));
  // The loop left the cursor past R02; a further step is an error, not a silent stay at the end.
  expectFailure(3021, [&] { rs->MoveNext(); });
  expectFailure(3021, [&] { (void)rs->Field(0); });

  rs->MoveFirst();
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Field(1).toText(), "来料不良");
}

TEST(Recordset, FieldNamesMatchInAnyCaseAndUnknownOnesRaise3265) {
  auto rs = reasons();
  EXPECT_EQ(rs->Field("reasoncode").toText(), "R01");
  EXPECT_EQ(rs->Field("DESCRIPTION_ENG").toText(), "Incoming defect");
  EXPECT_EQ(rs->FieldCount(), 3);
  EXPECT_EQ(rs->FieldName(2), "Description_Eng");
  expectFailure(3265, [&] { (void)rs->Field("Reason"); });
  expectFailure(3265, [&] { (void)rs->Field(3); });
  expectFailure(3265, [&] { (void)rs->Field(-1); });
  expectFailure(3265, [&] { (void)rs->FieldName(3); });
  // Two steps from the first of two rows: onto R02, then past the end.
  rs->MoveNext();
  rs->MoveNext();
  // At the end a known field is 3021, an unknown one still 3265.
  expectFailure(3021, [&] { (void)rs->Field("ReasonCode"); });
  expectFailure(3265, [&] { (void)rs->Field("Nope"); });

  // Two fields whose names differ in case alone: any spelling finds the first, also the second's
  // own spelling; a name longer than most is folded as well.
  auto twins = Recordset::create({"code", "CODE", std::string(80, 'L')}, {{"first", "second", "long"}});
  EXPECT_EQ(twins->Field("code").toText(), "first");
  EXPECT_EQ(twins->Field("CODE").toText(), "first");
  EXPECT_EQ(twins->Field("Code").toText(), "first");
  EXPECT_EQ(twins->Field(std::string(80, 'l')).toText(), "long");
  // One letter more than the 80-letter name must not match, which a lookup comparing only a prefix
  // would get wrong.
  expectFailure(3265, [&] { (void)twins->Field(std::string(81, 'l')); });
}

TEST(Recordset, NullFieldsStayNullAndShortRowsReadAsNull) {
  auto rs = Recordset::create({"A", "B"}, {{"x"}});
  EXPECT_TRUE(rs->Field("B").isNull());
  // A null raises when read as plain text, while toTextOrEmpty below turns it into "".
  expectFailure(94, [&] { (void)rs->Field("B").toText(); });

  auto withNull = reasons();
  withNull->MoveNext();
  EXPECT_TRUE(withNull->Field("Description_Chi").isNull());
  EXPECT_EQ(withNull->Field("Description_Chi").toTextOrEmpty(), "");
}

// FieldText reads as Field(name).toText() does, and FieldTextOrEmpty as toTextOrEmpty(), failures
// included, without a Variant in between.
TEST(Recordset, FieldTextsReadAsTheFieldsConvertedToText) {
  auto rs = Recordset::create({"T", "N", "Z"}, {{"来料不良", std::int64_t{42}, Variant::null()}});
  std::string converted;
  EXPECT_EQ(rs->FieldText("t", converted), "来料不良");
  EXPECT_EQ(rs->FieldText("N", converted), "42");
  EXPECT_EQ(rs->FieldTextOrEmpty("Z", converted), "");
  EXPECT_EQ(rs->FieldTextOrEmpty("T", converted), "来料不良");
  expectFailure(94, [&] { (void)rs->FieldText("Z", converted); });
  expectFailure(3265, [&] { (void)rs->FieldTextOrEmpty("Nope", converted); });
  rs->MoveNext();
  expectFailure(3021, [&] { (void)rs->FieldText("T", converted); });
  expectFailure(3265, [&] { (void)rs->FieldText("Nope", converted); });
}

TEST(Recordset, EmptyRecordsetIsAtBothEnds) {
  auto rs = Recordset::create({"NEXTVAL"}, {});
  EXPECT_TRUE(rs->Eof());
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(rs->RecordCount(), 0);
  expectFailure(3021, [&] { (void)rs->Field("NEXTVAL"); });
  expectFailure(3021, [&] { rs->MoveNext(); });
  // Unlike MoveNext, MoveFirst on no rows raises nothing and leaves the cursor at the end.
  rs->MoveFirst();
  EXPECT_TRUE(rs->Eof());
}

TEST(Recordset, RefusesRowsWiderThanItsFields) {
  EXPECT_THROW(Recordset::create({"A"}, {{"x", "y"}}), com::Failure);
  Recordset::Rows cut(2);
  cut.addText("only one value");
  EXPECT_THROW(Recordset::create({"A", "B"}, std::move(cut)), com::Failure);
}

// The rows are kept compactly and each read gives the value back as it was put in, of every kind;
// texts of every length, a text longer than a storage block too, keep their bytes. A value read
// stays as it was while other fields are read, and is the next row's once the cursor has moved.
TEST(Recordset, KeepsEveryKindOfValueAsItWasPutIn) {
  const std::string huge(200000, 'h');
  const std::vector<Variant> values = {Variant(),
                                       Variant::null(),
                                       Variant(true),
                                       Variant(false),
                                       Variant(std::int64_t{-9007199254740993}),
                                       Variant(0.1),
                                       Variant(""),
                                       Variant("中文 and ASCII"),
                                       Variant(huge)};
  Recordset::Rows rows(1);
  for (const Variant& value : values) rows.add(value);
  auto rs = Recordset::create({"V"}, std::move(rows));
  ASSERT_EQ(rs->RecordCount(), static_cast<std::int32_t>(values.size()));
  for (const Variant& expected : values) {
    EXPECT_EQ(rs->Field(0), expected) << expected.toTextOrEmpty().substr(0, 20);
    rs->MoveNext();
  }

  auto pairs = Recordset::create({"A", "B"}, {{"a1", "b1"}, {"a2", std::int64_t{2}}});
  const Variant& a = pairs->Field("A");
  EXPECT_EQ(pairs->Field("B").toText(), "b1");
  EXPECT_EQ(a.toText(), "a1");
  pairs->MoveNext();
  EXPECT_EQ(pairs->Field("A").toText(), "a2");
  EXPECT_EQ(pairs->Field("B").toInteger(), 2);
}

}  // namespace
