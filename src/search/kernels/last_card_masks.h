// The best last card of a deck per unit mask (and attribute), for the
// bounded search: four placed cards and the last card's mask fix the deck's
// shared units, each unit's cards and its distinct units, and its attribute
// whether the deck shares one and how many it holds, so one row per pair
// bounds every last card of it. Built once per search, read only during it.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "common/types.h"
#include "pool/card_pool.h"
#include "search/bounds/skill_ceiling.h"
#include "search/kernels/deck_shape_powers.h"

namespace vdz {

// Per unit mask and attribute the candidates carry together (with
// `by_attr`; else per mask, of any attribute, `NO_ATTR`), and per candidate
// position, the best any candidate of that pair from there on brings as a
// deck's last card: its power in each shape, its bonus, and its skill
// ceiling in a deck of at most d distinct units.
struct LastCardMasks {
    struct Best {
        bool any = false;
        deck_shapes::ShapePowers power{};
        u32 bonus_e3 = 0;
        std::array<u8, 6> skill{};
    };
    std::vector<u8> masks, attrs;         // the pairs
    std::vector<std::vector<Best>> rows;  // per pair, per position 0..n
};

LastCardMasks last_card_masks(const CardPool& pool, std::span<const u16> candidates,
                              const std::vector<deck_shapes::ShapePowers>& card_powers,
                              const std::vector<u32>& card_bonus_e3, const SkillCeilings& ceilings,
                              bool by_attr);

}  // namespace vdz
