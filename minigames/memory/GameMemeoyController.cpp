/*
 * Runs a memory card game in which decks of face-down pairs are dealt, turned two cards at a time
 * and replaced once solved. start() leads through InitData() to CreateDeck(), which builds the
 * cards and starts dealRoutine(). From then on update() turns a press into UncoverCard(), whose
 * uncoverRoutine() compares the second card with the first and ends in afterFlip(), where the run
 * goes on, gets a new deck or ends. isDealing, isUncovering and uncoveredCards keep presses out
 * while cards move. Coins gather in purse_ until EarnCoin() pays them out.
 */
#include "minigames/memory/GameMemeoyController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numeric>

#include "minigames/memory/CardProperties.h"
#include "minigames/memory/registration_internal.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"

namespace pet {

// The table is a function-local static, so it is built on the first call and a repeated call adds
// nothing.
void registerGameMemeoyControllerOperations() {
    static const pf::Methods<GameMemeoyController> kMethods{
        "GameMemeoyController",
        {{"InitData", &GameMemeoyController::InitData},
         {"RestartGame", &GameMemeoyController::RestartGame},
         {"ShowRewardedAd", &GameMemeoyController::ShowRewardedAd},
         {"CloseGameAds", &GameMemeoyController::CloseGameAds},
         {"BackTOSelectGameScene", &GameMemeoyController::BackTOSelectGameScene},
         {"ExitLittleGame", &GameMemeoyController::ExitLittleGame}}};
}

namespace {

// Upper bound for deck growth in CreateDeck(): 7 pairs are 14 cards, laid out as 3 rows by 5
// columns with one cell empty.
constexpr int32_t kMaxPairs = 7;
constexpr const char* kWho = "GameMemeoyController";

// Fisher–Yates with the scene's seeded generator.
template <class T>
void shuffle(std::vector<T>& v, pf::Random& random) {
    // The size becomes an int before 1 is subtracted, so an empty vector gives -1 and skips the
    // loop. range() leaves out its upper bound, hence i + 1.
    for (int i = static_cast<int>(v.size()) - 1; i > 0; --i)
        std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(random.range(0, i + 1))]);
}

// Decides which side is drawn in front: face up, the child named CardFront gets 1 and the other
// side -1, face down the reverse. The shadow is no child of the card and keeps its -2 below both.
void setOrders(pf::GameObject& card, bool faceUp) {
    for (pf::Transform* ch : card.transform().children()) {
        auto* sr = ch->gameObject().get<pf::SpriteRenderer>();
        if (!sr) continue;
        bool front = ch->gameObject().name == "CardFront";
        sr->sortingOrder = (front == faceUp) ? 1 : -1;
    }
}

}  // namespace

void GameMemeoyController::start() {
    InitData();
}

void GameMemeoyController::onDestroy() {
    // Leaving mid-run (the back button, the app going home): what was earned is kept.
    EarnCoin();
}

void GameMemeoyController::InitData() {
    // A restart pays what the run before it earned and did not pay yet, and stops the deal and
    // the flips still running on the old deck.
    EarnCoin();
    stopAllRoutines();
    // A stopped uncoverRoutine() no longer reaches the line that clears this flag, and update()
    // would go on refusing card presses.
    isUncovering = false;
    isTouching = false;
    purse_.reset();
    coin = 0;
    score = 0;
    bestscore = pf::kits::readBestScore(keys::Memory_Score, keys::Memory_ScoreDefault, kWho);
    step = maxstep = 0;
    is_gameover = false;
    setShown(gamemain, true);
    setShown(gameover, false);
    setShown(gameads, false);
    showScores();
    // pairCount and level_add are not reset, so a restart keeps the deck size reached and counts
    // as one more deal towards the next growth.
    CreateDeck();
}

void GameMemeoyController::RestartGame() {
    play(soundButtonClick);
    InitData();
}

