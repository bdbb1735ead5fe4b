// Why the bounds hold. A deck's power is the sum of its cards' powers in the
// deck's shape (what all five share: nothing, the attribute, a unit or
// several, with or without the attribute) plus the honor power, under the
// cap. A partial deck can end in only the shapes its cards allow, so their
// power is at most their largest sum over those shapes (several units
// counted at each card's better variant per unit); each later card adds at most its power
// column (its largest value in any shape), its largest value in the shapes without the
// attribute once two cards differ in it, or its plain power once no unit and no attribute
// can be shared any more. Every resolved skill value is at most its card's skill
// value, so the five values sum to at most the cards' skill sum and none exceeds the largest.
// Only challenge lives come this road (the pool builder turns dominance pruning off for them
// alone), and the bounds are theirs: the five values play as they stand, with no multi live's
// leader sum or room power, and the event points follow the live score by the challenge formula.
// The skill part of the live score pairs the values with the weights, at most highest with highest
// (any other pairing sums to no more), and the leader's value once more with the leader's weight;
// at the weights' sizes (values are never negative, so a negative weight only lowers the sum) its
// largest value over five values of that sum and maximum puts the maximum on the highest weights
// in turn; a specific order's values meet the sums of the weights that name their places, paired
// the same way, and, once a card is placed, the values of the cards still to come meet only the
// places those cards can take (see `open_places`). Where the first slot leads, the leader's value
// is at most its card's skill value.
// The worst and average orders play the values at no more than their mean at every weight.
// The coefficients are rounded up and one point is added for the evaluator's
// floating-point rounding, so L below is never under a deck's live score, and the event points
// grow with the live score. For the bonus and mysekai targets the deck's event bonus is at most the
// cards' bounds plus what the deck adds beyond them (see `card_bonus_bounds_e3`, `ExtraBonus`); the
// start-position sums of card bounds, each with the attribute bonus its cards can make
// (`BonusAttrSums`), bound the cards still to come. In the final chapter a deck is
// valued in the best order of slots 1 to 4 (see `arrange_final_deck`), which moves only its limited
// bonuses; any order counts at most the limit's number of them, so at most the largest that
// many of the deck's, which the placed cards' sums hold (see `PartialSums::add_bonus`), and
// the later cards' bounds add each one's whole limited part, no less than it can add.
// There any card may lead, so the first card placed is the leader and the other four come
// from anywhere in the list: their bounds read the tables from position 0, which hold their
// choices among others.
#include "search/kernels/bounded_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/least_above.h"
#include "search/bounds/skill_ceiling.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/evaluation/deck_key.h"
#include "search/evaluation/final_deck_order.h"
#include "search/evaluation/top_decks.h"
#include "search/kernels/bound_tables.h"
#include "search/kernels/challenge_bonus_bound.h"
#include "search/kernels/challenge_key_bound.h"
#include "search/kernels/deck_shape_powers.h"
#include "search/kernels/last_card_masks.h"

namespace vdz {
namespace {

using namespace bound_tables;
using namespace challenge_key;
using namespace deck_shapes;

// Running sums of the cards in slots 0..depth-1; each child gets a new one.
struct PartialSums {
    ShapePowers power{};              // sums of the cards' powers in each shape
    u32 skill_sum = 0;                // sum of skill values
    u32 bonus_e3 = 0;                 // the cards' counted event bonuses, thousandths of a percent
    u32 base_e3 = 0;                  // sum of their bonuses less the limited parts
    std::array<u32, 5> limited_e3{};  // their limited parts, largest first
    u8 max_skill = 0;                 // largest skill value
    u8 common_units = ALL_UNITS;      // units every card belongs to
    u8 attr = NO_ATTR;                // the first card's attribute
    bool mixed_attributes = false;    // two cards of different attributes
    u8 lead_skill = 0;                // the first card's skill value, where it leads
    bool lead_known = false;
    u8 attrs_seen = 0;          // some card has the attribute (`BonusAttrSums::bit`)
    bool first_placed = false;  // slot 0 holds a card
    u64 first_extra_e3 = 0;     // what slot 0's card adds as the deck's first card

    // Adds a card's bound `card_e3` (`card_bonus_bounds_e3`): its base part,
    // and its limited part among the `cap` largest placed. A deck counts at
    // most `cap` limited bonuses (in the final chapter; five elsewhere), so
    // at most its `cap` largest; those of the whole deck are at most those of
    // the placed cards plus the later cards' whole limited parts, so a later
    // card's whole bound added to `bonus_e3` keeps it a bound of the deck's
    // cards' part. A card whose support loss passes its base part adds no
    // base, more than it may.
    void add_bonus(u32 card_e3, u32 limited, u64 cap) {
        base_e3 += card_e3 - std::min(card_e3, limited);
        for (u32& v : limited_e3)
            if (limited > v) std::swap(limited, v);
        bonus_e3 = base_e3;
        for (usize k = 0; k < std::min<u64>(cap, limited_e3.size()); ++k)
            bonus_e3 += limited_e3[k];
    }

