/*
 * Checks how AdMessage::parse and AiAdMessage::parse turn JSON text into records, and what they
 * log while doing so. Two full sample texts are compared with the resulting records member by
 * member. Faults come in two grades: text that is no usable configuration yields no record and one
 * error, while a bad member in good text falls back to its default with a warning. The fault
 * tables are parameterised, and a Reader value in each row picks the parser. A test that judges
 * the log sets up a dt::LogCapture ahead of the parse, because silence or the number of lines is
 * part of the expected result.
 */
#include "game/ads/ad_config.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"

namespace {

// The five maximum counts run 9, 8, 7, 6, 5, so a value read into its neighbour's field fails the
// test. The lists cover an empty one, a negative number and the largest int32. SomethingNew is a
// member the record does not have, and the second entry gives nothing but its AppID.
const char* kAdConfig = R"({
  "Type": 1,
  "BGColor": {"r": 10, "g": 20, "b": 30, "a": 255},
  "PosterNum": 4,
  "AppMaxNum": 9, "GoogleMaxNum": 8, "AmazonMaxNum": 7, "HuaWeiMaxNum": 6, "OthersMaxNum": 5,
  "PosterList": [101, 102, 103],
  "GoogleList": [102], "AppleList": [103, 101], "AmazonList": [], "HuaWeiList": [-7],
  "OthersList": [2147483647],
  "ADItemMessages": [
    {"AppID": 101, "SortID": 3, "Version": 2, "RandomAd": true, "RandomAdPoster": false,
     "IconChineseName": "恐龙", "IconEnglishName": "Dino",
     "AppleAdd": "a", "GoogleAdd": "g", "AmazonAdd": "m", "HuaWeiAdd": "h", "OthersAdd": "o",
     "TitleButtonTexNameEn": "t_en", "TitleButtonTexNameCn": "t_cn",
     "BigAdTexName": "big", "IconAdTexName": "icon",
     "BigAdTexHeightEn": 1, "BigAdTexHeightCn": 2, "IconAdTexHeightEn": 3, "IconAdTexHeightCn": 4,
     "SomethingNew": {"ignored": [1, 2]}},
    {"AppID": 102}
  ]
})";

// The eight lists per store in the entry hold different numbers, 1 to 8 with a 9 beside the last,
// so two lists swapped by the reader cannot go unnoticed.
const char* kAdTopConfig = R"({
  "Type": 1,
  "BGColor": {"r": 1, "g": 2, "b": 3, "a": 4},
  "MaxNum": 3,
  "_GeneralMode": true,
  "_GeneralAdType": 1,
  "_GeneralFixedAdList": [5, 6, 7],
  "_GeneralSmartAdList": [8],
  "ADUnitMessages": [
    {"AppID": 5, "SortID": 1, "Version": 3, "ChineseName": "甲", "EnglishName": "A",
     "AppleAdd": "a", "GoogleAdd": "g", "AmazonAdd": "m", "HuaWeiAdd": "h", "iconName": "i5",
     "AppleSmartAdList": [1], "AppleFixedAdList": [2], "GoogleSmartAdList": [3],
     "GoogleFixedAdList": [4], "AmazonSmartAdList": [5], "AmazonFixedAdList": [6],
     "HuaWeiSmartAdList": [7], "HuaWeiFixedAdList": [8, 9]}
  ]
})";

