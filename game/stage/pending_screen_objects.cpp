// Stand-ins until the screen objects are built.
#include "game/stage/fade_screen.h"
#include "game/stage/movie_chara.h"
#include "game/stage/screen_objects.h"

tslCRestrictAction::tslCRestrictAction(const QRect&, int32_t) {}
// Returns a plain tslCChara rather than null, so a caller that places or joins the result at once
// has an object to work on.
tslCChara* CBlock_Create(const QRect&) { return new tslCChara(); }
tslCBlackScreen::tslCBlackScreen() {}
tslCBGLayerChara::tslCBGLayerChara(bool, int32_t, QBGLayer*) {}
tslCChara* tslMovieChara_Create(float, float, const std::string&) { return new tslCChara(); }
void tslCFadeScreen::Start(uint32_t, int32_t, int32_t) {}