    // No unit and no attribute can be shared by all five cards any more, so
    // every card of the deck counts its plain power.
    bool plain() const { return mixed_attributes && common_units == 0; }

    // The cards' power in the best shape a deck holding them can still take.
    u32 power_bound() const {
        u32 best = power[PLAIN_SHAPE];
        if (!mixed_attributes) best = std::max(best, power[ATTR_SHAPE]);
        for (u32 u = 0; u < 6; ++u) {
            if (!(common_units & (1u << u))) continue;
            best = std::max(best, power[unit_shape(u)]);
            if (!mixed_attributes) best = std::max(best, power[unit_attr_shape(u)]);
        }
        if ((common_units & (common_units - 1)) != 0) {  // two units or more
            best = std::max(best, power[UNITS_SHAPE]);
            if (!mixed_attributes) best = std::max(best, power[UNITS_ATTR_SHAPE]);
        }
        return best;
    }
};

// One search's state; lives for one call.
struct BoundedSearch {
    const CardPool& pool;
    const SearchContext& context;
    std::span<const u16> candidates;
    std::array<ParetoBoundTable, POWER_KINDS> tables;  // over each kind of `Powers` in use
    std::vector<ShapePowers> card_powers;              // by pool index
    std::vector<u32> card_bonus_e3;                    // by pool index, see `card_bonus_bounds_e3`
    BoundModel model;
    ExtraBonus extra;
    LaterBonuses later_bonus;
    DfsTopDecks best;
    Deadline& deadline;
    DeckSlots deck{};
    SearchStats stats;
    bool stop = false;  // the deadline has passed; never cleared
    // What each candidate's skill can resolve to, given a deck's cards.
    std::optional<SkillCeilings> ceilings;
    LastCardMasks last_masks;
    std::array<TableMaxima, POWER_KINDS> maxima;  // of `tables`
    // In the final chapter the first slot leads as it stands, so each card
    // set is valued under each card that may lead it. Where only some cards
    // may (those of `leader_character`), each of them is placed first in
    // turn and the four after it come from the whole list (`any_leader`);
    // where every card may, each card set is met once, from its first
    // candidate on, and valued under its best leader at the end
    // (`lead_at_leaf`): the bounds then take the leader's skill and bonus
    // at the most any card's reach.
    bool any_leader = false;
    bool lead_at_leaf = false;
    std::optional<u8> leader_character;
    std::vector<u64> later_first_e3;  // [s]: the largest `first_e3` from position s on
    u64 limited_cap = 5;              // limited bonuses a deck counts
    BonusAttrSums bonus_attrs{};      // the cards still to come with the attribute bonus

    // The powers the later cards of a deck through `p` add at most. The
    // table without the attribute's shapes is built for the mysekai key
    // alone: tables of power and skill cost more to build than it saves.
    usize later_powers(const PartialSums& p) const {
        if (p.plain()) return PLAIN_POWERS;
        return p.mixed_attributes && pairs_bonus(model.target) ? NO_ATTR_POWERS : COLUMN_POWERS;
    }

    // Counts one step; true once the deadline has passed.
    bool count_step() {
        ++stats.nodes;
        if (deadline.step()) stop = true;
        return stop;
    }

    // Whether some entry of list [s][r] gives a deck with sums `p` a bound
    // key above `worst`: of plain powers once the deck can no longer share a
    // unit or attribute. The deck's first 5 - r slots hold its cards, the
    // others the entry's, each of a skill value at most the entry's largest,
    // with the entry's bonus where the table pairs it, else the largest
    // bonuses from `s` on with the attributes they bring (`BonusAttrSums`).
    bool list_beats(usize s, usize r, const PartialSums& p, u64 worst) const {
        // Where the table pairs the bonus, a deck through `p`, whose cards
        // share an attribute, either keeps it to its end, and so holds no
        // other attribute's bonus, or takes a card of another, and so counts
        // no card's power in a shape with the attribute: where more
        // attributes would add bonus, each case is bounded on its own.
        if (pairs_bonus(model.target) && !p.mixed_attributes && p.attr != NO_ATTR) {
            const usize seen = std::min<u32>(bit_count(p.attrs_seen), 5);
            if (extra.attrs_e3[seen][r] > extra.attrs_e3[seen][0]) {
                PartialSums mixed = p;
                mixed.mixed_attributes = true;
                return list_beats_as(s, r, p, worst, 0) || list_beats_as(s, r, mixed, worst, r);
            }
        }
        return list_beats_as(s, r, p, worst, r);
    }

