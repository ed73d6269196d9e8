// The records of the two ad configuration files the maker's ad servers publish:
// "AdConfig.json" (AdMessage: title-screen ad button, more-apps view) and "AdTopConfig.json"
// (AiAdMessage: the top ad panel).
//
// The readers fill each field from the JSON member of exactly the same name (case counts).
// Integers are 32-bit signed, flags JSON booleans, texts JSON strings, id lists arrays of
// integers. A member that is missing (or null) leaves its field at 0, false, empty text or
// an empty list; members the records do not know are ignored. The text is read member by
// member: a member of the wrong type - a number outside the 32-bit range, a colour channel
// outside 0..255, a list holding one element that is not an integer - reads as its default
// with one warning naming the source and the member, and the rest of the text is used; an
// element of ADItemMessages or ADUnitMessages that is not an object is skipped the same way.
// Only text that is not JSON, nests too deep, or whose root is not an object makes the read
// fail: one error line naming the source goes to the log and the result is empty. The readers
// never throw.
//
// Picture members hold file stems: icons and title-button pictures are stem + ".png",
// posters stem + ".jpg"; an empty stem names no picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A colour as the files write it: an object with the members "r", "g", "b", "a", 0..255 each.
struct AdColor {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const AdColor&) const = default;
};

// One promoted app of "AdConfig.json".
struct AdItemMessage {
    int32_t AppID = 0;
    int32_t SortID = 0;
    // Version of this entry's pictures; a greater server value makes the cache fetch them again.
    int32_t Version = 0;
    bool RandomAd = false;        // the icon is cached; random mode may put the app in the grid
    bool RandomAdPoster = false;  // the poster and title-button pictures are cached
    std::string IconChineseName;
    std::string IconEnglishName;
    // Store pages per channel group.
    std::string AppleAdd;
    std::string GoogleAdd;
    std::string AmazonAdd;
    std::string HuaWeiAdd;
    std::string OthersAdd;
    std::string TitleButtonTexNameEn;  // stem, ".png"
    std::string TitleButtonTexNameCn;  // stem, ".png"
    std::string BigAdTexName;          // poster stem, ".jpg"
    std::string IconAdTexName;         // icon stem, ".png"
    int32_t BigAdTexHeightEn = 0;
    int32_t BigAdTexHeightCn = 0;
    int32_t IconAdTexHeightEn = 0;
    int32_t IconAdTexHeightCn = 0;

    bool operator==(const AdItemMessage&) const = default;
};

// The root of "AdConfig.json".
struct AdMessage {
    // 0: fixed mode (posters and icons from the lists); any other value: random mode.
    int32_t Type = 0;
    AdColor BGColor;
    int32_t PosterNum = 0;
    int32_t AppMaxNum = 0;
    int32_t GoogleMaxNum = 0;
    int32_t AmazonMaxNum = 0;
    int32_t HuaWeiMaxNum = 0;
    int32_t OthersMaxNum = 0;
    std::vector<int32_t> PosterList;
    std::vector<int32_t> GoogleList;
    std::vector<int32_t> AppleList;
    std::vector<int32_t> AmazonList;
    std::vector<int32_t> HuaWeiList;
    std::vector<int32_t> OthersList;
    std::vector<AdItemMessage> ADItemMessages;

    bool operator==(const AdMessage&) const = default;

    // Reads the text of "AdConfig.json". `source` names the text in the log line (a path or URL).
    static std::optional<AdMessage> parse(std::string_view text, std::string_view source);
};

// One app of "AdTopConfig.json".
struct AdUnitMessage {
    int32_t AppID = 0;
    int32_t SortID = 0;
    int32_t Version = 0;  // version of the icon picture
    std::string ChineseName;
    std::string EnglishName;
    std::string AppleAdd;
    std::string GoogleAdd;
    std::string AmazonAdd;
    std::string HuaWeiAdd;
    std::string iconName;  // stem, ".png"
    // The apps this app promotes in the top panel, per channel group: shuffled (Smart) or in
    // order (Fixed). Only the game's own entry is read for these.
    std::vector<int32_t> AppleSmartAdList;
    std::vector<int32_t> AppleFixedAdList;
    std::vector<int32_t> GoogleSmartAdList;
    std::vector<int32_t> GoogleFixedAdList;
    std::vector<int32_t> AmazonSmartAdList;
    std::vector<int32_t> AmazonFixedAdList;
    std::vector<int32_t> HuaWeiSmartAdList;
    std::vector<int32_t> HuaWeiFixedAdList;

    bool operator==(const AdUnitMessage&) const = default;
};

// The root of "AdTopConfig.json".
struct AiAdMessage {
    // Without general mode: 0 selects the own entry's Smart lists, any other value its Fixed
    // lists (the opposite sense of AdMessage::Type).
    int32_t Type = 0;
    AdColor BGColor;
    int32_t MaxNum = 0;
    bool _GeneralMode = false;
    int32_t _GeneralAdType = 0;  // general mode: 0 Smart list, otherwise Fixed list
    std::vector<int32_t> _GeneralFixedAdList;
    std::vector<int32_t> _GeneralSmartAdList;
    std::vector<AdUnitMessage> ADUnitMessages;

    bool operator==(const AiAdMessage&) const = default;

    // Reads the text of "AdTopConfig.json". `source` names the text in the log line.
    static std::optional<AiAdMessage> parse(std::string_view text, std::string_view source);
};