// Serves both a new run and the next deck within a run, so it renews the steps and the cards but
// leaves score and coins alone.
void GameMemeoyController::CreateDeck() {
    // Each size lasts three deals: a growth leaves the counter at 1, two more deals bring it to 3,
    // and the deal after that adds a pair, up to kMaxPairs.
    if (level_add >= 3) {
        pairCount = std::min(pairCount + 1, kMaxPairs);
        level_add = 0;
    }
    ++level_add;
    // A scene with fewer faces than pairs deals what it can (pairs need distinct faces).
    int faces = static_cast<int>(spriteCardsFront.size());
    if (pairCount > faces) {
        pf::log::warning("{}: {} pairs need {} card faces, the scene has {}", kWho, pairCount, pairCount, faces);
        // One pair remains even without any face, because zero cards would give zero rows and a
        // division by zero below.
        pairCount = std::max(1, faces);
    }
    step = maxstep = 2 * pairCount;
    showStep();
    isDealing = true;
    // Only the deal is stopped here, not all routines: after a solved deck the caller is
    // uncoverRoutine() by way of afterFlip(), and it still has to clear isUncovering.
    if (!dealing_.done()) stopRoutine(dealing_);

    pf::World& w = world();
    // The old deck must be gone at once: IsSolved() searches the world by the tag Card and would
    // otherwise count old cards with the new ones.
    if (pf::GameObject* old = w.find("DeckParent")) w.destroyImmediate(*old);
    if (pf::GameObject* old = w.find("Temp")) w.destroyImmediate(*old);
    deck_.clear();
    selectedCards = {};
    totalMoves = 0;
    uncoveredCards = 0;

    pf::Random& random = w.random();
    chosenCardsBack = spriteCardsBack.empty() ? 0 : random.range(0, static_cast<int>(spriteCardsBack.size()));
    std::vector<int32_t> faceOrder(static_cast<size_t>(std::max(faces, 0)));
    std::iota(faceOrder.begin(), faceOrder.end(), 0);
    shuffle(faceOrder, random);
    // Pair number p shows the face chosenCardsFront[p]. Taking the first entries of a shuffled
    // index list gives each pair a different face.
    chosenCardsFront.assign(faceOrder.begin(), faceOrder.begin() + std::min<int>(pairCount, faces));

    std::vector<int32_t> pairs;
    for (int32_t p = 0; p < pairCount; ++p) pairs.insert(pairs.end(), {p, p});
    shuffle(pairs, random);

    std::shared_ptr<pf::Texture> back =
        spriteCardsBack.empty() ? nullptr : spriteCardsBack[static_cast<size_t>(chosenCardsBack)];
    float w_ = back ? std::trunc(static_cast<float>(back->width)) : 100;
    float h_ = back ? std::trunc(static_cast<float>(back->height)) : 140;

    int n = 2 * pairCount;
    // The grid is nearly square: rows is the root rounded down, and cols is rounded up so that all
    // cards fit. With 10 cards that is 3 rows and 4 columns, and the two cells left over are
    // skipped below.
    int rows = static_cast<int>(std::sqrt(static_cast<float>(n)));
    int cols = (n + rows - 1) / rows;

    pf::GameObject& deckParent = w.create("DeckParent");
    pf::GameObject& temp = w.create("Temp");
    std::vector<pf::Vec3> destinations(static_cast<size_t>(n));
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j) {
            int k = i * rows + j;
            if (k >= n) continue;
            destinations[static_cast<size_t>(k)] = {static_cast<float>(i) * (w_ + static_cast<float>(cardsPadding)),
                                                    static_cast<float>(j) * (h_ + static_cast<float>(cardsPadding)), 0};
        }

    float right = -1e30f, top = -1e30f, left = 1e30f, bottom = 1e30f;
    for (const pf::Vec3& d : destinations) {
        right = std::max(right, d.x + w_ + shadowOffsetX);
        top = std::max(top, d.y + h_ + shadowOffsetY);
        left = std::min(left, d.x - w_);
        bottom = std::min(bottom, d.y - h_);
    }
    pf::Vec2 centre = LineIntersectionPoint({left, top}, {right, bottom}, {left, bottom}, {right, top});
    float tableScale = 1;
    if (pf::GameObject* table = w.find("Table")) tableScale = table->transform().localScale().x;
    // The wider the deck, the smaller the scale: a table scale of 9 and a right edge plus padding
    // of 900 give 0.01.
    float scale = tableScale / (right + static_cast<float>(cardsPadding));

    for (int k = 0; k < n; ++k) {
        int32_t pair = pairs[static_cast<size_t>(k)];
        pf::GameObject& card = w.create("Card", &deckParent);
        card.tag = "Card";
        pf::GameObject& front = w.create("CardFront", &card);
        auto& frontSprite = front.add<pf::SpriteRenderer>();
        if (static_cast<size_t>(pair) < chosenCardsFront.size())
            frontSprite.sprite = spriteCardsFront[static_cast<size_t>(chosenCardsFront[static_cast<size_t>(pair)])];
        frontSprite.size = {w_, h_};
        frontSprite.sortingOrder = -1;
        // Seen from behind once the card has turned half round; mirrored so it reads right.
        frontSprite.flipX = true;
        front.transform().setLocalScale({1.15f, 1.15f, 1});
        pf::GameObject& backObj = w.create("CardBack", &card);
        auto& backSprite = backObj.add<pf::SpriteRenderer>();
        backSprite.sprite = back;
        backSprite.size = {w_, h_};
        backSprite.sortingOrder = 1;
        // The collider sits on the same object as CardProperties, so what the ray in update() hits
        // is the card itself.
        card.add<pf::BoxCollider>().size = {w_, h_, 1};
        card.add<CardProperties>().pair = pair;
        card.transform().setPosition(dealingStartPosition);

        Dealt d;
        d.card = card;
        if (shadow) {
            pf::GameObject& sh = w.create("CardShadow", &deckParent);
            sh.tag = "CardShadow";
            auto& s = sh.add<pf::SpriteRenderer>();
            s.sprite = spriteCardShadow;
            s.size = {w_, h_};
            s.sortingOrder = -2;
            sh.transform().setPosition(dealingStartPosition);
            d.shadow = sh;
        }
        pf::GameObject& dest = w.create("Destination", &temp);
        dest.tag = "Destination";
        dest.transform().setLocalPosition(destinations[static_cast<size_t>(k)]);
        d.destination = dest;
        deck_.push_back(d);
    }

    // Moving the markers' parent by the negated, scaled centre puts the middle of the grid at the
    // world origin. With a centre of (200, 100) and a scale of 0.01 the parent goes to (-2, -1).
    temp.transform().setPosition(pf::Vec3{-centre.x * scale, -centre.y * scale, 0});
    shadOffsetX = shadowOffsetX * scale;
    shadOffsetY = shadowOffsetY * scale;
    // The cards were placed while their parent had its old scale; scaling it can move them, which
    // is why their world position is set again below.
    deckParent.transform().setLocalScale({scale, scale, scale});
    temp.transform().setLocalScale({scale, scale, scale});
    // The cards start where they are dealt from, in world units.
    for (Dealt& d : deck_) {
        d.card->transform().setPosition(dealingStartPosition);
        if (d.shadow) d.shadow->transform().setPosition(dealingStartPosition);
    }
    DealCards();
}

