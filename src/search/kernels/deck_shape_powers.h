// Deck shapes by what all five cards share, which decides each card's power:
// nothing, the attribute, unit u, or unit u and the attribute; and, with or
// without the attribute, two units or more. The challenge lives' bounded
// search keeps a card's power in each shape.
#pragma once

#include <array>
#include <vector>

#include "common/types.h"
#include "pool/card_pool.h"

namespace vdz::deck_shapes {

constexpr u8 ALL_UNITS = 0x3f;
constexpr u8 NO_ATTR = 0xff;

constexpr usize SHAPE_COUNT = 16;
constexpr usize PLAIN_SHAPE = 0;
constexpr usize ATTR_SHAPE = 1;
constexpr usize unit_shape(u32 u) {
    return 2 + u;
}
constexpr usize unit_attr_shape(u32 u) {
    return 8 + u;
}
constexpr usize UNITS_SHAPE = 14;
constexpr usize UNITS_ATTR_SHAPE = 15;

using ShapePowers = std::array<u32, SHAPE_COUNT>;

// A card's power in a deck of each shape: its best variant over its units
// with the bonus of the shared unit and of the shared attribute. (A unit
// shape of a unit the card lacks is never reached by a deck holding it.)
// Which units a deck of several shared units shares is not known, so there
// each unit counts its better variant, with or without the unit's bonus.
ShapePowers shape_powers(const CardPool& pool, u16 card);

// `shape_powers` of every pool card, by pool index.
std::vector<ShapePowers> all_shape_powers(const CardPool& pool);

// The shape a deck takes when all five cards share `shared` units and, with
// `same`, one attribute.
usize deck_shape(u32 shared, bool same);

}  // namespace vdz::deck_shapes