TEST(AdConfig, ReadsEveryMemberOfAdConfig) {
    dt::LogCapture log;
    auto m = AdMessage::parse(kAdConfig, "server AdConfig.json");
    ASSERT_TRUE(m);
    // Silence matters as much as the values: the unknown SomethingNew, the empty AmazonList and
    // the negative id must not raise a warning.
    EXPECT_TRUE(log.entries().empty());

    EXPECT_EQ(m->Type, 1);
    EXPECT_EQ(m->BGColor, (AdColor{10, 20, 30, 255}));
    EXPECT_EQ(m->PosterNum, 4);
    EXPECT_EQ(m->AppMaxNum, 9);
    EXPECT_EQ(m->GoogleMaxNum, 8);
    EXPECT_EQ(m->AmazonMaxNum, 7);
    EXPECT_EQ(m->HuaWeiMaxNum, 6);
    EXPECT_EQ(m->OthersMaxNum, 5);
    EXPECT_EQ(m->PosterList, (std::vector<int32_t>{101, 102, 103}));
    EXPECT_EQ(m->GoogleList, (std::vector<int32_t>{102}));
    // 103 before 101 shows that a list keeps the order of the text and is not sorted.
    EXPECT_EQ(m->AppleList, (std::vector<int32_t>{103, 101}));
    EXPECT_TRUE(m->AmazonList.empty());
    EXPECT_EQ(m->HuaWeiList, (std::vector<int32_t>{-7}));
    EXPECT_EQ(m->OthersList, (std::vector<int32_t>{2147483647}));

    // Asserted rather than expected, because the entries are indexed below and a short list must
    // end the test first.
    ASSERT_EQ(m->ADItemMessages.size(), 2u);
    // Starts from the defaults and sets what the text gives. RandomAdPoster is left alone, so the
    // comparison also relies on its default being false, as in the text.
    AdItemMessage want;
    want.AppID = 101;
    want.SortID = 3;
    want.Version = 2;
    want.RandomAd = true;
    want.IconChineseName = "恐龙";
    want.IconEnglishName = "Dino";
    want.AppleAdd = "a";
    want.GoogleAdd = "g";
    want.AmazonAdd = "m";
    want.HuaWeiAdd = "h";
    want.OthersAdd = "o";
    want.TitleButtonTexNameEn = "t_en";
    want.TitleButtonTexNameCn = "t_cn";
    want.BigAdTexName = "big";
    want.IconAdTexName = "icon";
    want.BigAdTexHeightEn = 1;
    want.BigAdTexHeightCn = 2;
    want.IconAdTexHeightEn = 3;
    want.IconAdTexHeightCn = 4;
    EXPECT_EQ(m->ADItemMessages[0], want);

    AdItemMessage sparse;  // only AppID given: everything else at its default
    sparse.AppID = 102;
    EXPECT_EQ(m->ADItemMessages[1], sparse);
}

TEST(AdConfig, ReadsEveryMemberOfAdTopConfig) {
    dt::LogCapture log;
    auto m = AiAdMessage::parse(kAdTopConfig, "server AdTopConfig.json");
    ASSERT_TRUE(m);
    EXPECT_TRUE(log.entries().empty());

    EXPECT_EQ(m->Type, 1);
    EXPECT_EQ(m->BGColor, (AdColor{1, 2, 3, 4}));
    EXPECT_EQ(m->MaxNum, 3);
    EXPECT_TRUE(m->_GeneralMode);
    EXPECT_EQ(m->_GeneralAdType, 1);
    EXPECT_EQ(m->_GeneralFixedAdList, (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(m->_GeneralSmartAdList, (std::vector<int32_t>{8}));

    ASSERT_EQ(m->ADUnitMessages.size(), 1u);
    const AdUnitMessage& u = m->ADUnitMessages[0];
    EXPECT_EQ(u.AppID, 5);
    EXPECT_EQ(u.SortID, 1);
    EXPECT_EQ(u.Version, 3);
    EXPECT_EQ(u.ChineseName, "甲");
    EXPECT_EQ(u.EnglishName, "A");
    EXPECT_EQ(u.AppleAdd, "a");
    EXPECT_EQ(u.GoogleAdd, "g");
    EXPECT_EQ(u.AmazonAdd, "m");
    EXPECT_EQ(u.HuaWeiAdd, "h");
    EXPECT_EQ(u.iconName, "i5");
    EXPECT_EQ(u.AppleSmartAdList, (std::vector<int32_t>{1}));
    EXPECT_EQ(u.AppleFixedAdList, (std::vector<int32_t>{2}));
    EXPECT_EQ(u.GoogleSmartAdList, (std::vector<int32_t>{3}));
    EXPECT_EQ(u.GoogleFixedAdList, (std::vector<int32_t>{4}));
    EXPECT_EQ(u.AmazonSmartAdList, (std::vector<int32_t>{5}));
    EXPECT_EQ(u.AmazonFixedAdList, (std::vector<int32_t>{6}));
    EXPECT_EQ(u.HuaWeiSmartAdList, (std::vector<int32_t>{7}));
    EXPECT_EQ(u.HuaWeiFixedAdList, (std::vector<int32_t>{8, 9}));
}

TEST(AdConfig, MissingAndNullMembersKeepTheirDefaults) {
    dt::LogCapture log;
    // Lists and colours absent, a null member, names in the wrong case (which count as absent).
    auto ad = AdMessage::parse(R"({"type": 5, "PosterNum": null, "ADItemMessages": [{}]})", "a");
    ASSERT_TRUE(ad);
    // The expected record is a default one plus a single default entry, since an empty object in
    // the list still counts as an entry. The lower-case "type": 5 must leave Type untouched.
    AdMessage wantAd;
    wantAd.ADItemMessages.resize(1);
    EXPECT_EQ(*ad, wantAd);

    auto top = AiAdMessage::parse(R"({"Type": 2, "ADUnitMessages": [{"AppID": 9}]})", "b");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->Type, 2);
    EXPECT_TRUE(top->_GeneralFixedAdList.empty());
    EXPECT_TRUE(top->_GeneralSmartAdList.empty());
    ASSERT_EQ(top->ADUnitMessages.size(), 1u);
    EXPECT_EQ(top->ADUnitMessages[0].AppID, 9);
    EXPECT_TRUE(top->ADUnitMessages[0].GoogleFixedAdList.empty());

    // An empty object is a valid configuration with all members absent, unlike an empty array,
    // which is refused further down.
    EXPECT_EQ(*AiAdMessage::parse("{}", "c"), AiAdMessage{});
    // Absent and null members are normal input and stay silent; a member of the wrong type is what
    // earns a warning.
    EXPECT_TRUE(log.entries().empty());
}

TEST(AdConfig, AcceptsLeadingByteOrderMarkAndInt32Limits) {
    // An ordinary literal, not a raw one, because the three mark bytes need escapes. The last
    // escape ends at the brace, which is no hex digit. Both int32 limits are themselves accepted;
    // the values one step beyond them are refused in the HostileNumbers rows.
    auto m = AdMessage::parse("\xEF\xBB\xBF{\"Type\": -2147483648, \"PosterNum\": 2147483647}", "bom");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Type, INT32_MIN);
    EXPECT_EQ(m->PosterNum, INT32_MAX);
}