void GameMemeoyController::DealCards() {
    dealing_ = startRoutine(dealRoutine());
}

// Deals the cards one after another, each sliding from dealingStartPosition to its marker.
// dealTime works as a speed, not a duration: at 4 a card needs a quarter of a second. update()
// ignores presses until isDealing is cleared at the end.
pf::Routine GameMemeoyController::dealRoutine() {
    for (size_t i = 0; i < deck_.size(); ++i) {
        play(soundDealCard);
        float t = 0;
        while (true) {
            t += pf::Time::deltaTime() * dealTime;
            float f = std::min(t, 1.0f);
            Dealt& d = deck_[i];
            if (!d.card || !d.destination) co_return;
            pf::Vec3 to = d.destination->transform().position();
            d.card->transform().setPosition(pf::math::lerp(dealingStartPosition, to, f));
            if (d.shadow) {
                pf::Vec3 st = to + pf::Vec3{shadOffsetX, shadOffsetY, 0};
                d.shadow->transform().setPosition(pf::math::lerp(dealingStartPosition, st, f));
            }
            if (t >= 1) break;
            co_await pf::nextFrame();
        }
        co_await pf::nextFrame();
    }
    isDealing = false;
}

void GameMemeoyController::update() {
    const pf::Input& in = pf::input();
    if (in.getKeyDown(pf::Key::Back)) {
        // The continue offer is declined first (its result screen shows), else back to the hub.
        if (pf::GameObject* offer = gameads.get(); offer && offer->activeSelf())
            CloseGameAds();
        else
            BackTOSelectGameScene();
        return;
    }
    if (isDealing || is_gameover) return;
    bool press = in.getMouseButtonDown(0);
    for (const pf::Touch& t : in.touches())
        if (t.phase == pf::TouchPhase::Began) press = true;
    // isTouching marks the pass that took a press and is cleared here on the next one, so a press
    // reported on two frames in a row counts once.
    if (!press || isTouching || isUncovering || uncoveredCards >= 2) {
        isTouching = false;
        return;
    }
    isTouching = true;
    // A press on a button of the screen is the button's.
    if (PlayerPrefsKey::IsPointerOverScreenUI()) return;
    pf::Camera* cam = pf::Camera::main();
    if (!cam) return;
    pf::RaycastHit hit;
    if (!pf::Physics::raycast(cam->screenPointToRay(in.mousePosition()), hit)) return;
    pf::GameObject* go = hit.gameObject();
    if (!go) return;
    auto* props = go->get<CardProperties>();
    // Cards already turned in this try or solved do not react, so a card is never compared with
    // itself.
    if (!props || props->selected || props->solved) return;
    UncoverCard(go);
}

