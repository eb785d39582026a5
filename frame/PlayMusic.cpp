#include "frame/PlayMusic.h"

namespace pet {

void PlayMusic::start() {
    pf::AudioSource* s = getComponent<pf::AudioSource>();
    if (!s) s = &gameObject().add<pf::AudioSource>();
    player_ = s;
    s->clip = BackgroundMusic;
    s->loop = true;
    s->play();
}

// Players run on unscaled time; the pitch carries the time scale so that music stops at 0.
void PlayMusic::update() {
    if (auto* s = player_.get()) s->pitch = pf::Time::timeScale();
}

}  // namespace pet
