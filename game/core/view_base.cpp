/*
 * Maps a language to its object list and short code through tables that share one index. The first
 * frame runs start, Start and the ApplyLanguage without arguments, which asks the application
 * object for the language and hands it to the overload that does the work.
 */
#include "game/core/view_base.h"

#include <array>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "game/core/app.h"

DT_DEFINE_COMPONENT(ViewBase)

namespace {
// In the order of LanguageType.
constexpr std::array<ViewBase::ObjectList ViewBase::*, MgrLanguage::kLanguageCount> kLists = {
    &ViewBase::_Chinese,   &ViewBase::_ChineseTr, &ViewBase::_Japanese,  &ViewBase::_Korean,     &ViewBase::_Spanish,
    &ViewBase::_Russian,   &ViewBase::_French,    &ViewBase::_German,    &ViewBase::_Danish,     &ViewBase::_English,
    &ViewBase::_Polish,    &ViewBase::_Finnish,   &ViewBase::_Norwegian, &ViewBase::_Portuguese, &ViewBase::_Swedish,
    &ViewBase::_Thai,      &ViewBase::_Turkish,   &ViewBase::_Itanlian,  &ViewBase::_Indonesian, &ViewBase::_Vietnamese,
    &ViewBase::_Ukrainian, &ViewBase::_Arabic,    &ViewBase::_Dutch,     &ViewBase::_Persian,    &ViewBase::_Hindi,
    &ViewBase::_Malay};
// One index joins the three tables: 2 gives _Japanese, "_Japanese" and "JA". A new language needs
// an entry at the same place in each; one left out at the end still compiles and leaves a null
// pointer or an empty code.
constexpr const char* kFieldNames[MgrLanguage::kLanguageCount] = {
    "_Chinese", "_ChineseTr", "_Japanese", "_Korean",   "_Spanish",    "_Russian",    "_French",
    "_German",  "_Danish",    "_English",  "_Polish",   "_Finnish",    "_Norwegian",  "_Portuguese",
    "_Swedish", "_Thai",      "_Turkish",  "_Itanlian", "_Indonesian", "_Vietnamese", "_Ukrainian",
    "_Arabic",  "_Dutch",     "_Persian",  "_Hindi",    "_Malay"};
const std::array<std::string, MgrLanguage::kLanguageCount> kCodes = {
    "CN", "HK", "JA", "KO", "ES", "RU", "FR", "DE", "DA", "EN", "PL", "FI", "NO",
    "PT", "SE", "TH", "TR", "IT", "ID", "VN", "UK", "SA", "NL", "FA", "HI", "MY"};

// Falls back to English for a value such as -1 or kLanguageCount, which would read outside the
// tables.
int indexOf(LanguageType t) {
    int i = static_cast<int>(t);
    return i >= 0 && i < MgrLanguage::kLanguageCount ? i : static_cast<int>(LanguageType::English);
}
}  // namespace

void ViewBase::describe(dt::TypeBuilder<ViewBase>& b) {
    b.field("language", &ViewBase::language);
    for (int i = 0; i < MgrLanguage::kLanguageCount; ++i) b.field(kFieldNames[i], kLists[i]);
}

const std::string& ViewBase::CodeOf(LanguageType t) { return kCodes[indexOf(t)]; }

ViewBase::ObjectList& ViewBase::ListOf(LanguageType t) { return this->*kLists[indexOf(t)]; }

void ViewBase::Start() { ApplyLanguage(); }

void ViewBase::ApplyLanguage() { ApplyLanguage(App::GetMgrLanguage()->CurrentLanguage()); }

void ViewBase::ApplyLanguage(LanguageType t) {
    // Set before the activation, so creation steps that read the code find the new one.
    language = CodeOf(t);
    // A copy: activating an object runs its creation steps, which may change the lists.
    ObjectList objects = ListOf(t);
    for (auto& w : objects)
        if (dt::GameObject* g = w.get()) g->setActive(true);
}
