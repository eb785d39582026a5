/*
 * Cuts a picture into a grid of pieces, shuffles them and lets the player swap two by dragging one
 * onto another, against an optional clock. The state is cells_, where cells_[cell] is the piece
 * lying in that cell and a piece's number is its home cell, so the puzzle is solved when each
 * entry equals its index. build() makes the pieces and the shuffle; update() turns pointer input
 * into swapCells(), which moves the pieces with place() and raises the events. finished_ stops
 * play after a win or a timeout until build() runs again.
 */
#include "platform/kits/picture_puzzle.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/time/time.h"

namespace pf::kits {

namespace {

// The texels of one grid cell of the picture (rows are stored bottom-up).
std::shared_ptr<Texture> cut(const Texture& src, int rows, int cols, int row, int col) {
    auto t = std::make_shared<Texture>();
    // Whole texels only, so a remainder is dropped at the right and bottom. A height of 100 in 3
    // rows gives h = 33; row 0 starts at y0 = 67 and row 2 at 1, leaving out texel row 0.
    int w = src.width / cols, h = src.height / rows;
    t->name = fmt::format("{}[{},{}]", src.name, row, col);
    t->width = w;
    t->height = h;
    t->rgba.resize(static_cast<size_t>(w * h * 4));
    int x0 = col * w, y0 = src.height - (row + 1) * h;  // row 0 is the top
    for (int y = 0; y < h; ++y)
        std::copy_n(&src.rgba[static_cast<size_t>(((y0 + y) * src.width + x0) * 4)], static_cast<size_t>(w * 4),
                    &t->rgba[static_cast<size_t>(y * w * 4)]);
    return t;
}

}  // namespace

void PicturePuzzle::start() {
    build();
}

void PicturePuzzle::build() {
    for (auto& p : pieces_)
        if (GameObject* go = p.get()) world().destroyImmediate(*go);
    pieces_.clear();
    cells_.clear();
    attempts_ = 0;
    timeLeft_ = TimeToFinishInSeconds;
    finished_ = false;
    dragCell_ = -1;
    int rows = std::clamp(TotalRows, 1, 16), cols = std::clamp(TotalCols, 1, 16);
    // The state is already reset here, so a board without a picture has no cells, and update() and
    // isSolved() both return early.
    if (!picture || picture->width < cols || picture->height < rows) {
        log::error("PicturePuzzle: no picture to cut into {} × {} pieces", rows, cols);
        showCounters();
        return;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            GameObject& go = world().create(fmt::format("Piece{}", r * cols + c), &gameObject());
            go.layer = gameObject().layer;
            auto& rect = go.add<ui::UIRect>();
            rect.anchorMin = rect.anchorMax = {0, 1};
            auto& img = go.add<ui::RawImage>();
            img.texture = cut(*picture, rows, cols, r, c);
            // update() refuses a press when the pointer is over a UI object, so the pieces must
            // stay out of that test.
            img.raycastTarget = false;
            pieces_.push_back(Ref<GameObject>(go));
        }
    int n = rows * cols;
    cells_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) cells_[static_cast<size_t>(i)] = i;
    // Shuffled with the scene's seeded generator, never left whole.
    Random& random = world().random();
    // Shuffles again if the order comes out solved. A single piece is always solved, so without
    // the n > 1 test the loop would never end.
    do {
        for (int i = n - 1; i > 0; --i)
            std::swap(cells_[static_cast<size_t>(i)], cells_[static_cast<size_t>(random.range(0, i + 1))]);
    } while (n > 1 && isSolved());
    for (int i = 0; i < n; ++i) place(i);
    showCounters();
}

void PicturePuzzle::restart() {
    build();
}

void PicturePuzzle::place(int32_t cell) {
    int cols = std::clamp(TotalCols, 1, 16), rows = std::clamp(TotalRows, 1, 16);
    auto* own = getComponent<ui::UIRect>();
    Vec2 size = own ? own->sizeDelta : Vec2{100, 100};
    Vec2 piece{size.x / static_cast<float>(cols), size.y / static_cast<float>(rows)};
    GameObject* go = pieces_[static_cast<size_t>(cells_[static_cast<size_t>(cell)])].get();
    if (!go) return;
    auto* rect = go->get<ui::UIRect>();
    rect->sizeDelta = piece - Vec2{2, 2};  // a hairline between pieces shows the grid
    // Positions run from the board's top left corner, with y going down as negative. On a 300 ×
    // 300 board of 3 × 3, cell 5 is column 2 of row 1 and lands at (250, -150).
    rect->anchoredPosition = {(static_cast<float>(cell % cols) + 0.5f) * piece.x,
                              -(static_cast<float>(cell / cols) + 0.5f) * piece.y};
}

bool PicturePuzzle::isSolved() const {
    if (cells_.empty()) return false;
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i] != static_cast<int32_t>(i)) return false;
    return true;
}

