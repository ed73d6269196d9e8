/*
 * Decides which language the game uses, from a bit mask of the offered languages and either the
 * player's choice or the platform's language. Bit n of selectLanguage switches on the language at
 * index n of the name tables, and IsSupported tests a LanguageType value against the same bits.
 * awake turns the mask into a list of names once. CurrentLanguage works from the mask at each
 * call, stores its answer in languageType and falls back to English when the wanted language is
 * not on offer.
 */
#include "game/core/mgr_language.h"

#include <map>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(MgrLanguage)

const std::array<std::string, MgrLanguage::kLanguageCount> MgrLanguage::languages = {"简体中文",
                                                                                     "繁体中文",
                                                                                     "日语",
                                                                                     "韩语",
                                                                                     "西班牙语",
                                                                                     "俄语",
                                                                                     "法语",
                                                                                     "德语",
                                                                                     "丹麦语",
                                                                                     "英语",
                                                                                     "波兰语",
                                                                                     "芬兰语",
                                                                                     "挪威语",
                                                                                     "葡萄牙语",
                                                                                     "瑞典语",
                                                                                     "泰语",
                                                                                     "土耳其语",
                                                                                     "意大利语",
                                                                                     "印尼语",
                                                                                     "越南语",
                                                                                     "乌克兰语",
                                                                                     "阿拉伯语",
                                                                                     "荷兰语",
                                                                                     "波斯语(暂不支持)",
                                                                                     "印地语(暂不支持)",
                                                                                     "马来文(暂不支持)"};

// Index n means the same language here as in languages and valueNames, so an entry is added, moved
// or removed at the same place in all three. A table left one entry short still compiles, its last
// string being empty.
const std::array<std::string, MgrLanguage::kLanguageCount> MgrLanguage::tlanguages = {
    "CN", "HK", "JA", "KO", "ES", "RU", "FR", "DE", "DA", "EN", "PL",           "FI",           "NO",
    "PT", "SE", "TH", "TR", "IT", "ID", "VN", "UK", "SA", "NL", "FA(暂不支持)", "HI(暂不支持)", "MY(暂不支持)"};

// These strings fill _CurrentSupportLanguageList. Index 17 is spelled like its LanguageType
// enumerator, whereas the platform reports "Italian", so names from here and names from the
// platform cannot be compared directly; SystemLanguage does the translation.
const std::array<std::string, MgrLanguage::kLanguageCount> MgrLanguage::valueNames = {
    "Chinese",    "ChineseTraditional",
    "Japanese",   "Korean",
    "Spanish",    "Russian",
    "French",     "German",
    "Danish",     "English",
    "Polish",     "Finnish",
    "Norwegian",  "Portuguese",
    "Swedish",    "Thai",
    "Turkish",    "Itanlian",
    "Indonesian", "Vietnamese",
    "Ukrainian",  "Arabic",
    "Dutch",      "Persian",
    "Hindi",      "Malay"};

void MgrLanguage::describe(dt::TypeBuilder<MgrLanguage>& b) {
    b.field("selectLanguage", &MgrLanguage::selectLanguage).field("languageType", &MgrLanguage::languageType);
}

// The list is a snapshot. Changing selectLanguage later affects IsSupported at once, but the list
// only when awake runs again.
void MgrLanguage::awake() {
    // Keeps a second run from appending the same names twice.
    _CurrentSupportLanguageList.clear();
    std::string text;
    for (int n = 0; n < kLanguageCount; ++n) {
        // A mask of 513 has bits 0 and 9 set, so the list becomes "Chinese", "English" and the log
        // line holds the matching two entries of languages, each followed by a comma. Bits from
        // kLanguageCount up are not looked at.
        if (selectLanguage & (1 << n)) {
            text += languages[n] + ",";
            _CurrentSupportLanguageList.push_back(valueNames[n]);
        }
    }
    dt::Log::info(text);
}

bool MgrLanguage::IsSupported(LanguageType t) const {
    int n = static_cast<int>(t);
    // The range is tested before the shift, since shifting by a negative amount or by 32 and more
    // is undefined for a 32-bit int. With a mask of 513, value 9 gives 513 & 512 = 512 and is
    // supported; value 2 gives 513 & 4 = 0 and is not.
    return n >= 0 && n < 32 && (selectLanguage & (1 << n)) != 0;
}

// Sets English without asking the mask, so the fallback holds even when English is switched off or
// the mask is 0. The platform's language is only logged.
void MgrLanguage::UseDefaultLanguage() {
    dt::Log::info("设置默认系统语音" + dt::Platform::systemLanguage());
    languageType = LanguageType::English;
}

// More than a getter: each path leaves the returned value in languageType, so a call can change
// the stored choice.
MgrLanguage::LanguageType MgrLanguage::CurrentLanguage() {
    if (type == LanguageSource::Player) {
        if (IsSupported(languageType)) return languageType;
        // The unsupported choice is overwritten, not just passed over. Switching that language on
        // later does not bring it back.
        languageType = LanguageType::English;
        return LanguageType::English;
    }
    // With any source other than Player, the platform's answer replaces whatever languageType
    // held, at every call.
    if (std::optional<LanguageType> t = SystemLanguage()) {
        languageType = *t;
        return languageType;
    }
    UseDefaultLanguage();
    return LanguageType::English;
}

// Maps the platform's language name to a LanguageType, giving nullopt both for a name the table
// lacks and for a language whose bit is off. The caller treats the two alike.
std::optional<MgrLanguage::LanguageType> MgrLanguage::SystemLanguage() const {
    // Built once, at the first call. Two platform names, "Chinese" and "ChineseSimplified", lead
    // to the same value. "English" has no entry, so an English system gets nullopt and reaches
    // English through UseDefaultLanguage.
    static const std::map<std::string, LanguageType> table = {{"Chinese", LanguageType::Chinese},
                                                              {"ChineseSimplified", LanguageType::Chinese},
                                                              {"ChineseTraditional", LanguageType::ChineseTraditional},
                                                              {"Japanese", LanguageType::Japanese},
                                                              {"Korean", LanguageType::Korean},
                                                              {"Spanish", LanguageType::Spanish},
                                                              {"Russian", LanguageType::Russian},
                                                              {"French", LanguageType::French},
                                                              {"German", LanguageType::German},
                                                              {"Danish", LanguageType::Danish},
                                                              {"Polish", LanguageType::Polish},
                                                              {"Finnish", LanguageType::Finnish},
                                                              {"Norwegian", LanguageType::Norwegian},
                                                              {"Portuguese", LanguageType::Portuguese},
                                                              {"Swedish", LanguageType::Swedish},
                                                              {"Thai", LanguageType::Thai},
                                                              {"Turkish", LanguageType::Turkish},
                                                              {"Italian", LanguageType::Itanlian},
                                                              {"Indonesian", LanguageType::Indonesian},
                                                              {"Vietnamese", LanguageType::Vietnamese},
                                                              {"Ukrainian", LanguageType::Ukrainian},
                                                              {"Arabic", LanguageType::Arabic},
                                                              {"Dutch", LanguageType::Dutch}};
    auto it = table.find(dt::Platform::systemLanguage());
    // On a system reporting "Thai", the table finds LanguageType::Thai, but with that bit clear in
    // selectLanguage the result is still nullopt and CurrentLanguage ends at English.
    if (it != table.end() && IsSupported(it->second)) return it->second;
    return std::nullopt;
}