// Lets one table hold rows for both parsers, whose results have different types.
enum class Reader { Ad, Top };

struct BadCase {
    Reader reader;
    const char* text;
    const char* inLog;  // the part of the log line that says what is wrong
};

class AdConfigRejects : public testing::TestWithParam<BadCase> {};

// Text that is no configuration gives no record and exactly one error line naming the source
// and the fault.
TEST_P(AdConfigRejects, WithOneLogLine) {
    const BadCase& c = GetParam();
    dt::LogCapture log;
    // has_value() reduces the two result types to bool, which gives both branches of the
    // conditional a common type.
    bool parsed = c.reader == Reader::Ad ? AdMessage::parse(c.text, "cache/AD/x.json").has_value()
                                         : AiAdMessage::parse(c.text, "cache/AD/x.json").has_value();
    EXPECT_FALSE(parsed);
    // Must stop the test on failure, as the first entry is read right after.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, dt::LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find("cache/AD/x.json"), std::string::npos);
    EXPECT_NE(log.entries()[0].text.find(c.inLog), std::string::npos) << log.entries()[0].text;
}

// One bad member in a file that is otherwise good: the member reads as its default (the record
// equals that of the same file without it), the rest is read, and one warning names the source
// and the member.
struct BadMember {
    Reader reader;
    const char* bad;      // the bad member, as JSON text
    const char* without;  // what is left of it when it is dropped ("" for the whole member)
    const char* inLog;
};

class AdConfigBadMember : public testing::TestWithParam<BadMember> {};

TEST_P(AdConfigBadMember, ReadsAsItsDefaultWithOneWarning) {
    const BadMember& c = GetParam();
    // Each variant holds a 7 and one entry. The member under test is put in front of them, so they
    // are read only if the parser carries on past the fault.
    const std::string good = c.reader == Reader::Ad ? R"("PosterNum": 7, "ADItemMessages": [{"AppID": 3}])"
                                                    : R"("MaxNum": 7, "ADUnitMessages": [{"AppID": 3}])";
    // For the member "Type": 1.5 this gives {"Type": 1.5, "PosterNum": 7, ...}. An empty member
    // gives just the good part in braces, because a leading comma would make the text invalid
    // JSON.
    auto text = [&](const char* member) {
        return "{" + (std::string(member).empty() ? good : std::string(member) + ", " + good) + "}";
    };
    dt::LogCapture log;
    if (c.reader == Reader::Ad) {
        auto got = AdMessage::parse(text(c.bad), "srv/AdConfig.json");
        ASSERT_TRUE(got);
        // Counted before the reference text is parsed below, since the same capture is still
        // active and would take in lines from that parse too.
        ASSERT_EQ(log.entries().size(), 1u);
        // Comparing whole records shows that the bad member has changed nothing else.
        EXPECT_EQ(got, AdMessage::parse(text(c.without), "x"));
        // The equality alone would also hold if both parses had stopped early, so a member behind
        // the fault is checked by value.
        EXPECT_EQ(got->PosterNum, 7);
    } else {
        auto got = AiAdMessage::parse(text(c.bad), "srv/AdConfig.json");
        ASSERT_TRUE(got);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(got, AiAdMessage::parse(text(c.without), "x"));
        EXPECT_EQ(got->MaxNum, 7);
    }
    const dt::LogEntry& e = log.entries()[0];
    EXPECT_EQ(e.level, dt::LogLevel::Warning);
    EXPECT_NE(e.text.find("srv/AdConfig.json"), std::string::npos);
    EXPECT_NE(e.text.find(c.inLog), std::string::npos) << e.text;
}