    // `list_beats` where the deck takes at most `new_attrs` attributes its
    // first 5 - r cards lack.
    bool list_beats_as(usize s, usize r, const PartialSums& p, u64 worst, usize new_attrs) const {
        const bool paired = pairs_bonus(model.target);
        const u64 placed_bonus =
            u64{p.bonus_e3} + first_e3(p, r, s) +
            (paired ? extra.attrs_e3[std::min<u32>(bit_count(p.attrs_seen), 5)][new_attrs]
                    : later_e3(s, r, p));
        const bool plain = p.plain();
        const u32 power = plain ? p.power[PLAIN_SHAPE] : p.power_bound();
        std::array<u8, 5> slots{};
        std::array<u16, 5> ids{};
        for (usize k = 0; k + r < 5; ++k) {
            slots[k] = pool.skill_value(deck[k]);
            ids[k] = pool.card_id(deck[k]);
        }
        const bool fill_by_sum = model.leader_place && model.first_slot_leads;
        // Worked out on first use: most lists fail on their sums alone.
        // Where the largest value leads, one open slot meets the places as
        // the slot-by-slot bound below pairs it already.
        const bool by_places = model.leader_place && model.live_score_in_range && r < 5 &&
                               (model.first_slot_leads || r >= 2);
        std::optional<OpenPlaces> places;
        for (const BoundTriple& t : tables[later_powers(p)].rows[s][r]) {
            const u8 best_skill = static_cast<u8>(std::max<u16>(p.max_skill, t.max_skill));
            const u8 lead = p.lead_known ? p.lead_skill : best_skill;
            const u32 power_sum = power + t.power_sum;
            const u32 skill_sum = p.skill_sum + t.skill_sum;
            const u64 bonus = placed_bonus + (paired ? t.bonus_sum : 0);
            // The slot-by-slot term costs more: asked only where the sums
            // alone leave the entry above the worst kept key, except where
            // the first slot leads under a specific order (they seldom do
            // there); under the best order it cuts too few entries here to
            // pay for itself, and is left to the last cards and decks.
            if (!fill_by_sum) {
                if (bound_key(model, power_sum, skill_sum, best_skill, lead, bonus) <= worst)
                    continue;
                if (!model.leader_place && !model.spread_order) return true;
            }
            // Under a specific order, once a card is placed, the entry's
            // cards take the open slots, each of a value at most the entry's
            // largest and all summing to at most the entry's sum, at the
            // places `open_places_multiplier_e6` leaves them.
            if (by_places) {
                if (!places) places = open_places(model, slots, ids, 5 - r);
                if (bound_key_above(
                        model, power_sum, skill_sum, best_skill, lead, bonus,
                        open_places_multiplier_e6(model, *places, t.max_skill, t.skill_sum),
                        worst)) {
                    return true;
                }
                continue;
            }
            // Where the first slot leads under a specific order, the slots
            // after it are paired largest first, so any values of at most
            // the entry's largest and summing to the entry's sum pair to no
            // more than the largest first in turn (slot 0's, at depth 0, at
            // the largest; the others then sum to less).
            u32 left = fill_by_sum ? t.skill_sum : 5 * u32{t.max_skill};
            for (usize k = 5 - r; k < 5; ++k) {
                slots[k] = k == 0 ? t.max_skill : static_cast<u8>(std::min<u32>(t.max_skill, left));
                if (k != 0) left -= slots[k];
            }
            if (bound_key_above(model, power_sum, skill_sum, best_skill, lead, bonus,
                                slot_places_multiplier_e6(model, slots), worst)) {
                return true;
            }
        }
        return false;
    }

    u64 worst_kept() const { return best.full() ? best.worst_score() : 0; }

    // The complete deck in `deck` as it is valued, kept and listed, with its
    // key: in the final chapter in its best order, the one whose limited
    // bonuses count, under its best leader where the leader is not placed.
    std::optional<u64> valued(DeckSlots& slots) const {
        slots = deck;
        if (lead_at_leaf) return lead_final_deck_at_best(pool, context, leader_character, slots);
        if (context.final_chapter) arrange_final_deck(pool, context, slots);
        return evaluate_deck_key(pool, context, slots);
    }

