/*
 * Works out a card's power in each of the 16 deck shapes and maps what a deck shares to its shape
 * index. One lambda fills every entry of `shape_powers` by varying the shared and open unit masks
 * and the attribute flag.
 */
#include "search/kernels/deck_shape_powers.h"

#include <algorithm>

namespace vdz::deck_shapes {

ShapePowers shape_powers(const CardPool& pool, u16 card) {
    const u8 units = pool.unit_mask(card);
    const u32 high = pool.unit_values_high(card);
    // `shared`: units the deck fills; `open`: units it may or may not fill.
    const auto best = [&](u32 shared, u32 open, u32 shared_attr) {
        u32 power = 0;
        for (u32 u = 0; u < 6; ++u) {
            if (!(units & (1u << u))) continue;
            // Bit 16 + u of the high word picks the unit's group of variants, and `shared_attr`
            // adds 1 for the attribute; offset 2 counts where the unit is shared or open.
            const usize variant = 4 * ((high >> (16 + u)) & 1u) + shared_attr;
            if (!((shared >> u) & 1u)) power = std::max(power, pool.unit_value(card, variant));
            if (((shared | open) >> u) & 1u)
                power = std::max(power, pool.unit_value(card, variant + 2));
        }
        return power;
    };
    ShapePowers out;
    out[PLAIN_SHAPE] = best(0, 0, 0);
    out[ATTR_SHAPE] = best(0, 0, 1);
    for (u32 u = 0; u < 6; ++u) {
        out[unit_shape(u)] = best(1u << u, 0, 0);
        out[unit_attr_shape(u)] = best(1u << u, 0, 1);
    }
    out[UNITS_SHAPE] = best(0, ALL_UNITS, 0);
    out[UNITS_ATTR_SHAPE] = best(0, ALL_UNITS, 1);
    return out;
}

std::vector<ShapePowers> all_shape_powers(const CardPool& pool) {
    std::vector<ShapePowers> out(pool.count());
    for (u16 i = 0; i < pool.count(); ++i)
        out[i] = shape_powers(pool, i);
    return out;
}

usize deck_shape(u32 shared, bool same) {
    if (shared == 0) return same ? ATTR_SHAPE : PLAIN_SHAPE;
    // Clearing the lowest bit leaves a nonzero value only when two or more units are shared, e.g.
    // 0b101 & 0b100 = 0b100.
    if ((shared & (shared - 1)) != 0) return same ? UNITS_ATTR_SHAPE : UNITS_SHAPE;
    // With one shared unit its bit index is the unit, e.g. 0b100 gives u = 2, which is shape 4, or
    // 10 with the attribute.
    const u32 u = static_cast<u32>(__builtin_ctz(shared));
    return same ? unit_attr_shape(u) : unit_shape(u);
}

}  // namespace vdz::deck_shapes
