// The decks of a pair of runs and attributes (`WorldBloomPairBound`) asked
// one by one: the lists' parts mix the power of one card with the skill
// values of another, and the placed cards' skill values with what they
// resolve to in any deck, where each deck's own cards fix both. A pair of
// runs whose key passes the cut is so asked pair by pair, or, where it
// holds many pairs, card by card first; a card that passes with the placed
// cards' sums is asked again with their values beside its units and those
// of the other side's cards (`placed_beside`).
//
// Why a deck's own bound holds. The deck of the placed cards and x and y
// has the power its cards have for the units all five share and the one
// attribute all five may share, as `complete_deck_bound` takes it. Each
// card's skill value resolves to at most its byte and its ceiling: the
// placed cards' in a deck whose other two cards have x's and y's unit
// masks, which fix every count the ceilings read
// (`SkillCeilings::of_placed_and_free` reads those two cards' values
// before resolution at the largest any card has), x's and y's in any deck
// of as many units as the five span.
// The leader's is at most the first slot's and what the placed sums say;
// the coupled sum takes each card's value as `with_ceilings` does. The key
// grows with the power and each skill value, and omits nothing that would
// lower it but the slots' places, so it bounds the deck's live score.
#include <algorithm>
#include <bit>
#include <cmath>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/skill_ceiling.h"
#include "search/bounds/world_bloom_pair_bound.h"
#include "search/evaluation/deck_evaluator.h"