    // Whether the four cards in `deck`, whose sums are `p`, and a last card
    // from candidate position `row` on may key above `worst`: per unit mask
    // and attribute of such a card, the deck's shape powers (sharing the
    // attribute only where the four do and the last card's is theirs), each
    // placed card's skill at its ceiling for the deck's units and the pair's
    // best from there on (see `LastCardMasks`).
    bool last_card_beats(usize row, const PartialSums& p, u64 worst) const {
        u32 placed_units = 0;
        std::array<u16, 5> ids{};
        for (usize s = 0; s < 4; ++s) {
            placed_units |= pool.unit_mask(deck[s]) & ALL_UNITS;
            ids[s] = pool.card_id(deck[s]);
        }
        // The last card's bound and the attribute bonus: each pair's best
        // bound with the attributes the deck then holds, or the best of both
        // over all pairs.
        const u64 bonus = u64{p.bonus_e3} + first_e3(p, 1, row);
        const u64 joint = later_e3(row, 1, p);
        const u32 besides = later_bonus.largest_besides(row, {ids.data(), 4});
        // The placed cards' ceilings, once per class of masks that read
        // alike (`last_mask_read`): many masks leave them the same.
        std::optional<SkillCeilings::LastMaskRead> read;
        std::array<u32, 64> class_keys{};
        std::array<std::array<u8, 4>, 64> class_ceilings{};
        usize classes = 0;
        for (usize k = 0; k < last_masks.masks.size(); ++k) {
            const LastCardMasks::Best& b = last_masks.rows[k][row];
            if (!b.any) continue;
            const u8 mask = last_masks.masks[k];
            const u32 shared = p.common_units & mask;
            // A pair of any attribute may or may not share the deck's, and
            // may or may not bring a new one.
            const u8 attr = last_masks.attrs[k];
            u32 power = 0;
            for (const bool same : {false, true}) {
                if (same ? p.mixed_attributes || (attr != NO_ATTR && attr != p.attr)
                         : !p.mixed_attributes && attr == p.attr)
                    continue;
                const usize shape = deck_shape(shared, same);
                power = std::max(power, p.power[shape] + b.power[shape]);
            }
            const u64 attrs = attr == NO_ATTR
                                  ? extra_e3(p, 1, row) - first_e3(p, 1, row)
                                  : extra.attrs_e3[std::min<u32>(
                                        bit_count(p.attrs_seen | bonus_attrs.bit(attr)), 5)][0];
            const u64 deck_bonus =
                bonus + std::min<u64>(std::min(b.bonus_e3, besides) + attrs, joint);
            // The mysekai key reads no skill.
            if (model.target == Target::MYSEKAI) {
                if (bound_key(model, power, 0, 0, 0, deck_bonus) > worst) return true;
                continue;
            }
            const u32 distinct = static_cast<u32>(std::popcount(placed_units | mask));
            if (!read) read = ceilings->last_mask_read({deck.data(), 4});
            const u32 key = read->key(mask);
            usize c = 0;
            while (c < classes && class_keys[c] != key)
                ++c;
            if (c == classes) {
                VDZ_ASSERT(classes < class_keys.size());
                class_keys[c] = key;
                ceilings->of_placed_and_last({deck.data(), 4}, mask, class_ceilings[c]);
                ++classes;
            }
            const std::array<u8, 4>& ceiling = class_ceilings[c];
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
            std::array<u8, 4> fresh{};
            ceilings->of_placed_and_last({deck.data(), 4}, mask, fresh);
            VDZ_ASSERT(fresh == ceiling);
#endif
            std::array<u8, 5> slots{};
            slots[4] = b.skill[std::min<usize>(distinct, b.skill.size() - 1)];
            for (usize s = 0; s < 4; ++s)
                slots[s] = std::min(ceiling[s], pool.skill_value(deck[s]));
            u32 sum = 0;
            u8 top = 0;
            for (const u8 v : slots) {
                sum += v;
                top = std::max(top, v);
            }
            const u8 lead = p.lead_known ? std::min(p.lead_skill, slots[0]) : top;
            if (bound_key_above(model, power, sum, top, lead, deck_bonus,
                                id_places_multiplier_e6(model, slots, ids, 4), worst)) {
                return true;
            }
        }
        return false;
    }

    // Debug builds: every last card after a cut four-card deck makes a deck
    // that cannot beat the worst kept key.
    void check_last_cards([[maybe_unused]] usize row, [[maybe_unused]] u64 worst) {
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
        for (usize i = row; i < candidates.size(); ++i) {
            bool repeat = false;
            for (usize s = 0; s < 4; ++s)
                repeat |= pool.card_id(deck[s]) == pool.card_id(candidates[i]);
            if (repeat) continue;
            check_below_floor(4, candidates[i], worst);
        }
#endif
    }

