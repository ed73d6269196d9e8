// Base of pop-up views whose texts and pictures exist once per language as child objects, all
// inactive in the view's template. On the view's first frame the objects of the current
// language are switched on and that language's code is recorded; the others stay as they are,
// and a later change of language switches nothing off.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "game/core/mgr_language.h"

class ViewBase : public dt::Component {
    DT_COMPONENT(ViewBase, dt::Component)
public:
    using ObjectList = std::vector<dt::Weak<dt::GameObject>>;
    static void describe(dt::TypeBuilder<ViewBase>& b);

    std::string language = "CN";
    ObjectList _Chinese, _ChineseTr, _Japanese, _Korean, _Spanish, _Russian, _French, _German, _Danish, _English,
        _Polish, _Finnish, _Norwegian, _Portuguese, _Swedish, _Thai, _Turkish, _Itanlian, _Indonesian, _Vietnamese,
        _Ukrainian, _Arabic, _Dutch, _Persian, _Hindi, _Malay;

    // The view's code of a language ("CN" ... "MY", without any not-yet-supported mark);
    // values outside the table count as English.
    static const std::string& CodeOf(LanguageType t);
    // The list of a language (English's for values outside the table).
    ObjectList& ListOf(LanguageType t);

    // First frame of the view. A view that overrides it calls the base or ApplyLanguage itself.
    virtual void Start();
    // Reads the current language through the application object and applies it.
    virtual void ApplyLanguage();
    // Applies a given language: records its code and activates its objects in list order.
    void ApplyLanguage(LanguageType t);

protected:
    void start() override { Start(); }
};