int32_t PicturePuzzle::pieceAt(int32_t cell) const {
    if (cell < 0 || cell >= cellCount()) return -1;
    return cells_[static_cast<size_t>(cell)];
}

void PicturePuzzle::swapCells(int32_t a, int32_t b) {
    if (finished_ || a < 0 || b < 0 || a >= cellCount() || b >= cellCount()) return;
    // Dropping a piece on its own cell costs no attempt, but still snaps it back into place and
    // raises pieceMoved.
    if (a != b) {
        std::swap(cells_[static_cast<size_t>(a)], cells_[static_cast<size_t>(b)]);
        ++attempts_;
    }
    place(a);
    place(b);
    showCounters();
    pieceMoved.invoke();
    if (isSolved()) {
        // Set before the event, so a handler that calls restart() keeps its fresh, unfinished
        // game.
        finished_ = true;
        solved.invoke();
    }
}

int32_t PicturePuzzle::cellUnder(Vec2 p) const {
    auto* own = getComponent<ui::UIRect>();
    auto r = own ? own->screenRect() : std::nullopt;
    if (!r || r->width <= 0 || r->height <= 0) return -1;
    if (p.x < r->x || p.y < r->y || p.x >= r->x + r->width || p.y >= r->y + r->height) return -1;
    int cols = std::clamp(TotalCols, 1, 16), rows = std::clamp(TotalRows, 1, 16);
    int c = static_cast<int>((p.x - r->x) / r->width * static_cast<float>(cols));
    int row = static_cast<int>((r->y + r->height - p.y) / r->height * static_cast<float>(rows));
    // Rows count from the top while screen y grows upwards. A point exactly on the bottom edge
    // gives row == rows, which the clamp brings back to the last row.
    return std::clamp(row, 0, rows - 1) * cols + std::clamp(c, 0, cols - 1);
}

void PicturePuzzle::update() {
    if (finished_ || cells_.empty()) return;
    // Time runs with the game's clock: a paused game (time scale 0) stops it.
    if (TimeToFinishInSeconds > 0 && Time::deltaTime() > 0) {
        timeLeft_ = std::max(0.0f, timeLeft_ - Time::deltaTime());
        showCounters();
        if (timeLeft_ <= 0) {
            finished_ = true;
            // A piece still held when time runs out goes back to its cell without a swap.
            if (dragCell_ >= 0) place(dragCell_);
            dragCell_ = -1;
            timeUp.invoke();
            return;
        }
    }
    // A drag survives a pause: dragCell_ stays set, and the first running frame goes on with it or
    // drops it.
    if (Time::timeScale() <= 0) return;
    const Input& in = input();
    Vec2 p{in.mousePosition().x, in.mousePosition().y};
    auto* own = getComponent<ui::UIRect>();
    ui::Canvas* canvas = own ? own->canvas() : nullptr;
    float scale = canvas ? canvas->scaleFactor() : 1;
    if (in.getMouseButtonDown(0)) {
        // A panel over the board (the peek picture, a dialog) takes the press.
        dragCell_ = ui::eventSystem().isPointerOverGameObject() ? -1 : cellUnder(p);
        if (dragCell_ >= 0) {
            GameObject* go = pieces_[static_cast<size_t>(cells_[static_cast<size_t>(dragCell_)])].get();
            if (go) {
                go->transform().setSiblingIndex(static_cast<int>(go->transform().parent()->children().size()) - 1);
                // Dividing by the canvas scale turns screen pixels into the units of
                // anchoredPosition, and the offset keeps the grabbed spot under the pointer. At
                // scale 2, a 20 pixel move shifts the piece by 10.
                dragOffset_ = go->get<ui::UIRect>()->anchoredPosition - p / scale;
            }
        }
    } else if (dragCell_ >= 0 && in.getMouseButton(0)) {
        GameObject* go = pieces_[static_cast<size_t>(cells_[static_cast<size_t>(dragCell_)])].get();
        if (go) go->get<ui::UIRect>()->anchoredPosition = p / scale + dragOffset_;
    } else if (dragCell_ >= 0) {
        int from = dragCell_;
        dragCell_ = -1;
        int to = cellUnder(p);
        swapCells(from, to < 0 ? from : to);
    }
}

void PicturePuzzle::showCounters() {
    if (auto* t = attemptsText.get()) t->text = std::to_string(attempts_);
    if (auto* t = timeText.get()) {
        // Rounded up, so 59.2 seconds shows as 1:00 and 0:00 appears only once the time is gone.
        int s = static_cast<int>(std::ceil(timeLeft_));
        t->text = fmt::format("{}:{:02}", s / 60, s % 60);
    }
}

std::string PicturePuzzle::dumpState() const {
    nlohmann::json j;
    j["attempts"] = attempts_;
    j["timeLeft"] = timeLeft_;
    // Tells a win from a timeout, which finished_ alone does not.
    j["solved"] = isSolved();
    j["cells"] = cells_;
    return j.dump();
}

}  // namespace pf::kits
