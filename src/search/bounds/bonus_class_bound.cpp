// Why the bound holds: a deck's power is the sum of its cards' powers in what
// its five cards share, a unit or none, an attribute or none; each case below
// covers the decks that share what it names, admits only cards that can be in
// them, and values each at the most its power can be there. A deck shares a
// unit of its placed cards or none, and one that shares no unit shares their
// attribute or is plain, so the largest bound of those cases bounds it. The
// units a deck shares are among those every placed card counts for; where
// that is one unit, a deck of its case shares it alone, and each card plays
// at most its larger variant with that unit alone shared (a unit's shared
// variant or not, as the bound of a complete deck reads it), not those with
// its other unit shared. Within a case, every card a draw takes lies within
// its class from its first position on, and the draws take distinct cards, so
// the deck's power is at most the placed cards' plus, per draw, the sum of
// the `count` largest values there, and likewise its coupled values; its
// skill values, largest first, are at most the placed cards' merged with each
// draw's `count` largest (a value of the deck at any rank has at least that
// many values of the merged list at or above it). The live score grows with
// each of these, as every bound of the search uses. Where the bounds read a
// specific order's slots, the placed cards' values meet their own slots'
// weights and each draw's values, largest first, its own slots' weights,
// paired largest first; and each free slot's card, of its draw's class from
// the draw's first position on, brings to the slot coupling at most the best
// coupled value there.
#include "search/bounds/bonus_class_bound.h"

#include <algorithm>
#include <cmath>

#include "common/check.h"
#include "search/bounds/suffix_tables.h"
#include "search/bounds/top_five.h"
#include "search/evaluation/deck_evaluator.h"

