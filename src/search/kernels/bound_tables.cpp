/*
 * Builds the list bound tables from the candidates: `card_power` picks each card's power for a
 * table's kind, `bound_table` gathers the candidates' powers, skills and bonuses in candidate
 * order for `build_pareto_bound_table`, and `table_maxima` scans the built lists for their largest
 * sums.
 */
#include "search/kernels/bound_tables.h"

#include <algorithm>

#include "search/kernels/deck_shape_powers.h"

namespace vdz::bound_tables {

using namespace deck_shapes;

u32 card_power(const CardPool& pool, u16 card, usize kind) {
    if (kind == COLUMN_POWERS) return pool.power(card);
    const ShapePowers shapes = shape_powers(pool, card);
    u32 power = shapes[PLAIN_SHAPE];
    // The shapes without the attribute are the plain one, each of the six single-unit shapes and
    // the several-units shape.
    if (kind == NO_ATTR_POWERS) {
        for (u32 u = 0; u < 6; ++u)
            power = std::max(power, shapes[unit_shape(u)]);
        power = std::max(power, shapes[UNITS_SHAPE]);
    }
    return power;
}

ParetoBoundTable bound_table(const CardPool& pool, Target target, std::span<const u16> candidates,
                             const std::vector<u32>& card_bonus_e3, usize kind) {
    const bool bonus = pairs_bonus(target);
    std::vector<u32> powers, bonuses;
    std::vector<u8> skills;
    for (const u16 c : candidates) {
        powers.push_back(card_power(pool, c, kind));
        // Where the table pairs the bonus, every skill is 0; otherwise every bonus is 0.
        skills.push_back(bonus ? 0 : pool.skill_value(c));
        bonuses.push_back(bonus ? card_bonus_e3[c] : 0);
    }
    return build_pareto_bound_table(powers, skills, bonuses);
}

TableMaxima table_maxima(const ParetoBoundTable& table) {
    TableMaxima out(table.rows.size());
    for (usize i = 0; i < table.rows.size(); ++i)
        for (usize r = 0; r < 6; ++r)
            for (const BoundTriple& t : table.rows[i][r]) {
                ListMaxima& m = out[i][r];
                // An empty list leaves `any` false and all maxima 0.
                m.any = true;
                m.power = std::max(m.power, t.power_sum);
                m.skill = std::max(m.skill, t.skill_sum);
                m.top = static_cast<u8>(std::max<u16>(m.top, t.max_skill));
            }
    return out;
}

}  // namespace vdz::bound_tables
