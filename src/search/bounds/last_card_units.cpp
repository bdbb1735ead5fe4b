// Why the bound holds. Given the last card's unit mask, the deck's shared
// units are the placed cards' common units within the mask, its cards of
// each unit and its distinct units are counted exactly, and only the
// attribute case stays open, so both are tried. Each placed card then plays
// exactly its shape power, and resolves its skill to at most its ceiling for
// those counts (a reference skill reading the largest value any card holds
// before resolution). The last card plays at most its power column where the
// deck shares a unit, else at most its variant of no unit in that attribute
// case; its skill is at most its ceiling within the deck's distinct units,
// its bonus at most what it adds as a free card
// (`free_card_bonus_x10`). The largest of these over every mask some later
// card carries bounds the live score and the event points, as the other
// bounds do (see dfs_bounds.cpp). Taken by mask and character instead, with
// the characters of the placed cards left out, the largest over the pairs
// bounds them too: every last card is of a character none of the placed
// cards has (one card per character), so it is in one of the pairs asked,
// and plays no more than that pair's values.
#include "search/bounds/last_card_units.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/skill_ceiling.h"
#include "search/evaluation/deck_evaluator.h"

namespace vdz {

LastCardUnits build_last_card_units(const BoundModel& m) {
    const CardPool& pool = *m.pool;
    const usize n = pool.count();
    LastCardUnits t;
    for (u16 i = 0; i < n; ++i) {
        const u8 mask = pool.unit_mask(i) & 0x3Fu;
        if (std::find(t.masks.begin(), t.masks.end(), mask) == t.masks.end())
            t.masks.push_back(mask);
    }
    for (u16 i = 0; i < n; ++i) {
        const usize mask = static_cast<usize>(
            std::find(t.masks.begin(), t.masks.end(), pool.unit_mask(i) & 0x3Fu) - t.masks.begin());
        const auto same = [&](const LastCardUnits::Group& g) {
            return g.mask == mask && g.character == pool.character_id(i);
        };
        if (std::none_of(t.groups.begin(), t.groups.end(), same))
            t.groups.push_back({mask, pool.character_id(i)});
    }
    std::sort(t.groups.begin(), t.groups.end(), [](const auto& a, const auto& b) {
        return a.mask != b.mask ? a.mask < b.mask : a.character < b.character;
    });
    // Each row the best of the cards from its position on that `in` admits.
    const auto fill = [&](std::vector<LastCardUnits::Best>& rows, const auto& in) {
        rows.assign(n + 1, {});
        for (usize i = n; i-- > 0;) {
            const u16 card = static_cast<u16>(i);
            rows[i] = rows[i + 1];
            if (!in(card)) continue;
            LastCardUnits::Best& b = rows[i];
            b.any = true;
            b.power = std::max(b.power, pool.power(card));
            b.plain = std::max(b.plain, m.power_no_unit[card]);
            b.unitless = std::max(b.unitless, m.power_no_unit_same_attr[card]);
            b.bonus = std::max<u16>(b.bonus,
                                    static_cast<u16>(ceil_percent(m.suffix->free_bonus_x10[card])));
            for (u32 d = 1; d < b.skill.size(); ++d)
                b.skill[d] = std::max(b.skill[d], std::min(pool.skill_value(card),
                                                           m.ceilings->within_units(card, d)));
        }
    };
    t.rows.resize(t.masks.size());
    for (usize k = 0; k < t.masks.size(); ++k)
        fill(t.rows[k], [&](u16 card) { return (pool.unit_mask(card) & 0x3Fu) == t.masks[k]; });
    t.group_rows.resize(t.groups.size());
    for (usize g = 0; g < t.groups.size(); ++g) {
        const u8 mask = t.masks[t.groups[g].mask];
        const u8 character = t.groups[g].character;
        fill(t.group_rows[g], [&](u16 card) {
            return (pool.unit_mask(card) & 0x3Fu) == mask && pool.character_id(card) == character;
        });
    }
    return t;
}

namespace {

// Debug builds check that the masks of one class give the placed cards the
// ceilings of its first.
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
constexpr bool CHECK_MASK_CLASSES = true;
#else
constexpr bool CHECK_MASK_CLASSES = false;
#endif

// What the bounds of four placed cards and a last card of one unit mask
// share: the deck's shared units and distinct units, the placed cards'
// skill values at their ceilings for them and their powers in each
// attribute case.
struct MaskDeck {
    u32 shared = 0;
    u32 distinct = 0;
    PartialSums placed;
    std::array<u32, 4> skills{};  // the placed cards' values, largest first
    u32 lead = 0;
    std::array<u64, 2> power{};  // without and with one shared attribute
};

MaskDeck mask_deck(const BoundModel& m, const PartialSums& sums, const DeckSlots& deck,
                   u32 placed_units, u8 mask, const std::array<u8, 4>& ceiling) {
    const CardPool& pool = *m.pool;
    MaskDeck d;
    d.shared = sums.common_units & mask;
    d.distinct = bit_count(placed_units | mask);
    d.placed = sums;
    for (usize s = 0; s < 4; ++s) {
        d.skills[s] = std::min(pool.skill_value(deck[s]), ceiling[s]);
        d.placed.slot_skills[s] = static_cast<u8>(d.skills[s]);
    }
    VDZ_ASSERT(d.placed.placed == 4);
    d.lead = std::min<u32>(d.skills[0], sums.lead_skill);
    std::sort(d.skills.begin(), d.skills.end(), std::greater<u32>());
    // Sharing no unit, the cards play their variants of no unit, which the
    // sums hold.
    if (d.shared == 0) {
        d.power = {sums.plain_power_sum, sums.unitless_power_sum};
        for ([[maybe_unused]] const bool same : {false, true})
            VDZ_ASSERT(d.power[same] == shape_power(pool, deck[0], 0, same) +
                                            shape_power(pool, deck[1], 0, same) +
                                            shape_power(pool, deck[2], 0, same) +
                                            shape_power(pool, deck[3], 0, same));
        return d;
    }
    for (const bool same : {false, true})
        for (usize s = 0; s < 4 && !(same && sums.mixed_attrs); ++s)
            d.power[same] += shape_power(pool, deck[s], d.shared, same);
    return d;
}

// The bound of the decks of `d` whose last card has at most the values of
// `b`, as `last_card_units_bound` takes them.
u64 mask_deck_bound(const BoundModel& m, const PartialSums& sums, const MaskDeck& d,
                    const LastCardUnits::Best& b, usize row, u64 bonus_extra) {
    const u8 last_skill = b.skill[std::min<usize>(d.distinct, b.skill.size() - 1)];
    const SlotSkills slots{&d.placed, {last_skill}, row};
    SkillValues skills = {d.skills[0], d.skills[1], d.skills[2], d.skills[3], last_skill};
    for (usize s = 4; s > 0 && skills[s] > skills[s - 1]; --s)
        std::swap(skills[s], skills[s - 1]);
    u64 power = 0;
    for (const bool same : {false, true}) {
        if (same && sums.mixed_attrs) continue;
        const u64 last = d.shared != 0 ? b.power : same ? b.unitless : b.plain;
        power = std::max(power, d.power[same] + last);
    }
    const u64 bonus = u64{sums.bonus_sum} + b.bonus + bonus_extra;
    return bound_key(m, power, skills, sums.lead_known ? d.lead : skills[0], bonus, INFINITY,
                     &slots);
}

}  // namespace

u64 last_card_units_bound(const BoundModel& m, const LastCardUnits& t, const PartialSums& sums,
                          const DeckSlots& deck, usize row, u64 bonus_extra, u64 worst) {
    const CardPool& pool = *m.pool;
    if (m.context->final_chapter) return ~u64{0};
    u32 placed_units = 0;
    for (usize s = 0; s < 4; ++s)
        placed_units |= pool.unit_mask(deck[s]) & 0x3Fu;
    // 1. Masks that share a unit with every placed card, each apart: they
    // decide the decks of the unit bonuses. The placed cards' part of a
    // mask's decks (`mask_deck`) reads only the units the deck shares, its
    // distinct units and the ceilings, which masks of one
    // `SkillCeilings::LastMaskRead` key leave alike: it is formed once per
    // class of masks alike in all three (`sharing` the masks still asked,
    // `class_of` their classes).
    const SkillCeilings::LastMaskRead read = m.ceilings->last_mask_read({deck.data(), 4});
    u64 sharing = 0;
    std::array<u32, 64> class_of;
    VDZ_ASSERT(t.masks.size() <= class_of.size());
    u64 best = 0;
    LastCardUnits::Best rest;
    u8 rest_skill = 0;
    std::array<u8, 4> ceiling{};
    for (usize k = 0; k < t.masks.size(); ++k) {
        const LastCardUnits::Best& b = t.rows[k][row];
        if (!b.any) continue;
        const u8 mask = t.masks[k];
        const u32 distinct = bit_count(placed_units | mask);
        if ((sums.common_units & mask) == 0) {
            // 2. The others together: each value at the largest of theirs.
            rest.any = true;
            rest.plain = std::max(rest.plain, b.plain);
            rest.unitless = std::max(rest.unitless, b.unitless);
            rest.bonus = std::max(rest.bonus, b.bonus);
            rest_skill =
                std::max(rest_skill, b.skill[std::min<usize>(distinct, b.skill.size() - 1)]);
            continue;
        }
        class_of[k] =
            read.key(mask) | static_cast<u32>(sums.common_units & mask) << 8 | distinct << 14;
        sharing |= u64{1} << k;
    }
    while (sharing != 0) {
        const usize first = static_cast<usize>(std::countr_zero(sharing));
        m.ceilings->of_placed_and_last({deck.data(), 4}, t.masks[first], ceiling);
        const MaskDeck d = mask_deck(m, sums, deck, placed_units, t.masks[first], ceiling);
        u64 members = 0;
        LastCardUnits::Best together = t.rows[first][row];
        for (u64 left = sharing; left != 0; left &= left - 1) {
            const usize k = static_cast<usize>(std::countr_zero(left));
            if (class_of[k] != class_of[first]) continue;
            members |= u64{1} << k;
            if constexpr (CHECK_MASK_CLASSES) {
                std::array<u8, 4> own{};
                m.ceilings->of_placed_and_last({deck.data(), 4}, t.masks[k], own);
                VDZ_ASSERT(own == ceiling);
            }
            const LastCardUnits::Best& b = t.rows[k][row];
            together.power = std::max(together.power, b.power);
            together.plain = std::max(together.plain, b.plain);
            together.unitless = std::max(together.unitless, b.unitless);
            together.bonus = std::max(together.bonus, b.bonus);
            for (usize u = 0; u < b.skill.size(); ++u)
                together.skill[u] = std::max(together.skill[u], b.skill[u]);
        }
        sharing &= ~members;
        // The class's cards together, each value at the largest of theirs,
        // bound every mask's: where that cuts, none is asked apart.
        if ((members & (members - 1)) != 0) {
            const u64 b = mask_deck_bound(m, sums, d, together, row, bonus_extra);
            if (b <= worst) {
                if constexpr (CHECK_MASK_CLASSES)
                    for (u64 left = members; left != 0; left &= left - 1)
                        VDZ_ASSERT(mask_deck_bound(m, sums, d, t.rows[std::countr_zero(left)][row],
                                                   row, bonus_extra) <= b);
                best = std::max(best, b);
                continue;
            }
        }
        for (; members != 0; members &= members - 1) {
            const usize k = static_cast<usize>(std::countr_zero(members));
            best = std::max(best, mask_deck_bound(m, sums, d, t.rows[k][row], row, bonus_extra));
            if (best > worst) return best;
        }
    }
    if (rest.any) {
        rest.skill.fill(rest_skill);
        m.ceilings->of_placed({deck.data(), 4}, 1, ceiling);
        const MaskDeck d = mask_deck(m, sums, deck, placed_units, 0, ceiling);
        best = std::max(best, mask_deck_bound(m, sums, d, rest, row, bonus_extra));
    }
    return best;
}

u64 last_card_characters_bound(const BoundModel& m, const LastCardUnits& t, const PartialSums& sums,
                               const DeckSlots& deck, u32 used, usize row, u64 bonus_extra,
                               u64 worst) {
    const CardPool& pool = *m.pool;
    if (m.context->final_chapter) return ~u64{0};
    u32 placed_units = 0;
    for (usize s = 0; s < 4; ++s)
        placed_units |= pool.unit_mask(deck[s]) & 0x3Fu;
    // The placed cards' ceilings in a deck of any last card are at least
    // those of each mask, and their powers in a deck sharing no unit are
    // the same for every mask that shares none: one deck of them bounds
    // each such mask's first, and only the masks it leaves above `worst`
    // read their own ceilings.
    std::array<u8, 4> ceiling{};
    m.ceilings->of_placed({deck.data(), 4}, 1, ceiling);
    MaskDeck loose = mask_deck(m, sums, deck, placed_units, 0, ceiling);
    u64 best = 0;
    usize g = 0;
    for (usize k = 0; k < t.masks.size(); ++k) {
        const usize first = g;
        while (g < t.groups.size() && t.groups[g].mask == k)
            ++g;
        const LastCardUnits::Best& together = t.rows[k][row];
        if (!together.any) continue;
        const u8 mask = t.masks[k];
        const bool shares = (sums.common_units & mask) != 0;
        if (!shares) {
            loose.distinct = bit_count(placed_units | mask);
            const u64 b = mask_deck_bound(m, sums, loose, together, row, bonus_extra);
            if (b <= worst) {
                best = std::max(best, b);
                continue;
            }
        }
        // A mask whose cards together cannot pass `worst` needs no
        // character apart.
        m.ceilings->of_placed_and_last({deck.data(), 4}, mask, ceiling);
        const MaskDeck d = mask_deck(m, sums, deck, placed_units, mask, ceiling);
        const u64 b = mask_deck_bound(m, sums, d, together, row, bonus_extra);
        if (b <= worst) {
            best = std::max(best, b);
            continue;
        }
        for (usize h = first; h < g; ++h) {
            const LastCardUnits::Best& one = t.group_rows[h][row];
            if (!one.any || ((used >> t.groups[h].character) & 1u)) continue;
            best = std::max(best, mask_deck_bound(m, sums, d, one, row, bonus_extra));
            if (best > worst) return best;
        }
    }
    return best;
}
}  // namespace vdz