namespace vdz {

BonusClassBound::BonusClassBound(const BoundModel& m, usize from) : m_(&m) {
    const CardPool& pool = *m.pool;
    const usize n = pool.count();
    const auto total = [&](usize i) {
        return i64{pool.event_bonus(static_cast<u16>(i)).total_x10()};
    };
    // 1. The runs of equal bonus.
    for (usize i = from; i < n; ++i) {
        if (classes_.empty() || classes_.back().total_x10 != total(i))
            classes_.push_back({total(i), i, i});
        classes_.back().end = i + 1;
    }
    // 2. Per case, each card's power there: a shared attribute lifts a card
    // above its plain power, a shared unit further. Where a deck shares
    // unit u, a card of two units counts the larger of its variants with u
    // alone or both shared; where it shares u alone, the first.
    for (usize k = 0; k < CASES; ++k)
        power_of_[k].assign(n, 0);
    for (usize i = 0; i < n; ++i) {
        const u16 card = static_cast<u16>(i);
        const u32 units = pool.unit_mask(card);
        const usize a = (pool.attr(card) & 7u) % 5;
        power_of_[ANY][i] = pool.power(card);
        power_of_[PLAIN][i] = m.power_no_unit[i];
        power_of_[ATTR + a][i] = std::max(m.power_no_unit[i], m.power_no_unit_same_attr[i]);
        for (u32 u = 0; u < 6; ++u) {
            if (!((units >> u) & 1)) continue;
            const auto shared = [&](bool same_attr) {
                return std::max(shape_power(pool, card, 1u << u, same_attr),
                                shape_power(pool, card, units, same_attr));
            };
            power_of_[UNIT_MIXED + u][i] = shared(false);
            power_of_[UNIT_ATTR + 5 * u + a][i] = std::max(shared(false), shared(true));
            // With u alone shared, as a complete deck's bound counts it.
            const u32 alone = pattern_power(pool, card, 1u << u, 0);
            power_of_[ALONE + u][i] = alone;
            power_of_[ALONE + UNIT_ATTR - UNIT_MIXED + 5 * u + a][i] =
                std::max(alone, pattern_power(pool, card, 1u << u, 1));
        }
    }
    for (usize u = 0; u < 6; ++u) {
        next_of_unit_[u].assign(n + 1, static_cast<u16>(n));
        for (usize i = n; i-- > 0;)
            next_of_unit_[u][i] = (pool.unit_mask(static_cast<u16>(i)) >> u) & 1
                                      ? static_cast<u16>(i)
                                      : next_of_unit_[u][i + 1];
    }
    for (u32 a = 0; a < 8; ++a) {
        next_of_attr_[a].assign(n + 1, static_cast<u16>(n));
        for (usize i = n; i-- > 0;)
            next_of_attr_[a][i] = (pool.attr(static_cast<u16>(i)) & 7u) == a
                                      ? static_cast<u16>(i)
                                      : next_of_attr_[a][i + 1];
    }
    attrs_from_.assign(n, 0);
    for (const BonusClass& run : classes_)
        for (usize i = run.end; i-- > run.begin;)
            attrs_from_[i] = static_cast<u8>((i + 1 < run.end ? attrs_from_[i + 1] : 0) |
                                             (1u << (pool.attr(static_cast<u16>(i)) & 7u)));
    // 3. Per position, the slot coupling's best values from there to the
    // run's end, each card's valued as the coupling values it: a free slot
    // of a class takes one of those cards.
    const SlotCoupling& slot = m.slot_coupling;
    if (slot.on) {
        slot_best_.assign(n, {});
        for (const BonusClass& run : classes_) {
            for (usize i = run.end; i-- > run.begin;) {
                if (i + 1 < run.end) slot_best_[i] = slot_best_[i + 1];
                const u16 card = static_cast<u16>(i);
                for (usize q = 0; q < slot.weights_e6.size(); ++q) {
                    const double value =
                        slot.t * pool.power(card) + static_cast<double>(slot.weights_e6[q]) *
                                                        pool.skill_value(card) / (100.0 * slot.t);
                    slot_best_[i][q] = std::max(slot_best_[i][q], value);
                }
            }
        }
    }
    // 4. Per case and position, the best values of its cards from there to
    // the run's end. A card's coupled value is linear in its power, so each
    // case takes its power.
    const Coupling& c = m.coupling;
    for (usize k = 0; k < CASES; ++k) {
        Tops& t = tops_[k];
        t.power.assign(n, SuffixRow{});
        t.skill.assign(n, SuffixRow{});
        t.coupled.assign(n, std::array<double, 6>{});
        t.count.assign(n, 0);
        for (const BonusClass& run : classes_) {
            TopFive<u32> power, skill;
            TopFive<double> coupled;
            u16 count = 0;
            for (usize i = run.end; i-- > run.begin;) {
                const u16 card = static_cast<u16>(i);
                if (admits(k, card)) {
                    const u32 p = power_of_[k][i], v = pool.skill_value(card);
                    power.add(p);
                    skill.add(v);
                    coupled.add(c.on ? c.t * p + c.r * v / c.t : 0.0);
                    ++count;
                }
                t.power[i] = power.row<SuffixRow>();
                t.skill[i] = skill.row<SuffixRow>();
                t.coupled[i] = coupled.row<std::array<double, 6>>();
                t.count[i] = count;
            }
        }
    }
}

bool BonusClassBound::admits(usize k, u16 card) const {
    const CardPool& pool = *m_->pool;
    const usize a = (pool.attr(card) & 7u) % 5;
    const u32 units = pool.unit_mask(card);
    if (k < ATTR) return true;
    if (k < UNIT_MIXED) return a == k - ATTR;
    if (k >= ALONE) k -= ALONE - UNIT_MIXED;
    if (k < UNIT_ATTR) return (units >> (k - UNIT_MIXED)) & 1;
    return (units >> ((k - UNIT_ATTR) / 5)) & 1 && a == (k - UNIT_ATTR) % 5;
}

u64 BonusClassBound::placed_power(usize k, std::span<const u16> placed) const {
    u64 power = 0;
    for (const u16 card : placed)
        power += power_of_[k][card];
    return power;
}

u32 BonusClassBound::unit_bound(const PartialSums& sums, std::span<const u16> placed,
                                std::span<const ClassDraw> draws, u32 enough) const {
    VDZ_ASSERT(!placed.empty());
    // A deck that shares a unit holds only cards of it; it shares the
    // placed cards' attribute too, and holds only cards of that, or none.
    // The units it shares are among those every placed card counts for: of
    // one such unit, it shares that one alone.
    const usize alone = std::has_single_bit(u32{sums.common_units}) ? ALONE - UNIT_MIXED : 0;
    u32 bound = 0;
    for (usize u = 0; u < 6 && bound < enough; ++u) {
        if (!((sums.common_units >> u) & 1)) continue;
        const usize mixed = alone + UNIT_MIXED + u;
        bound = std::max(bound, case_bound(mixed, placed_power(mixed, placed), sums, draws));
        if (sums.mixed_attrs || bound >= enough) continue;
        const usize same = alone + UNIT_ATTR + 5 * u + sums.first_attr % 5;
        bound = std::max(bound, case_bound(same, placed_power(same, placed), sums, draws));
    }
    return bound;
}

u32 BonusClassBound::free_bound(const PartialSums& sums, std::span<const u16> placed,
                                std::span<const ClassDraw> draws, u32 enough) const {
    VDZ_ASSERT(!placed.empty());
    // A deck that shares no unit shares the placed cards' attribute, and
    // holds only cards of it, or counts every card's plain power.
    u32 bound = case_bound(PLAIN, sums.plain_power_sum, sums, draws);
    if (sums.mixed_attrs || bound >= enough) return bound;
    const usize k = ATTR + sums.first_attr % 5;
    return std::max(bound, case_bound(k, placed_power(k, placed), sums, draws));
}

u32 BonusClassBound::case_bound(usize k, u64 placed_power, const PartialSums& sums,
                                std::span<const ClassDraw> draws) const {
    const BoundModel& m = *m_;
    const Coupling& c = m.coupling;
    const Tops& t = tops_[k];
    u64 power = placed_power;
    double coupled = c.on ? c.t * static_cast<double>(power) + c.r * sums.skill_sum / c.t : 0.0;
    std::array<u32, 5> more{};
    usize n = 0;
    FreeRuns runs;
    for (const ClassDraw& d : draws) {
        if (d.count == 0) continue;
        if (d.from >= d.end || t.count[d.from] < d.count) return 0;  // no such deck
        VDZ_ASSERT(d.end <= t.power.size() && n + d.count <= 5);
        power += t.power[d.from][d.count];
        coupled += t.coupled[d.from][d.count];
        const SuffixRow& sk = t.skill[d.from];
        runs.slots[runs.count] = static_cast<u8>(d.count);
        for (usize j = 0; j < d.count; ++j)
            more[n++] = runs.values[runs.count][j] = sk[j + 1] - sk[j];
        ++runs.count;
    }
    // Largest first, by insertion: at most five values.
    for (usize i = 1; i < n; ++i)
        for (usize j = i; j > 0 && more[j - 1] < more[j]; --j)
            std::swap(more[j - 1], more[j]);
    const SkillValues skills = merge_skills(sums, more, n);
    // The same values slot by slot: the placed cards' in their slots, the
    // free ones' bounds largest first, for whichever free slots take them;
    // the draws fill the slots the placed cards leave.
    VDZ_ASSERT(usize{sums.placed} + n == 5);
    SlotSkills slots = slot_skills(sums, more, n);
    slots.runs = &runs;
    // Each free slot's card lies in its draw's class from the draw's first
    // position on, so its coupled values are at most the best there.
    std::array<const std::array<double, 5>*, 5> best{};
    if (!slot_best_.empty()) {
        usize s = sums.placed;
        for (const ClassDraw& d : draws)
            for (usize j = 0; j < d.count; ++j)
                best[s++] = &slot_best_[d.from];
        slots.free_best = &best;
    }
    // The key's high half, the bonus, is not read: the caller knows it.
    return static_cast<u32>(bound_key(m, power, skills, lead_bound(sums, skills), 0,
                                      c.on ? coupled : INFINITY, &slots));
}

}  // namespace vdz