    // Whether the complete deck in `deck`, whose sums are `p`, may key
    // above `worst`: its power and bonus as the list bounds read them, each
    // skill value at most its ceiling for the deck's own units, the least
    // of it and the card's skill value (the leader's too, where the first
    // slot leads); under the bonus target, the deck's own bonus.
    bool deck_beats(const PartialSums& p, u64 worst) const {
        std::array<u8, 5> ceiling{};
        ceilings->of_placed(deck, 0, ceiling);
        std::array<u16, 5> ids{};
        u32 sum = 0;
        u8 top = 0;
        for (usize s = 0; s < 5; ++s) {
            ids[s] = pool.card_id(deck[s]);
            ceiling[s] = std::min(ceiling[s], pool.skill_value(deck[s]));
            sum += ceiling[s];
            top = std::max(top, ceiling[s]);
        }
        const u8 lead = p.lead_known ? std::min(p.lead_skill, ceiling[0]) : top;
        const u32 power = p.plain() ? p.power[PLAIN_SHAPE] : p.power_bound();
        const u64 bonus = u64{p.bonus_e3} + extra_e3(p, 0, candidates.size());
        const u64 bound = bound_key(model, power, sum, top, lead, bonus,
                                    id_places_multiplier_e6(model, ceiling, ids, 5));
        if (bound <= worst || model.target != Target::BONUS) return bound > worst;
        // Under the bonus target the key's upper half is the deck's own
        // half-percent steps, which the evaluator reads from its cards
        // alone, while the bound rounded its support per list and per card.
        // The lower half still bounds the live score, so the deck's steps
        // over that half bound its key. The bonus reads only the order the
        // deck is valued in, not its skills.
        // Where the leader is chosen at the end, its bonus is not known here.
        if (lead_at_leaf) return true;
        DeckSlots listed = deck;
        if (context.final_chapter) arrange_final_deck(pool, context, listed);
        const u64 steps = half_percent_steps(deck_event_bonus(pool, context, listed));
        return ((steps << 32) | (bound & UINT32_MAX)) > worst;
    }

    // The bonus beyond the cards' own of a deck through `p` with `free`
    // cards still to place from candidate position `start` on. Where the
    // leader is chosen at the end it is one of the deck's cards: a placed one
    // (`first_extra_e3` holds their largest) or one still to come.
    u64 extra_e3(const PartialSums& p, usize free, usize start) const {
        return extra.at_most(true, first_e3(p, free, start), p.attrs_seen, free);
    }

    // The bonus of the `free` cards still to come from `start` on, with the
    // attributes they bring (`BonusAttrSums`). None of them holds a placed
    // card's id, so each brings at most the largest bound of the other ids,
    // and the attributes at most what `free` cards of any attribute make.
    u64 later_e3(usize start, usize free, const PartialSums& p) const {
        const u64 joint = bonus_attrs.at(start, free, p.attrs_seen);
        if (free == 0 || later_bonus.largest_id[start] == LaterBonuses::MANY_IDS) return joint;
        std::array<u16, 5> ids{};
        for (usize s = 0; s + free < 5; ++s)
            ids[s] = pool.card_id(deck[s]);
        const u32 besides = later_bonus.largest_besides(start, {ids.data(), 5 - free});
        if (besides == later_bonus.largest[start]) return joint;
        const u64 attrs = free == 1
                              ? bonus_attrs.after_any(start, 0, p.attrs_seen)
                              : extra.attrs_e3[std::min<u32>(bit_count(p.attrs_seen), 5)][free];
        return std::min<u64>(joint, free * u64{besides} + attrs);
    }

    // The part of `extra_e3` that slot 0's card adds.
    u64 first_e3(const PartialSums& p, usize free, usize start) const {
        if (!lead_at_leaf) return extra.first_at_most(p.first_placed, p.first_extra_e3);
        return free > 0 ? std::max(p.first_extra_e3, later_first_e3[start]) : p.first_extra_e3;
    }

    // The least event bonus, in thousandths, a child from `start` on needs for a
    // deck through it to key above `worst`: the child and the rest of the
    // deck, `free` cards from `start` on, have at most the largest power,
    // skill sum and skill value of the row's choices, and the rest at most
    // the largest bonuses from there with the attribute bonus they make with
    // a child of any attribute; the key grows with the bonus. Halving
    // stops within 1/256 of the largest bonus, below the least.
    u32 child_bonus_floor(usize start, usize free, const PartialSums& p, u64 worst) const {
        const bool plain = p.plain();
        const auto& row = tables[later_powers(p)].rows[start][free];
        if (row.empty()) return UINT32_MAX;
        u32 power = 0, skill = 0;
        u8 top = p.max_skill;
        for (const BoundTriple& t : row) {
            power = std::max(power, t.power_sum);
            skill = std::max(skill, t.skill_sum);
            top = static_cast<u8>(std::max<u16>(top, t.max_skill));
        }
        power += plain ? p.power[PLAIN_SHAPE] : p.power_bound();
        const u8 lead = p.lead_known ? p.lead_skill : top;
        const u64 rest = u64{p.bonus_e3} + first_e3(p, free, start) +
                         bonus_attrs.after_any(start, free - 1, p.attrs_seen);
        const auto above = [&](u32 b) {
            return bound_key(model, power, p.skill_sum + skill, top, lead, rest + b) > worst;
        };
        return static_cast<u32>(least_above(later_bonus.largest[start], above));
    }