void GameMemeoyController::UncoverCard(pf::GameObject* card) {
    auto* props = card ? card->get<CardProperties>() : nullptr;
    if (!props || uncoveredCards >= 2) return;
    // uncoveredCards is both the count and the next free slot. The card is marked selected before
    // its routine starts, so it is taken from now on and not only once it has turned.
    selectedCards[static_cast<size_t>(uncoveredCards)] = card;
    props->selected = true;
    ++uncoveredCards;
    startRoutine(uncoverRoutine(pf::Ref<pf::GameObject>(card)));
}

// Turns one card and its shadow between 0 and 180 degrees. The shadow is looked up once and then
// followed by reference, and a card destroyed on the way ends the turn. uncoverTime is a speed: at
// 2 the turn takes half a second.
pf::Routine GameMemeoyController::turn(pf::Ref<pf::GameObject> card, bool faceUp) {
    pf::GameObject* sh = nullptr;
    for (Dealt& d : deck_)
        if (d.card == card) sh = d.shadow.get();
    pf::Ref<pf::GameObject> shadowRef(sh);
    float from = faceUp ? 0.0f : 180.0f, to = faceUp ? 180.0f : 0.0f;
    bool swapped = false;
    float t = 0;
    while (true) {
        t += pf::Time::deltaTime() * uncoverTime;
        float f = std::min(t, 1.0f);
        float angle = from + (to - from) * f;
        pf::GameObject* c = card.get();
        if (!c) co_return;
        c->transform().setRotation(pf::math::euler(0, angle, 0));
        if (pf::GameObject* s = shadowRef.get()) s->transform().setRotation(pf::math::euler(0, angle, 0));
        // Half way round the other side comes in front.
        if (!swapped && (faceUp ? angle >= 90 : angle < 90)) {
            // At 90 degrees the card is seen edge on, so the change of sides does not show.
            setOrders(*c, faceUp);
            swapped = true;
        }
        if (t >= 1) break;
        co_await pf::nextFrame();
    }
}

