// The best last card of a deck per unit mask, for the bounded search: four
// placed cards and the last card's mask fix the deck's shared units, each
// unit's cards and its distinct units, so one row per mask bounds every last
// card of it. Built once per search, read only during it.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "common/types.h"
#include "pool/card_pool.h"
#include "search/bounds/skill_ceiling.h"
#include "search/kernels/deck_shape_powers.h"

namespace vdz {

// Per unit mask the candidates carry, and per candidate position, the best
// any candidate of that mask from there on brings as a deck's last card: its
// power in each shape, its bonus, and its skill ceiling in a deck of at most
// d distinct units. Four placed cards and the last card's mask fix the
// deck's shared units, each unit's cards and its distinct units.
struct LastCardMasks {
    struct Best {
        bool any = false;
        deck_shapes::ShapePowers power{};
        u32 bonus_e3 = 0;
        std::array<u8, 6> skill{};
    };
    std::vector<u8> masks;
    std::vector<std::vector<Best>> rows;  // per mask, per position 0..n
};

LastCardMasks last_card_masks(const CardPool& pool, std::span<const u16> candidates,
                              const std::vector<deck_shapes::ShapePowers>& card_powers,
                              const std::vector<u32>& card_bonus_e3, const SkillCeilings& ceilings);

}  // namespace vdz