    // The least skill value a child from `start` on needs for a deck
    // through it to key above `worst`, as `child_bonus_floor` finds its
    // bonus: the child and the rest, `free` cards from `start` on, have at
    // most the largest power sum of the row's choices, the rest at most the
    // largest skill sum and skill value of the choices of `free - 1` cards
    // from `start + 1` on, and the deck at most the largest bonuses from
    // `start` on. The key grows with the child's skill value, which enters
    // the skill sum, the largest value and, where the first slot leads and
    // the child takes it, the leader's value. `least` is a floor found
    // before from an earlier start, which this one cannot be below.
    u32 child_skill_floor(usize depth, usize start, usize free, const PartialSums& p, u64 worst,
                          u32 least) const {
        const bool plain = p.plain();
        const TableMaxima& lists = maxima[later_powers(p)];
        if (!lists[start][free].any) return UINT32_MAX;
        const u32 power =
            lists[start][free].power + (plain ? p.power[PLAIN_SHAPE] : p.power_bound());
        const u32 rest_skill = lists[start + 1][free - 1].skill;
        const u8 rest_top = lists[start + 1][free - 1].top;
        const u64 bonus =
            u64{p.bonus_e3} + first_e3(p, free, start) + bonus_attrs.at(start, free, p.attrs_seen);
        const bool child_leads = depth == 0 && model.first_slot_leads;
        // Slot by slot: the placed cards' values, the child's, and the
        // largest of the rest in each later slot, as `list_beats` fills them.
        std::array<u8, 5> slots{};
        for (usize k = 0; k < 5; ++k)
            slots[k] = k < depth ? pool.skill_value(deck[k]) : rest_top;
        const auto above = [&](u64 v) {
            const u8 skill = static_cast<u8>(v);
            const u8 top = std::max({p.max_skill, skill, rest_top});
            const u8 lead = child_leads ? skill : p.lead_known ? p.lead_skill : top;
            slots[depth] = skill;
            return bound_key_above(model, power, p.skill_sum + skill + rest_skill, top, lead, bonus,
                                   slot_places_multiplier_e6(model, slots), worst);
        };
        // No child from `start` on holds more than the row's largest value,
        // so past it the floor need not be exact.
        const u32 high_skill = lists[start][1].top;
        if (least > high_skill || above(least)) return least;
        if (!above(high_skill)) return high_skill + 1;
        u32 low = least + 1, high = high_skill;
        while (low < high) {
            const u32 mid = low + (high - low) / 2;
            if (above(mid)) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        return low;
    }

    // Debug builds: a last card below the bonus floor makes a deck that
    // cannot beat the worst kept key.
    void check_below_floor([[maybe_unused]] usize depth, [[maybe_unused]] u16 card,
                           [[maybe_unused]] u64 worst) {
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
        if (depth != 4) return;
        deck[depth] = card;
        DeckSlots listed;
        const auto key = valued(listed);
        VDZ_ASSERT(!key || *key <= worst);
#endif
    }

    // Debug builds: the children at positions [from, to), each below the
    // bonus floor, make decks that cannot beat the worst kept key.
    void check_skipped([[maybe_unused]] usize depth, [[maybe_unused]] usize from,
                       [[maybe_unused]] usize to, [[maybe_unused]] u64 worst) {
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
        if (depth < 3) return;
        const std::optional<u16> fixed_id = fixed_id_at(depth);
        for (usize i = from; i < to; ++i) {
            const u16 c = candidates[i];
            bool repeat = fixed_id && pool.card_id(c) != *fixed_id;
            for (usize s = 0; s < depth; ++s)
                repeat |= pool.card_id(deck[s]) == pool.card_id(c);
            if (repeat) continue;
            check_below_floor(depth, c, worst);
            deck[depth] = c;
            if (depth == 3) check_last_cards(i + 1, worst);
        }
#endif
    }

    // The card id slot `depth` must hold, if any: the fixed cards in their
    // order fill the first slots, or, where any card leads, the slots after
    // the leader, less the leader's own id.
    std::optional<u16> fixed_id_at(usize depth) const {
        const std::vector<u16>& fixed = context.fixed_cards;
        if (!any_leader)
            return depth < fixed.size() ? std::optional<u16>(fixed[depth]) : std::nullopt;
        if (depth == 0) return std::nullopt;
        usize k = depth - 1;
        for (const u16 id : fixed) {
            if (id == pool.card_id(deck[0])) continue;
            if (k-- == 0) return id;
        }
        return std::nullopt;
    }

#if !defined(NDEBUG) || defined(VDZ_CHECKS)
    // Debug builds: each node's start and sums on the way to the leaf.
    std::array<std::pair<usize, PartialSums>, 5> path{};
#endif

    void visit(usize depth, usize start, const PartialSums& sums);
};

void BoundedSearch::visit(usize depth, usize start, const PartialSums& sums) {
    const usize n = candidates.size();
    if (count_step()) return;
    // 1. Leaf: a key must beat the worst kept one to be offered.
    if (depth == 5) {
        ++stats.evaluations;
        DeckSlots listed;
        const auto key = valued(listed);
        // Every bound is the largest of these leaf bounds over the choices
        // it covers, so this one must hold for the deck itself.
        VDZ_ASSERT(!key || *key == 0 || list_beats(n, 0, sums, *key - 1));
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
        // So must the list bound of every node above it.
        for (usize d = 1; d < 5; ++d)
            VDZ_ASSERT(!key || *key == 0 ||
                       list_beats(path[d].first, 5 - d, path[d].second, *key - 1));
#endif
        if (key && *key > worst_kept()) best.push({*key, listed});
        return;
    }
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
    path[depth] = {start, sums};
#endif
    // 2. The node's threshold, read once; 0 means no bound anywhere here.
    const u64 worst = worst_kept();
    if (worst != 0 && !list_beats(start, 5 - depth, sums, worst)) return;
    const u32 bonus_floor = worst != 0 ? child_bonus_floor(start, 5 - depth, sums, worst) : 0;
    // The skill floor only rises along the candidates: asked again every
    // few children, from the list of the child's own position on. It cuts
    // where a deck's last cards must make up for its skill, so only there
    // it is asked; and not under the bonus target, whose key the bonus
    // decides first: there the floor seldom rises above the children's
    // skills and its halving costs more than the few children it skips.
    constexpr usize FLOOR_EVERY = 8;
    constexpr usize SIBLING_EVERY = 4;
    usize failed = 0;
    const bool skill_floors = worst != 0 && depth >= 3 && model.target != Target::BONUS;
    u32 skill_floor = skill_floors ? child_skill_floor(depth, start, 5 - depth, sums, worst, 0) : 0;
    if (skill_floor > maxima[COLUMN_POWERS][start][1].top) return;
    usize floor_from = start;
    const std::optional<u16> fixed_id = fixed_id_at(depth);
    // A free leader's four come from the whole list, so neither the list's
    // end nor a later leader's cut follows from this one's.
    const bool free_leader = depth == 0 && any_leader;
    // 3-4. The candidates from `start` on.
    for (usize i = start; i < n; ++i) {
        if (card_bonus_e3[candidates[i]] < bonus_floor) {
            const usize to = later_bonus.first_reaching(i, bonus_floor);
            check_skipped(depth, i, to, worst);
            i = to;
            if (i == n) break;
        }
        const u16 c = candidates[i];
        const u16 id = pool.card_id(c);
        bool repeat = false;
        for (usize s = 0; s < depth; ++s)
            repeat |= pool.card_id(deck[s]) == id;
        if (repeat) continue;
        if (!free_leader && n - (i + 1) < 4 - depth) return;
        if (skill_floors && i >= floor_from + FLOOR_EVERY) {
            skill_floor = child_skill_floor(depth, i, 5 - depth, sums, worst, skill_floor);
            floor_from = i;
            if (skill_floor > maxima[COLUMN_POWERS][i][1].top) return;
        }
        if (fixed_id && id != *fixed_id) continue;
        if (free_leader && leader_character && pool.character_id(c) != *leader_character) continue;
        if (card_bonus_e3[c] < bonus_floor || pool.skill_value(c) < skill_floor) {
            check_below_floor(depth, c, worst);
            if (depth == 3) {
                deck[depth] = c;
                check_last_cards(i + 1, worst);
            }
            continue;
        }
        PartialSums child = sums;
        for (usize k = 0; k < SHAPE_COUNT; ++k)
            child.power[k] += card_powers[c][k];
        child.skill_sum += pool.skill_value(c);
        child.common_units &= pool.unit_mask(c);
        if (child.attr == NO_ATTR) {
            child.attr = pool.attr(c);
        } else if (child.attr != pool.attr(c)) {
            child.mixed_attributes = true;
        }
        child.add_bonus(card_bonus_e3[c], 100u * pool.limited_x10(c), limited_cap);
        child.attrs_seen |= bonus_attrs.bit(pool.attr(c));
        if (lead_at_leaf) {
            child.first_extra_e3 = std::max(child.first_extra_e3, extra.first_e3[c]);
        } else if (depth == 0) {
            child.first_placed = true;
            child.first_extra_e3 = extra.first_e3[c];
        }
        child.max_skill = std::max(child.max_skill, pool.skill_value(c));
        if (depth == 0 && model.first_slot_leads) {
            child.lead_known = true;
            child.lead_skill = pool.skill_value(c);
        }
        deck[depth] = c;
        const usize next = free_leader ? 0 : i + 1;
        if (worst != 0) {
            if (count_step()) return;
            if (!list_beats(next, 4 - depth, child, worst)) {
                // List [i + 1][5 - depth] holds every choice of this slot's
                // card and the rest among the later candidates: when no
                // entry beats the worst kept deck, no later child can. It
                // is longer than a child's list and, past the first failing
                // child, mostly passes, so after that it is asked at every
                // few failing children only: the children in between fail
                // their own tests where it would have failed.
                ++failed;
                if (free_leader || (failed != 1 && failed % SIBLING_EVERY != 0)) continue;
                if (count_step()) return;
                if (!list_beats(i + 1, 5 - depth, sums, worst)) return;
                continue;
            }
            if (depth == 3) {
                deck[depth] = c;
                if (!last_card_beats(i + 1, child, worst)) {
                    check_last_cards(i + 1, worst);
                    continue;
                }
            }
            if (depth == 4) {
                deck[depth] = c;
                if (!deck_beats(child, worst)) {
                    check_below_floor(depth, c, worst);
                    continue;
                }
            }
        }
        deck[depth] = c;
        visit(depth + 1, next, child);
        if (stop) return;
    }
}

}  // namespace

bool final_leads_at_leaf(const CardPool& pool, const SearchContext& context,
                         std::span<const u16> candidates) {
    if (context.skill_order_choose_strategy == SkillOrderChooseStrategy::SPECIFIC) return false;
    const std::optional<u8> leader = final_leader_character(pool, context);
    return std::all_of(candidates.begin(), candidates.end(),
                       [&](u16 c) { return !leader || pool.character_id(c) == *leader; });
}

SearchResult search_bounded(const CardPool& pool, const SearchContext& context,
                            const SuffixTables& suffix, std::span<const u16> candidates, u64 limit,
                            Deadline& deadline) {
    VDZ_ASSERT(context.live_type == LiveType::CHALLENGE ||
               context.live_type == LiveType::CHALLENGE_AUTO);
    std::vector<u32> card_bonus_e3 = card_bonus_bounds_e3(pool, context);
    BoundedSearch search{pool,
                         context,
                         candidates,
                         {},
                         all_shape_powers(pool),
                         card_bonus_e3,
                         bound_model(context, suffix),
                         extra_bonus(pool, context, card_bonus_e3),
                         later_bonuses(pool, candidates, card_bonus_e3),
                         DfsTopDecks(limit, pool_card_ids(pool)),
                         deadline,
                         {},
                         {},
                         false,
                         std::nullopt,
                         {},
                         {},
                         false,
                         false,
                         final_leader_character(pool, context),
                         {}};
    if (context.final_chapter) {
        search.limited_cap = context.limited_bonus_count;
        search.lead_at_leaf = final_leads_at_leaf(pool, context, candidates);
        search.later_first_e3.assign(candidates.size() + 1, 0);
        for (usize k = candidates.size(); k-- > 0;)
            search.later_first_e3[k] =
                std::max(search.later_first_e3[k + 1], search.extra.first_e3[candidates[k]]);
        search.any_leader = !search.lead_at_leaf;
        // The leader's value is then at most the deck's largest, as where
        // the largest leads; a specific order, whose places read which slot
        // leads, places each leader instead.
        if (search.lead_at_leaf) search.model.first_slot_leads = false;
    }
    search.bonus_attrs = BonusAttrSums(pool, context, candidates, search.card_bonus_e3);
    search.ceilings.emplace(pool, context, candidates, true);
    // Pairs of a mask and an attribute cost the skill bounds a pass each:
    // only the mysekai key, which reads no skill, has them.
    search.last_masks = last_card_masks(pool, candidates, search.card_powers, search.card_bonus_e3,
                                        *search.ceilings, pairs_bonus(context.target));
    for (usize k = 0; k < POWER_KINDS; ++k) {
        if (k == NO_ATTR_POWERS && !pairs_bonus(context.target)) continue;
        search.tables[k] = bound_table(pool, context.target, candidates, card_bonus_e3, k);
        search.maxima[k] = table_maxima(search.tables[k]);
    }
    if (candidates.size() >= 5) search.visit(0, 0, {});
    SearchResult result;
    result.decks = std::move(search.best).take_entries();
    result.stats = search.stats;
    result.stats.clock_reads = deadline.clock_reads();
    result.stats.timed_out = deadline.expired();
    return result;
}

}  // namespace vdz