namespace vdz {

WorldBloomPairBound::Members WorldBloomPairBound::members(usize k, usize a, usize from) const {
    const u16* first = members_.data() + member_at_[k * attrs_ + a];
    const u16* last = members_.data() + member_at_[k * attrs_ + a + 1];
    return {first, last, static_cast<u16>(from)};
}

u32 WorldBloomPairBound::complete_live(const PartialSums& placed, const DeckSlots& deck, u16 x,
                                       u16 y) const {
    const PartialSums sums = child_sums(*m_, child_sums(*m_, placed, x), y);
    const DeckSlots cards{deck[0], deck[1], deck[2], x, y};
    const u32 live = static_cast<u32>(
        complete_deck_bound(*m_, cards, with_skill_ceilings(*m_, sums, cards, 5, 0), 0));
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
    const std::optional<u64> key = evaluate_deck_key(*m_->pool, *m_->context, cards);
    VDZ_ASSERT(!key || static_cast<u32>(*key) <= live);
#endif
    return live;
}

u32 WorldBloomPairBound::pairs_live(const PartialSums& placed, const DeckSlots& deck, Members x,
                                    Members y, bool same, u32 used, u64 bonus, u32 cut) const {
    const BoundModel& m = *m_;
    const CardPool& pool = *m.pool;
    // 1. What the placed cards fix: the units and the attribute all three
    // share, their skill bytes and power columns.
    u32 common = 0x3F, placed_units = 0;
    const u8 attr = pool.attr(deck[0]) & 7u;
    bool one_attr = true;
    for (usize s = 0; s < 3; ++s) {
        common &= pool.unit_mask(deck[s]);
        placed_units |= pool.unit_mask(deck[s]);
        one_attr = one_attr && (pool.attr(deck[s]) & 7u) == attr;
    }
    // 2. The placed cards' ceilings by the free cards' unit masks (which
    // fix every count), found on first use: a list of few pairs of masks;
    // with each, the placed cards' values and their share of the coupled
    // sum, added first as the deck's own sum adds them.
    struct Known {
        u16 masks = 0;
        std::array<u8, 3> ceiling{};
        std::array<u8, 3> value{};
        double coupled = 0.0;
    };
    std::array<Known, 16> known;
    usize known_count = 0;
    const auto value_of = [&](u16 card, u8 ceiling) {
        return std::min(pool.skill_value(card), ceiling);
    };
    const auto coupled_of = [&](u16 card, u8 value) {
        return m.coupling.card[card] -
               m.coupling.r * (pool.skill_value(card) - value) / m.coupling.t;
    };
    const auto placed_of = [&](u8 a, u8 b) {
        const u16 key = static_cast<u16>(std::min(a, b) << 8 | std::max(a, b));
        for (usize k = 0; k < known_count; ++k)
            if (known[k].masks == key) return known[k];
        Known fresh{key, {}, {}, m.coupling.on ? 0.0 : INFINITY};
        fresh.ceiling = ceilings_beside(deck, a, b);
        for (usize s = 0; s < 3; ++s) {
            fresh.value[s] = value_of(deck[s], fresh.ceiling[s]);
            if (m.coupling.on) fresh.coupled += coupled_of(deck[s], fresh.value[s]);
        }
        if (known_count < known.size()) known[known_count++] = fresh;
        return fresh;
    };
    // The placed cards' power by the units all five share and whether they
    // share one attribute, found on first use.
    std::array<u64, 128> placed_power;
    placed_power.fill(~u64{0});
    const auto power_of_placed = [&](u32 units, bool same_attr) {
        u64& power = placed_power[units << 1 | (same_attr ? 1u : 0u)];
        if (power == ~u64{0}) {
            power = 0;
            for (usize s = 0; s < 3; ++s)
                power += complete_deck_card_power(m, deck[s], units, same_attr);
        }
        return power;
    };
    // 3. Each pair: its deck's power by the units all five share and
    // whether they share one attribute; each skill value at most its byte
    // and its ceiling, the placed cards' in the deck's counts, the free
    // cards' in any deck.
    u32 out = 0;
    for (const u16* p = x.begin; p != x.end && out <= cut; ++p) {
        const u32 cx = pool.character_id(*p);
        if (*p < x.from || ((used >> cx) & 1u)) continue;
        const Best* lx = single(*p);
        for (const u16* q = same ? p + 1 : y.begin; q != y.end && out <= cut; ++q) {
            const u32 cy = pool.character_id(*q);
            if (*q < y.from || cy == cx || ((used >> cy) & 1u)) continue;
            const u8 mx = pool.unit_mask(*p) & 0x3Fu, my = pool.unit_mask(*q) & 0x3Fu;
            const Known placed_cards = placed_of(mx, my);
            const u32 units = common & mx & my;
            const bool same_attr =
                one_attr && (pool.attr(*p) & 7u) == attr && (pool.attr(*q) & 7u) == attr;
            const std::array<u16, 2> free{*p, *q};
            // Each free card's value as the units its deck spans allow.
            const u32 spanned = std::popcount((placed_units | mx | my) & 0x3Fu);
            const usize part = spanned <= 1   ? SKILL_ONE_UNIT
                               : spanned == 2 ? SKILL_TWO_UNITS
                                              : SKILL;
            const std::array<u8, 2> caps{static_cast<u8>(lx[part].value[0]),
                                         static_cast<u8>(single(*q)[part].value[0])};
            u64 power = power_of_placed(units, same_attr);
            SkillValues skills{};
            double coupled = placed_cards.coupled;
            const auto add_skill = [&](u32 v) {
                for (u32& t : skills)
                    if (v > t) std::swap(v, t);
            };
            for (usize s = 0; s < 3; ++s)
                add_skill(placed_cards.value[s]);
            for (usize s = 0; s < 2; ++s) {
                power += complete_deck_card_power(m, free[s], units, same_attr);
                const u8 value = value_of(free[s], caps[s]);
                add_skill(value);
                if (m.coupling.on) coupled += coupled_of(free[s], value);
            }
            const u32 lead = placed.lead_known
                                 ? std::min<u32>(placed.lead_skill, placed_cards.value[0])
                                 : skills[0];
            u32 live = static_cast<u32>(bound_key(m, power, skills, lead, bonus, coupled));
            // One that passes is asked as the search asks a complete deck
            // at its last card (`take_last_card`): each card's value at
            // what it resolves to among these five, which the free cards'
            // own ceilings above leave out.
            if (live > cut) live = std::min(live, complete_live(placed, deck, *p, *q));
            out = std::max(out, live);
        }
    }
    return out;
}

u64 WorldBloomPairBound::side_masks(usize k, usize a, u32 outside_units) const {
    u64 masks = member_masks_[k * attrs_ + a];
    for (u64 left = masks; left != 0; left &= left - 1)
        if (static_cast<u32>(std::countr_zero(left)) & outside_units)
            masks &= ~(u64{1} << std::countr_zero(left));
    return masks;
}

PartialSums WorldBloomPairBound::placed_beside(const PartialSums& placed, const DeckSlots& deck,
                                               u64 masks_x, u64 masks_y) const {
    // A deck's units fix every count the placed cards' ceilings read
    // (`SkillCeilings::of_placed_and_free`); the largest over the masks
    // its free cards may have bounds each.
    std::array<u8, 3> ceiling{};
    for (u64 x = masks_x; x != 0; x &= x - 1)
        for (u64 y = masks_y; y != 0; y &= y - 1) {
            const std::array<u8, 2> free{static_cast<u8>(std::countr_zero(x)),
                                         static_cast<u8>(std::countr_zero(y))};
            const std::array<u8, 3> with = ceilings_beside(deck, free[0], free[1]);
            for (usize s = 0; s < 3; ++s)
                ceiling[s] = std::max(ceiling[s], with[s]);
        }
    return with_ceilings(*m_, placed, deck, ceiling);
}

std::array<u8, 3> WorldBloomPairBound::ceilings_beside(const DeckSlots& deck, u8 x, u8 y) const {
    const std::array<u16, 3> placed{deck[0], deck[1], deck[2]};
    if (placed != beside_deck_) {
        beside_deck_ = placed;
        ++beside_stamp_;
    }
    VDZ_ASSERT(x < 64 && y < 64);
    Beside& slot = beside_[std::min(x, y) * 64u + std::max(x, y)];
    if (slot.stamp == beside_stamp_) return slot.ceiling;
    slot.stamp = beside_stamp_;
    const std::array<u8, 2> free{x, y};
    m_->ceilings->of_placed_and_free({deck.data(), 3}, free, slot.ceiling);
    return slot.ceiling;
}

u64 WorldBloomPairBound::decks_key(const PartialSums& placed, u64 placed_unit,
                                   const DeckSlots& deck, const Combo& c, u32 used, u64 bonus,
                                   u32 cut, u64 key, const Split* inside) const {
    const Members x = members(c.k1, c.a1, c.p1);
    const Members y = members(c.k2, c.a2, c.p2);
    const bool same = c.k1 == c.k2 && c.a1 == c.a2;
    // The key's high half stays.
    const u64 high = key & ~u64{0xFFFFFFFF};
    if (!m_->ceilings) return key;
    // 1. Few pairs: each deck by its own bound (`pairs_live`).
    if (x.size() * y.size() <= pairs_asked_)
        return high | pairs_live(placed, deck, x, y, same, used, bonus, cut);
    if (x.size() > SCREENED || y.size() > SCREENED) return key;
    // 2. Many: each card with the best of the other side's lists bounds
    // every pair that holds it, as the pair's own lists do; a pair is asked
    // by its deck only where both its cards pass (the key of one that fails
    // is at most `cut`, and bounds its pairs).
    const bool one_attr =
        bit_count(placed.attr_mask | (1u << attr_code_[c.a1]) | (1u << attr_code_[c.a2])) == 1;
    u32 out = 0;
    // Only the pairs of two inside cards, where asked so: their skill
    // values as their units allow, the other side's lists of its inside
    // cards. The lists of the rest of a side hold its inside cards' values
    // of that part among others', which bound them.
    const u8 skill = !inside                             ? SKILL
                     : std::popcount(inside->units) <= 1 ? SKILL_ONE_UNIT
                                                         : SKILL_TWO_UNITS;
    const u32 outside_units = inside ? ~inside->units & 0x3Fu : 0;
    const auto masks_of = [&](usize k, usize a) { return side_masks(k, a, outside_units); };
    const auto screen = [&](Members side, const Best* other, u64 other_masks,
                            std::array<u16, SCREENED>& kept) {
        const Tops tops = tops_of(other, used, placed.common_units, skill);
        // A card that passes is asked again with the placed cards' values
        // beside its units and those of the other side's cards
        // (`placed_beside`), found once per unit mask of the side's cards.
        std::array<std::pair<u8, PartialSums>, 4> beside;
        usize besides = 0;
        const auto beside_card = [&](u8 units) -> const PartialSums& {
            for (usize e = 0; e < besides; ++e)
                if (beside[e].first == units) return beside[e].second;
            auto& slot = beside[besides < beside.size() ? besides++ : beside.size() - 1];
            slot = {units, placed_beside(placed, deck, u64{1} << units, other_masks)};
            return slot.second;
        };
        usize n = 0;
        for (const u16* p = side.begin; p != side.end; ++p) {
            // At every fourth card, the rest of the list by its own lists:
            // where those fail, each of its cards does. Asked that often,
            // the few whose lists fail end most screens early.
            if (const usize at = static_cast<usize>(p - side.begin); at >= 4 && (at & 3) == 0) {
                Combo rest{};
                rest.skill_of = skill;
                const Best* from = member_lists_.data() + (p - members_.data()) * PARTS;
                if (!lists_combo(placed, placed_unit, from, tops, used, one_attr, rest)) break;
                const u32 live = static_cast<u32>(combo_key(placed, rest, bonus));
                if (live <= cut) {
                    out = std::max(out, live);
                    break;
                }
            }
            if (*p < side.from || ((used >> m_->pool->character_id(*p)) & 1u) ||
                (m_->pool->unit_mask(*p) & outside_units) != 0)
                continue;
            Combo one{};
            one.skill_of = skill;
            if (!card_combo(placed, placed_unit, *p, tops, one_attr, one)) continue;
            u32 live = static_cast<u32>(combo_key(placed, one, bonus));
            if (live > cut && other_masks != 0) {
                const PartialSums& sums = beside_card(m_->pool->unit_mask(*p) & 0x3Fu);
                live = std::min(live, static_cast<u32>(combo_key(sums, one, bonus)));
            }
            if (live > cut) {
                kept[n++] = *p;
            } else {
                out = std::max(out, live);
            }
        }
        return Members{kept.data(), kept.data() + n, 0};
    };
    std::array<u16, SCREENED> kept_x, kept_y;
    const auto other_lists = [&](usize k, usize a, usize p) {
        return inside ? inside->inside.data() + (k * attrs_ + a) * PARTS : lists(p, a);
    };
    const Members sx = screen(x, other_lists(c.k2, c.a2, c.p2), masks_of(c.k2, c.a2), kept_x);
    if (sx.size() == 0) return high | out;
    const Members sy =
        same ? sx : screen(y, other_lists(c.k1, c.a1, c.p1), masks_of(c.k1, c.a1), kept_y);
    return high | std::max(out, pairs_live(placed, deck, sx, sy, same, used, bonus, cut));
}

}  // namespace vdz