// Values are not converted: the string "1", 1.5 and true are no integers. One bad part costs the
// whole member: [1, "2"] reads as an empty list, not as {1}, and r = 256 puts the colour back to
// its default even though g = 3 is fine. The warning still points at the exact part, such as
// PosterList[1] or BGColor.r. The closing quote in the expected text keeps "PosterList" from
// matching a message about one of its elements.
INSTANTIATE_TEST_SUITE_P(WrongTypes, AdConfigBadMember,
                         testing::Values(BadMember{Reader::Ad, R"("Type": "1")", "", "\"Type\""},
                                         BadMember{Reader::Ad, R"("Type": 1.5)", "", "\"Type\""},
                                         BadMember{Reader::Ad, R"("Type": true)", "", "\"Type\""},
                                         BadMember{Reader::Ad, R"("PosterList": 3)", "", "\"PosterList\""},
                                         BadMember{Reader::Ad, R"("PosterList": [1, "2"])", "", "\"PosterList[1]\""},
                                         BadMember{Reader::Ad, R"("GoogleList": {"AppID": 1})", "", "\"GoogleList\""},
                                         BadMember{Reader::Ad, R"("OthersList": [1], "AppleList": "1,2")",
                                                   R"("OthersList": [1])", "\"AppleList\""},
                                         BadMember{Reader::Ad, R"("BGColor": [1, 2, 3, 4])", "", "\"BGColor\""},
                                         BadMember{Reader::Ad, R"("BGColor": {"r": 256, "g": 3})", "", "\"BGColor.r\""},
                                         BadMember{Reader::Ad, R"("BGColor": {"g": 3, "a": -1})", "", "\"BGColor.a\""},
                                         BadMember{Reader::Top, R"("_GeneralMode": "true")", "", "\"_GeneralMode\""},
                                         BadMember{Reader::Top, R"("_GeneralSmartAdList": [null])", "",
                                                   "\"_GeneralSmartAdList[0]\""}));

// The first two rows lie one step outside int32. The third is the largest unsigned 64-bit value,
// which would turn into -1 if it were simply narrowed, and the fourth lies one below the smallest
// signed 64-bit value. Each must read as the default instead of a wrapped number. In the list row
// the good 1 is dropped along with the element that is too large.
INSTANTIATE_TEST_SUITE_P(
    HostileNumbers, AdConfigBadMember,
    testing::Values(BadMember{Reader::Ad, R"("AppMaxNum": 2147483648)", "", "\"AppMaxNum\""},
                    BadMember{Reader::Ad, R"("AppMaxNum": -2147483649)", "", "\"AppMaxNum\""},
                    BadMember{Reader::Ad, R"("AppMaxNum": 18446744073709551615)", "", "\"AppMaxNum\""},
                    BadMember{Reader::Ad, R"("AppMaxNum": -9223372036854775809)", "", "\"AppMaxNum\""},
                    BadMember{Reader::Top, R"("_GeneralFixedAdList": [1, 2147483648])", "",
                              "\"_GeneralFixedAdList[1]\""}));

