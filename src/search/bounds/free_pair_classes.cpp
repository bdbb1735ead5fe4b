// The two free cards of a deck of three placed cards, bounded by the unit
// masks of their classes. In a pool of few characters nearly every deck of
// three placed cards is completed by two of the few characters left, and
// the bounds over ranges let through decks whose shape (the units all five
// share, each unit's cards, the distinct units) only the free cards' masks
// fix; a pair of masks fixes it, and the pairs of the classes left are few.
//
// Why the bound holds. A deck of the placed cards and free cards x and y
// (one card per character: of distinct characters outside the placed
// ones, so of two distinct classes those leave) has the units all five
// share, each unit's cards and its distinct units fixed by the placed
// cards and x's and y's masks. Each placed skill then resolves to at most
// its ceiling for those counts (`of_placed_and_free`, a reference skill
// reading the largest value any card holds) and each placed card plays
// exactly its power for the shared units in the deck's attribute case. A
// free card plays at most its power column, and in a deck of several
// attributes at most its largest variant without the shared attribute
// (`mixed`: its variant for fewer shared units is among those), where the
// deck shares no unit at most its variant of no unit in that case; a deck
// of one attribute holds only cards of the placed cards' attribute. Its
// skill value, bonus and coupled value are at most its own. In a pool
// listed by bonus the first free card, in pool order, adds the more, so
// it lies where the caller's window puts it and the second where its
// total and position put it, from `after` up to `after_end`; each is at
// most the largest of its mask's cards of the classes left there, so the
// key of those largest values, which grows with each part as every bound
// of the search uses, bounds every deck of that pair of masks. A class of
// the first card none of whose pairs of masks keys above the cut
// completes no deck above it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <type_traits>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/last_card_bound.h"
#include "search/evaluation/deck_evaluator.h"