// Flips one card and, if it is the second, finishes the try: compare, turn back on a mismatch,
// spend a step, then judge the board. isUncovering stays set through the pauses so that no third
// card gets in.
pf::Routine GameMemeoyController::uncoverRoutine(pf::Ref<pf::GameObject> card) {
    isUncovering = true;
    play(soundUncoverCard);
    co_await turn(card, true);
    if (uncoveredCards == 2) {
        pf::GameObject* a = selectedCards[0].get();
        pf::GameObject* b = selectedCards[1].get();
        auto* pa = a ? a->get<CardProperties>() : nullptr;
        auto* pb = b ? b->get<CardProperties>() : nullptr;
        if (!pa || !pb) co_return;
        if (pa->pair == pb->pair) {
            play(soundFoundPair);
            pa->solved = pb->solved = true;
        } else {
            play(soundNoPair);
            co_await pf::waitSeconds(checkPairTime);
            // Both turn back before another card may be touched.
            pf::RoutineHandle other = startRoutine(turn(selectedCards[1], false));
            co_await turn(selectedCards[0], false);
            co_await other;
        }
        pa->selected = pb->selected = false;
        ++totalMoves;
        uncoveredCards = 0;
        // A match costs a step too: 3 pairs start with 6 steps, which leaves room for three
        // misses.
        --step;
        showStep();
        co_await pf::waitSeconds(0.1f);
    }
    afterFlip();
    isUncovering = false;
}

// The solved test comes first, so a last pair found with the last step still wins the deck instead
// of ending the run.
void GameMemeoyController::afterFlip() {
    if (IsSolved()) {
        // Whole-number division: 4 and 5 pairs both bring 3 coins, 6 pairs bring 4. coin keeps the
        // run's total for display, while purse_ tracks what is still to be paid.
        int32_t earned = pairCount / 2 + 1;
        coin += earned;
        purse_.earn(earned);
        score += (pairCount * 10 + 1) * (maxstep - step + 1);
        pf::kits::keepBestScore(keys::Memory_Score, score, bestscore);
        showScores();
        CreateDeck();
    } else if (step <= 0 && !is_gameover) {
        GameOver();
    }
}

// An empty table does not count as solved, or a missing deck would bring coins.
bool GameMemeoyController::IsSolved() const {
    auto cards = world().findAllWithTag("Card");
    if (cards.empty()) return false;
    for (pf::GameObject* c : cards) {
        auto* p = c->get<CardProperties>();
        if (p && !p->solved) return false;
    }
    return true;
}

// Shows the continue offer first; the result screen follows when CloseGameAds() declines it. Coins
// are paid now, before the player chooses.
void GameMemeoyController::GameOver() {
    is_gameover = true;
    setShown(gamemain, false);
    setShown(gameover, false);
    setShown(gameads, true);
    EarnCoin();
}

// Reached at game over, on a restart, on the way back and on destruction, so one run can call it
// several times; the purse keeps track of what is still due.
void GameMemeoyController::EarnCoin() {
    purse_.payOut([](int32_t due) { PlayerPrefsKey::AddGameCoins(due); });
}

// videoAsked_ is cleared by the complete or the failure callback, so until one of them arrives
// further clicks ask for no second video.
void GameMemeoyController::ShowRewardedAd() {
    play(soundButtonClick);
    MobileAdsManager* ads = MobileAdsManager::Instance;
    if (!is_gameover || videoAsked_ || !ads || !ads->isRewardedAdReady()) return;
    videoAsked_ = true;
    ads->ShowVideoRewardAds(this);
}

// Refills the steps and goes on with the same deck: solved cards, score and coins are kept.
void GameMemeoyController::RewardContinueGame() {
    if (!is_gameover) {
        pf::log::warning("{}: a continuation while the run goes on is ignored", kWho);
        return;
    }
    is_gameover = false;
    step = maxstep;
    showStep();
    setShown(gamemain, true);
    setShown(gameover, false);
    setShown(gameads, false);
}

void GameMemeoyController::CloseGameAds() {
    play(soundButtonClick);
    setShown(gamemain, false);
    setShown(gameads, false);
    setShown(gameover, true);
    if (auto* t = label_youscore.get()) t->text = std::to_string(score);
    if (auto* t = label_youcoin.get()) t->text = std::to_string(coin);
}

