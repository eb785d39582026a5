#pragma once
// A drag-to-swap picture puzzle on the screen UI: the picture cut into TotalRows × TotalCols
// pieces, shuffled; a piece dragged onto another swaps with it. Counts the attempts and the
// time left, and raises an event when a piece has moved, when the picture is whole and when
// the time is up. Lives on a rect of a canvas; the pieces are its children.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/ui/ui.h"

namespace pf::kits {

class PicturePuzzle : public Component {
public:
    int32_t TotalRows = 3;
    int32_t TotalCols = 3;
    float TimeToFinishInSeconds = 180;
    // Set before the board starts; without one the board stays empty (logged).
    std::shared_ptr<Texture> picture;
    Ref<ui::Text> attemptsText;
    Ref<ui::Text> timeText;

    Event<> pieceMoved;
    Event<> solved;
    Event<> timeUp;

    int32_t attempts() const { return attempts_; }
    float timeLeft() const { return timeLeft_; }
    bool isSolved() const;
    bool finished() const { return finished_; }
    // Which piece (its number in the whole picture, row-major from the top left) lies in a cell.
    int32_t pieceAt(int32_t cell) const;
    int32_t cellCount() const { return static_cast<int32_t>(cells_.size()); }
    // What a drag from one cell onto another does.
    void swapCells(int32_t a, int32_t b);
    // Deals the shuffled pieces again with the full time.
    void restart();

    std::string dumpState() const override;

private:
    void start() override;
    void update() override;

    void build();
    void place(int32_t cell);
    void showCounters();
    int32_t cellUnder(Vec2 screenPoint) const;

    std::vector<Ref<GameObject>> pieces_;  // by piece number
    std::vector<int32_t> cells_;           // cell → piece number
    int32_t attempts_ = 0;
    float timeLeft_ = 0;
    bool finished_ = false;
    int32_t dragCell_ = -1;
    Vec2 dragOffset_{0, 0};
};

}  // namespace pf::kits
