// The current language of texts, pictures and links. In a release build it follows the
// device's language, in a test build the developer console's choice; a language outside the
// build's supported set falls back to English.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"

class MgrLanguage : public dt::Component {
    DT_COMPONENT(MgrLanguage, dt::Component)
public:
    enum class LanguageType {
        Chinese = 0,
        ChineseTraditional,
        Japanese,
        Korean,
        Spanish,
        Russian,
        French,
        German,
        Danish,
        English,
        Polish,
        Finnish,
        Norwegian,
        Portuguese,
        Swedish,
        Thai,
        Turkish,
        Itanlian,
        Indonesian,
        Vietnamese,
        Ukrainian,
        Arabic,
        Dutch,
        Persian,
        Hindi,
        Malay
    };
    static constexpr int kLanguageCount = 26;
    enum class LanguageSource { System = 0, Player = 1 };

    static void describe(dt::TypeBuilder<MgrLanguage>& b);

    static const std::array<std::string, kLanguageCount> languages;   // display names
    static const std::array<std::string, kLanguageCount> tlanguages;  // codes
    static const std::array<std::string, kLanguageCount> valueNames;  // "Chinese" ... "Malay"

    std::vector<std::string> _CurrentSupportLanguageList;
    int selectLanguage = 0;  // bit n: the language numbered n is supported
    LanguageType languageType = LanguageType::Chinese;
    LanguageSource type = LanguageSource::System;

    // Worked out anew at every read; a read may change languageType.
    LanguageType CurrentLanguage();
    bool IsSupported(LanguageType t) const;
    void SetLanguage(LanguageType t) { languageType = t; }
    void SetLanguage(int t) { languageType = static_cast<LanguageType>(t); }
    void UseDefaultLanguage();
    // The device's language when the build supports it, else none.
    std::optional<LanguageType> SystemLanguage() const;

protected:
    void awake() override;
};

using LanguageType = MgrLanguage::LanguageType;

DT_ENUM_NAMES(MgrLanguage::LanguageType,
              {{"Chinese", LanguageType::Chinese},       {"ChineseTraditional", LanguageType::ChineseTraditional},
               {"Japanese", LanguageType::Japanese},     {"Korean", LanguageType::Korean},
               {"Spanish", LanguageType::Spanish},       {"Russian", LanguageType::Russian},
               {"French", LanguageType::French},         {"German", LanguageType::German},
               {"Danish", LanguageType::Danish},         {"English", LanguageType::English},
               {"Polish", LanguageType::Polish},         {"Finnish", LanguageType::Finnish},
               {"Norwegian", LanguageType::Norwegian},   {"Portuguese", LanguageType::Portuguese},
               {"Swedish", LanguageType::Swedish},       {"Thai", LanguageType::Thai},
               {"Turkish", LanguageType::Turkish},       {"Itanlian", LanguageType::Itanlian},
               {"Indonesian", LanguageType::Indonesian}, {"Vietnamese", LanguageType::Vietnamese},
               {"Ukrainian", LanguageType::Ukrainian},   {"Arabic", LanguageType::Arabic},
               {"Dutch", LanguageType::Dutch},           {"Persian", LanguageType::Persian},
               {"Hindi", LanguageType::Hindi},           {"Malay", LanguageType::Malay}})
DT_ENUM_NAMES(MgrLanguage::LanguageSource,
              {{"System", MgrLanguage::LanguageSource::System}, {"Player", MgrLanguage::LanguageSource::Player}})