void GameMemeoyController::BackTOSelectGameScene() {
    play(soundButtonClick);
    EarnCoin();
    if (MobileAdsManager* ads = MobileAdsManager::Instance) ads->ShowInterstitialAds("");
    ExitLittleGame();
}

void GameMemeoyController::ExitLittleGame() {
    pf::sceneManager().loadScene(sceneNames::Games);
}

// Writes each line as a*x + b*y = c and solves both equations by determinants. The diagonals
// (0,2)-(4,0) and (0,0)-(4,2) give delta 16 and the point (2,1). Parallel lines have delta 0 and
// yield (0,0).
pf::Vec2 GameMemeoyController::LineIntersectionPoint(pf::Vec2 ps1, pf::Vec2 pe1, pf::Vec2 ps2, pf::Vec2 pe2) {
    float a1 = pe1.y - ps1.y, b1 = ps1.x - pe1.x, c1 = a1 * ps1.x + b1 * ps1.y;
    float a2 = pe2.y - ps2.y, b2 = ps2.x - pe2.x, c2 = a2 * ps2.x + b2 * ps2.y;
    float delta = a1 * b2 - a2 * b1;
    if (delta == 0) return {0, 0};
    return {(b2 * c1 - b1 * c2) / delta, (a1 * c2 - a2 * c1) / delta};
}

// Only the COMPLETED state continues the run, but the next video is requested whatever the
// outcome.
void GameMemeoyController::OnVideoAdsShowComplete(const std::string&, pf::ads::ShowCompletionState state) {
    videoAsked_ = false;
    if (state == pf::ads::ShowCompletionState::COMPLETED) RewardContinueGame();
    if (MobileAdsManager* ads = MobileAdsManager::Instance) {
        ads->_RewardAdReady = false;
        ads->LoadVideoRewardAd();
    }
}

void GameMemeoyController::OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                                                 const std::string& message) {
    videoAsked_ = false;
    pf::log::info("Error showing Ad Unit " + adUnitId + ": " + std::string(pf::ads::errorName(error)) + " - " +
                  message);
}

void GameMemeoyController::OnVideoAdsShowStart(const std::string&) {}
void GameMemeoyController::OnVideoAdsShowClick(const std::string&) {}

void GameMemeoyController::showStep() {
    if (auto* t = label_step.get()) t->text = std::to_string(step);
    // The cast keeps the fraction: 3 of 10 steps give 0.3. The test avoids a division by zero
    // before a deck has set maxstep.
    if (auto* bar = slider_step.get()) bar->setValue(maxstep > 0 ? static_cast<float>(step) / maxstep : 0);
}

void GameMemeoyController::showScores() {
    if (auto* t = label_socre.get()) t->text = std::to_string(score);
    if (auto* t = label_bestscore.get()) t->text = std::to_string(bestscore);
    if (auto* t = label_coin.get()) t->text = std::to_string(coin);
}

void GameMemeoyController::play(const std::shared_ptr<pf::AudioClip>& clip) {
    if (!clip) return;
    if (auto* source = getComponent<pf::AudioSource>()) source->playOneShot(clip);
}

void GameMemeoyController::setShown(const pf::Ref<pf::GameObject>& panel, bool on) {
    if (pf::GameObject* go = panel.get()) go->setActive(on);
}

std::string GameMemeoyController::dumpState() const {
    nlohmann::json j;
    j["score"] = score;
    j["bestscore"] = bestscore;
    j["coin"] = coin;
    j["unpaid"] = purse_.unpaid();
    j["step"] = step;
    j["maxstep"] = maxstep;
    j["pairCount"] = pairCount;
    j["is_gameover"] = is_gameover;
    j["dealing"] = isDealing;
    nlohmann::json cards = nlohmann::json::array();
    for (const Dealt& d : deck_)
        if (auto* c = d.card.get())
            if (auto* p = c->get<CardProperties>()) cards.push_back(p->solved ? "solved" : p->selected ? "up" : "down");
    j["cards"] = std::move(cards);
    return j.dump();
}

}  // namespace pet