namespace vdz {
namespace {

// Debug builds: whether two pairs of masks leave the placed cards alike, in
// every part `mask_pair_bound` reads.
[[maybe_unused]] bool alike(const LastCardBound::PairShapes::Shape& a,
                            const LastCardBound::PairShapes::Shape& b) {
    return a.own == b.own && a.shared == b.shared && a.placed.skills == b.placed.skills &&
           a.placed.slot_skills == b.placed.slot_skills &&
           a.placed.skill_sum == b.placed.skill_sum && a.placed.max_skill == b.placed.max_skill &&
           a.placed.lead_skill == b.placed.lead_skill && a.placed.coupled == b.placed.coupled;
}

}  // namespace

LastCardBound::PairShapes::PairShapes(const LastCardBound& last, const PartialSums& sums,
                                      const DeckSlots& deck)
    : last_(last),
      sums_(sums),
      deck_(deck),
      read_(last.m_->ceilings->last_mask_read({deck.data(), 3})) {}

u32 LastCardBound::PairShapes::key_of(u8 a, u8 b) const {
    // The counted units' counts (those both masks have, and those either
    // has), the distinct units where a difference skill reads them, and
    // the units all five share.
    const u32 counted = read_.counted;
    const u32 units = bit_count(static_cast<u32>(read_.placed_units | a | b) & 0x3Fu);
    return (a & b & counted) | ((a | b) & counted) << 6 |
           (read_.distinct ? std::min<u32>(units, 3) << 12 : 0u) |
           (u32{sums_.common_units} & a & b) << 14;
}

const LastCardBound::PairShapes::Shape& LastCardBound::PairShapes::of(u8 a, u8 b) {
    const u32 key = key_of(a, b);
    usize c = 0;
    while (c < count_ && keys_[c] != key)
        ++c;
    if (c < count_) {
        VDZ_ASSERT(alike(shape_of(a, b), found_[c].shape));
        return found_[c].shape;
    }
    if (c < keys_.size()) {
        keys_[c] = key;
        ++count_;
    }
    return *std::construct_at(&found_[c].shape, shape_of(a, b));
}

LastCardBound::PairShapes::Shape LastCardBound::PairShapes::shape_of(u8 a, u8 b) const {
    // The placed skills at their ceilings for the deck's unit counts, each
    // placed card's power for the units all five share.
    const BoundModel& m = *last_.m_;
    const CardPool& pool = *m.pool;
    VDZ_ASSERT(sums_.placed == 3);
    const std::array<u8, 2> free_units{a, b};
    std::array<u8, 3> ceiling{};
    m.ceilings->of_placed_and_free({deck_.data(), 3}, free_units, ceiling);
    Shape shape;
    shape.placed = with_ceilings(m, sums_, deck_, ceiling);
    shape.shared = u32{sums_.common_units} & a & b;
    shape.own = {sums_.plain_power_sum, sums_.unitless_power_sum};
    if (shape.shared != 0) {
        shape.own = {0, 0};
        for (usize s = 0; s < 3; ++s) {
            shape.own[0] += shape_power(pool, deck_[s], shape.shared, false);
            shape.own[1] += shape_power(pool, deck_[s], shape.shared, true);
        }
    }
    return shape;
}

u64 LastCardBound::mask_pair_bound(const PartialSums& sums, const PairShapes::Shape& shape,
                                   const ClassValues& a, const ClassValues& b, u32 a_same,
                                   u32 b_same, usize row, u64 bonus_extra) const {
    const BoundModel& m = *m_;
    // 1. The free cards' power in each attribute case, at most their power
    // columns.
    const bool shares = shape.shared != 0;
    u64 power = shape.own[0] + (shares ? u64{a.mixed} + b.mixed : u64{a.plain} + b.plain);
    if (!sums.mixed_attrs) {
        const u64 one = shares ? u64{a_same} + b_same
                               : u64{std::min(a.unitless, a_same)} + std::min(b.unitless, b_same);
        power = std::max(power, shape.own[1] + one);
    }
    power = std::min(power, u64{sums.power_sum} + a.power + b.power);
    // 2. Their skill values, largest first, bonuses and coupled values.
    const PartialSums& placed = shape.placed;
    std::array<u32, 2> skills{a.skill, b.skill};
    if (skills[1] > skills[0]) std::swap(skills[0], skills[1]);
    const u64 bonus = u64{sums.bonus_sum} + a.bonus + b.bonus + bonus_extra;
    const double coupled = m.coupling.on ? placed.coupled + a.coupled + b.coupled : INFINITY;
    const SkillValues merged = merge_skills(placed, skills, 2);
    return free_slots_key(m, placed, power, merged, lead_bound(placed, merged), bonus, coupled,
                          skills, 2, row);
}

const LastCardBound::PairGroups& LastCardBound::pair_groups(usize begin, usize end, usize after,
                                                            usize after_end, u64 classes,
                                                            u8 attr) const {
    for (const PairGroups& kept : pair_groups_)
        if (kept.valid && kept.begin == begin && kept.end == end && kept.after == after &&
            kept.after_end == after_end && kept.classes == classes && kept.attr == attr)
            return kept;
    PairGroups& out = pair_groups_[pair_groups_next_];
    pair_groups_next_ = (pair_groups_next_ + 1) % pair_groups_.size();
    out.begin = begin;
    out.end = end;
    out.after = after;
    out.after_end = after_end;
    out.classes = classes;
    out.attr = attr;
    out.valid = true;
    out.count = 0;
    const u64 first = classes & masks_in(begin, end);
    const u64 second = classes & masks_in(after, after_end);
    // Formed as first met (a node asks a few masks of up to 64).
    std::array<u8, 64> slot_of{};  // per mask's index, 1 + its slot
    for (u64 left = first | second; left != 0; left &= left - 1) {
        const usize k = static_cast<usize>(std::countr_zero(left));
        u8& at = slot_of[mask_group_[k]];
        if (at == 0) {
            out.groups[out.count] = PairGroup{};
            out.groups[out.count].mask = masks_[k];
            at = static_cast<u8>(++out.count);
        }
        PairGroup& group = out.groups[at - 1u];
        group.members |= u64{1} << k;
        if ((first >> k) & 1) {
            group.firsts |= u64{1} << k;
            group.first.add(mask_tables_[k].max(begin, end), attr_power(k, attr, begin, end));
        }
        if ((second >> k) & 1)
            group.second.add(mask_tables_[k].max(after, after_end),
                             attr_power(k, attr, after, after_end));
    }
    return out;
}

u64 LastCardBound::pair_classes_above(PairShapes& shapes, usize begin, usize end, usize after,
                                      usize after_end, u64 classes, u64 bonus_extra,
                                      u32 cut) const {
    const PartialSums& sums = shapes.sums();
    const usize n = std::min<usize>(after_end, m_->pool->count());
    if (!by_character_ || !m_->ceilings) return classes;
    if (begin >= end || after >= n) return 0;
    // 1. Per unit mask, its classes of each side and their largest values
    // there: a pair's two cards are of distinct classes, so of one mask
    // only where it has two.
    const PairGroups& found = pair_groups(begin, end, after, n, classes, sums.first_attr);
    const usize count = found.count;
    const auto& slots = found.groups;
    // 2. Each pair of masks, each card at most its side's largest. Pairs
    // that leave the placed cards alike (most of a node's) are asked first
    // as one, each card at most the largest of its side over all of them:
    // that key bounds each such pair's, so a shape whose key is at most
    // the cut closes all its pairs at once. Where more shapes or pairs are
    // met than kept, each pair is asked alone.
    struct Pair {  // left unset past those met: a node meets a few
        u8 g, h, shape;
    };
    struct Joined {
        u32 key = 0;
        u64 firsts = 0, seconds = 0;  // the groups of each side, as bits
        u8 g = 0, h = 0;
        bool open = true;
    };
    std::array<Pair, 256> pairs;
    std::array<Joined, 8> joined;
    usize pair_count = 0, shape_count = 0;
    bool by_shape = true;
    for (usize g = 0; g < count && by_shape; ++g) {
        const PairGroup& x = slots[g];
        if (!x.first.any) continue;
        for (usize h = 0; h < count && by_shape; ++h) {
            const PairGroup& y = slots[h];
            if (!y.second.any || (h == g && (x.members & (x.members - 1)) == 0)) continue;
            const u32 key = shapes.key_of(x.mask, y.mask);
            usize at = 0;
            while (at < shape_count && joined[at].key != key)
                ++at;
            if (at == joined.size() || pair_count == pairs.size()) {
                by_shape = false;
                break;
            }
            if (at == shape_count)
                joined[shape_count++] = {key, 0, 0, static_cast<u8>(g), static_cast<u8>(h), true};
            joined[at].firsts |= u64{1} << g;
            joined[at].seconds |= u64{1} << h;
            pairs[pair_count++] = {static_cast<u8>(g), static_cast<u8>(h), static_cast<u8>(at)};
        }
    }
    const auto open_key = [&](const PairGroup& x, const PairSide& a, const PairGroup& y,
                              const PairSide& b) {
        return static_cast<u32>(mask_pair_bound(sums, shapes.of(x.mask, y.mask), a.values, b.values,
                                                a.same, b.same, begin, bonus_extra)) > cut;
    };
    u64 open = 0;
    if (!by_shape) {
        for (usize g = 0; g < count; ++g) {
            const PairGroup& x = slots[g];
            if (!x.first.any) continue;
            for (usize h = 0; h < count && (open & x.firsts) != x.firsts; ++h) {
                const PairGroup& y = slots[h];
                if (!y.second.any || (h == g && (x.members & (x.members - 1)) == 0)) continue;
                if (open_key(x, x.first, y, y.second)) open |= x.firsts;
            }
        }
        return open;
    }
    bool any_open = false;
    for (usize j = 0; j < shape_count; ++j) {
        Joined& shape = joined[j];
        PairSide a, b;
        for (u64 left = shape.firsts; left != 0; left &= left - 1) {
            const PairGroup& x = slots[std::countr_zero(left)];
            a.add(x.first.values, x.first.same);
        }
        for (u64 left = shape.seconds; left != 0; left &= left - 1) {
            const PairGroup& y = slots[std::countr_zero(left)];
            b.add(y.second.values, y.second.same);
        }
        shape.open = open_key(slots[shape.g], a, slots[shape.h], b);
        any_open = any_open || shape.open;
    }
    if (!any_open) return 0;
    for (usize p = 0; p < pair_count; ++p) {
        const PairGroup& x = slots[pairs[p].g];
        const PairGroup& y = slots[pairs[p].h];
        if ((open & x.firsts) == x.firsts || !joined[pairs[p].shape].open) continue;
        if (open_key(x, x.first, y, y.second)) open |= x.firsts;
    }
    return open;
}

}  // namespace vdz