// Inside an entry list: a bad member of an entry reads as its default and the entry stays; an
// element that is not an object is skipped; the other entries are read.
TEST(AdConfig, BadEntriesAndEntryMembersLeaveTheOtherEntries) {
    dt::LogCapture log;
    // Four elements go in and three entries come out, because the bare 7 is skipped. The entry
    // with AppID 2 therefore moves from position 2 in the text to index 1 in the record.
    auto m = AdMessage::parse(R"({"ADItemMessages": [{"AppID": 1, "RandomAd": 1, "IconAdTexName": "i1"}, 7,
        {"AppID": 2, "IconAdTexName": 5, "Version": 99999999999999999999999}, {"AppID": 3}]})",
                              "srv");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->ADItemMessages.size(), 3u);
    EXPECT_EQ(m->ADItemMessages[0].AppID, 1);
    // The number 1 does not count as true.
    EXPECT_FALSE(m->ADItemMessages[0].RandomAd);
    EXPECT_EQ(m->ADItemMessages[0].IconAdTexName, "i1");
    EXPECT_EQ(m->ADItemMessages[1].AppID, 2);
    EXPECT_EQ(m->ADItemMessages[1].IconAdTexName, "");
    EXPECT_EQ(m->ADItemMessages[1].Version, 0);
    EXPECT_EQ(m->ADItemMessages[2].AppID, 3);
    // The log counts positions in the text, not in the record: the entry found at index 1 above is
    // reported as ADItemMessages[2]. The closing quote after ADItemMessages[1] demands a message
    // about the element itself and not about a member of it.
    for (const char* member : {"ADItemMessages[0].RandomAd", "ADItemMessages[1]\"", "ADItemMessages[2].IconAdTexName",
                               "ADItemMessages[2].Version"})
        EXPECT_TRUE(log.contains(member)) << member;
    // One line for each fault and none besides. This is checked before the next parse, which logs
    // into the same capture.
    EXPECT_EQ(log.entries().size(), 4u);

    auto top = AiAdMessage::parse(
        R"({"ADUnitMessages": [{"AppID": 4294967297, "iconName": ["x"], "HuaWeiFixedAdList": [1, 2.0], "GoogleFixedAdList": [4]}]})",
        "srv");
    ASSERT_TRUE(top);
    ASSERT_EQ(top->ADUnitMessages.size(), 1u);
    const AdUnitMessage& u = top->ADUnitMessages[0];
    // 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits; the default 0 shows that it was
    // refused.
    EXPECT_EQ(u.AppID, 0);
    EXPECT_EQ(u.iconName, "");
    // 2.0 is written as a fraction and so is no integer, although its value is whole. It empties
    // this list, while GoogleFixedAdList behind it is still read.
    EXPECT_TRUE(u.HuaWeiFixedAdList.empty());
    EXPECT_EQ(u.GoogleFixedAdList, std::vector<int32_t>{4});
}

// Two kinds of refusal: valid JSON whose root is not an object, including a string that merely
// contains {}, and text that does not parse, such as an HTML page or a byte that is not valid
// UTF-8. 1e400 is beyond the range of a double and sinks the whole text, whereas the 23-digit
// Version in the test above cost just that one member.
INSTANTIATE_TEST_SUITE_P(NotAConfiguration, AdConfigRejects,
                         testing::Values(BadCase{Reader::Ad, "[]", "not a JSON object"},
                                         BadCase{Reader::Ad, R"({"PosterNum": 1e400})", "1e400"},
                                         BadCase{Reader::Ad, "42", "not a JSON object"},
                                         BadCase{Reader::Top, "\"{}\"", "not a JSON object"},
                                         BadCase{Reader::Top, "null", "not a JSON object"},
                                         BadCase{Reader::Ad, "", "parse error"},
                                         BadCase{Reader::Ad, "{\"Type\": 1", "parse error"},
                                         BadCase{Reader::Top, "{} trailing", "parse error"},
                                         BadCase{Reader::Top, "<html>502 Bad Gateway</html>", "parse error"},
                                         BadCase{Reader::Ad, "{\"IconEnglishName\": \"\xFF\"}", "parse error"}));

TEST(AdConfig, RejectsDeepNestingWithoutParsingIt) {
    dt::LogCapture log;
    // The brackets are balanced and the text is well-formed JSON, so its depth of 100000 arrays is
    // the one ground for refusing it.
    std::string deep = "{\"OthersList\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(AdMessage::parse(deep, "deep"));
    EXPECT_TRUE(log.contains("nested"));
    // Brackets inside strings are text, not nesting.
    std::string inString = "{\"IconAdTexName\": \"" + std::string(1000, '[') + "\"}";
    // The 1000 brackets in the name are never closed, yet the real nesting is just an object in an
    // array in an object, so the text must be accepted.
    EXPECT_TRUE(AdMessage::parse("{\"ADItemMessages\": [" + inString + "]}", "s"));
}

}  // namespace
