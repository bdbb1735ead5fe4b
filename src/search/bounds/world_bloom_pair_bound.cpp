// Why the bound holds. A deck of the three placed cards and two free cards x
// and y lands on a tier only where x and y add a total of the tier's window
// for the deck's attribute count, which the attributes they add to the
// placed ones decide; they are of distinct characters outside the placed
// ones and come from the row on. Each lies in one run of equal total with
// one attribute, and every such pair of runs and attributes whose totals
// fit the window and whose attributes bring an asked count is visited. Per
// part (power column, plain power, power under a shared attribute, power of
// each unit's cards, skill value) the pair's sum is at most the largest sum
// of a card of each list of distinct characters outside the placed ones:
// the best card of a character bounds every card of it, and of the first
// five characters by that part at most three are placed and one is the
// other card's. Its larger skill value is at most the larger of the two
// lists' best, its smaller at most the smaller (two cards of one list: the
// second best). A deck fills a unit only where all five cards have it, one
// the placed cards share: then the free cards are that unit's, each at its
// variant without the shared attribute where the deck's attributes differ,
// and the placed cards have at most `placed_unit`; else every card has its
// power under the shared attribute where all five share it, else its plain
// power; the power column bounds every card. Each pair of runs and
// attributes is bounded apart, its parts read from its own lists, and the
// largest of those keys bounds every pair; the largest of each part over
// all of them, which mixes the power of one with the skills of another,
// bounds that in turn and is asked first. The key grows with
// the power, each skill value and the bonus (a free card's rounded-up bonus
// is at most its total rounded up plus one), as every bound of the search
// uses. Where the caller gives the placed cards, a pair of runs whose key
// passes the cut is asked by its decks (`world_bloom_pair_decks.cpp`).
// Where those span at most two units, its pairs are first split: those of
// two cards whose units are among the placed cards' make decks of those
// units alone, where each card's skill value is at most its ceiling in a
// deck of that many units (`SkillCeilings::within_units`: a difference
// skill's steps count them), and their lists of those values bound them;
// every other pair holds a card of the others' lists, with one of its run
// and attribute. The larger of the two keys bounds the pair of runs; where
// the others' is at most the cut, only the first pairs are asked by their
// decks. The first pairs' key, where it passes, reads the placed cards'
// values at the largest of their ceilings beside each two unit masks its
// lists' cards have (`placed_beside`): a deck's units fix every count
// those ceilings read.
#include "search/bounds/world_bloom_pair_bound.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/dfs_bounds.h"
#include "search/bounds/suffix_tables.h"

namespace vdz {
namespace {

constexpr i64 NONE = -1;

}  // namespace

void WorldBloomPairBound::Best::add(u32 v, u8 c) {
    for (usize i = 0; i < count; ++i) {
        if (character[i] != c) continue;
        if (value[i] >= v) return;
        for (usize j = i; j + 1 < count; ++j) {
            value[j] = value[j + 1];
            character[j] = character[j + 1];
        }
        --count;
        break;
    }
    usize at = 0;
    while (at < count && value[at] >= v)
        ++at;
    if (at == LIST) return;
    for (usize j = std::min<usize>(count, LIST - 1); j > at; --j) {
        value[j] = value[j - 1];
        character[j] = character[j - 1];
    }
    value[at] = v;
    character[at] = c;
    count = static_cast<u8>(std::min<usize>(count + 1u, LIST));
}

WorldBloomPairBound::WorldBloomPairBound(const BoundModel& m, usize pairs_asked, usize streak,
                                         usize kept)
    : m_(&m), pairs_asked_(pairs_asked), streak_needed_(streak), kept_(std::min(kept, KEPT)) {
    const CardPool& pool = *m.pool;
    const usize n = pool.count();
    const auto total = [&](usize i) { return pool.event_bonus(static_cast<u16>(i)).total_x10(); };
    // 1. The positions from which the pool is listed by bonus, its runs of
    // equal total there and the attributes of their cards.
    sorted_from_ = n;
    while (sorted_from_ > 0 &&
           (sorted_from_ == n || total(sorted_from_ - 1) >= total(sorted_from_)))
        --sorted_from_;
    std::array<u8, 8> attr_index;  // per attribute code, its index
    attr_index.fill(0xFF);
    for (usize i = sorted_from_; i < n; ++i) {
        const u8 code = pool.attr(static_cast<u16>(i)) & 7u;
        if (attr_index[code] != 0xFF) continue;
        attr_index[code] = static_cast<u8>(attrs_);
        attr_code_[attrs_++] = code;
    }
    class_at_.assign(n, 0);
    for (usize i = sorted_from_; i < n; ++i) {
        if (i == sorted_from_ || total(i) != total(i - 1))
            classes_.push_back({total(i), static_cast<u32>(i)});
        class_at_[i] = static_cast<u16>(classes_.size() - 1);
    }
    for (usize k = 0; k < classes_.size(); ++k) {
        const usize end = k + 1 < classes_.size() ? classes_[k + 1].begin : n;
        for (usize a = 0; a < attrs_; ++a) {
            member_at_.push_back(static_cast<u32>(members_.size()));
            const usize first = members_.size();
            u64 masks = 0;
            for (usize i = classes_[k].begin; i < end; ++i)
                if (attr_index[pool.attr(static_cast<u16>(i)) & 7u] == a) {
                    members_.push_back(static_cast<u16>(i));
                    masks |= u64{1} << (pool.unit_mask(static_cast<u16>(i)) & 0x3Fu);
                }
            member_masks_.push_back(masks);
            std::stable_sort(members_.begin() + static_cast<std::ptrdiff_t>(first), members_.end(),
                             [&](u16 x, u16 y) { return pool.power(x) > pool.power(y); });
        }
    }
    member_at_.push_back(static_cast<u32>(members_.size()));
    run_sides_.resize(classes_.size() * attrs_);
    // 2. From each run's end down, each card joins the lists of its
    // attribute from its position to the run's end.
    const auto add_card = [&](Best* l, u16 card) {
        const u8 character = pool.character_id(card);
        l[POWER].add(pool.power(card), character);
        l[PLAIN].add(m.power_no_unit[card], character);
        l[SAME_ATTR].add(m.power_no_unit_same_attr[card], character);
        const u8 skill = card_skill_ceiling(m, card);
        l[SKILL].add(skill, character);
        l[SKILL_ONE_UNIT].add(
            std::min(skill, m.ceilings ? m.ceilings->within_units(card, 1) : skill), character);
        l[SKILL_TWO_UNITS].add(
            std::min(skill, m.ceilings ? m.ceilings->within_units(card, 2) : skill), character);
        for (u32 u = 0; u < 6; ++u) {
            if (!((pool.unit_mask(card) >> u) & 1u)) continue;
            l[UNIT + u].add(pool.power(card), character);
            l[MIXED + u].add(
                std::min(pool.power(card), pattern_power(pool, card, pool.unit_mask(card), 0)),
                character);
        }
    };
    const usize block = attrs_ * PARTS;
    best_.assign((n - sorted_from_) * block, Best{});
    singles_.assign((n - sorted_from_) * PARTS, Best{});
    for (usize i = n; i-- > sorted_from_;) {
        Best* own = best_.data() + (i - sorted_from_) * block;
        if (i + 1 < n && class_at_[i + 1] == class_at_[i]) std::copy_n(own + block, block, own);
        const u16 card = static_cast<u16>(i);
        add_card(own + attr_index[pool.attr(card) & 7u] * PARTS, card);
        add_card(singles_.data() + (i - sorted_from_) * PARTS, card);
    }
    // 3. Per run and attribute index, the lists of its cards from each one
    // on, in the order they are listed.
    member_lists_.assign(members_.size() * PARTS, Best{});
    for (usize r = 0; r + 1 < member_at_.size(); ++r)
        for (usize j = member_at_[r + 1]; j-- > member_at_[r];) {
            Best* l = member_lists_.data() + j * PARTS;
            if (j + 1 < member_at_[r + 1]) std::copy_n(l + PARTS, PARTS, l);
            add_card(l, members_[j]);
        }
}

namespace {

// The first entry of `b` from `from` on whose character is outside `used`
// and is not `other`; `count` where none is.
template <class B>
usize first_valid(const B& b, u32 used, usize from = 0, u32 other = 0xFF) {
    while (from < b.count && (((used >> b.character[from]) & 1u) || b.character[from] == other))
        ++from;
    return from;
}

// The largest sum of an entry of `x` and one of `y` of other characters,
// neither in `used`; with `same`, two entries of one list. NONE where no two
// are.
template <class B>
i64 pair_max(const B& x, const B& y, u32 used, bool same) {
    const usize a = first_valid(x, used);
    if (a == x.count) return NONE;
    if (same) {
        const usize b = first_valid(x, used, a + 1);
        return b == x.count ? NONE : i64{x.value[a]} + x.value[b];
    }
    const usize b = first_valid(y, used);
    if (b == y.count) return NONE;
    if (x.character[a] != y.character[b]) return i64{x.value[a]} + y.value[b];
    i64 out = NONE;
    if (const usize c = first_valid(y, used, b + 1, x.character[a]); c < y.count)
        out = i64{x.value[a]} + y.value[c];
    if (const usize c = first_valid(x, used, a + 1, y.character[b]); c < x.count)
        out = std::max(out, i64{x.value[c]} + y.value[b]);
    return out;
}

}  // namespace

u64 WorldBloomPairBound::combo_key(const PartialSums& placed, const Combo& c, u64 bonus) const {
    std::array<u32, 5> values{};
    values[0] = c.skill[0];
    values[1] = c.skill[1];
    const SkillValues skills = merge_skills(placed, values, 2);
    return bound_key(*m_, c.power, skills, lead_bound(placed, skills), bonus);
}

// Inlined: the first pass forms many combos, each in a few instructions.
template <class PairOf, class FirstSkills>
[[gnu::always_inline]] inline bool WorldBloomPairBound::form_combo(const PartialSums& placed,
                                                                   u64 placed_unit, bool one_attr,
                                                                   const PairOf& pair_of,
                                                                   const FirstSkills& first_skills,
                                                                   Combo& combo) const {
    const i64 plain = pair_of(PLAIN);
    if (plain == NONE) return false;
    // The power of such a deck, as the other bounds take it.
    u64 shape = u64{placed.plain_power_sum} + static_cast<u64>(plain);
    if (one_attr)
        shape = std::max(shape, u64{placed.unitless_power_sum} +
                                    static_cast<u64>(std::max<i64>(pair_of(SAME_ATTR), 0)));
    const usize units = one_attr ? UNIT : MIXED;
    for (u32 left = placed.common_units & 0x3Fu; left != 0; left &= left - 1) {
        const i64 unit = pair_of(units + static_cast<usize>(std::countr_zero(left)));
        if (unit > 0) shape = std::max(shape, placed_unit + static_cast<u64>(unit));
    }
    combo.power = std::min(u64{placed.power_sum} + static_cast<u64>(pair_of(POWER)), shape);
    const i64 skill_sum = pair_of(combo.skill_of);
    const auto [vx, vy] = first_skills();
    combo.skill[0] = static_cast<u32>(std::min<i64>(std::max(vx, vy), skill_sum));
    combo.skill[1] = static_cast<u32>(std::min<i64>(std::min(vx, vy), skill_sum / 2));
    return true;
}

bool WorldBloomPairBound::combo_of(const PartialSums& placed, u64 placed_unit, const Best* x,
                                   const Best* y, u32 used, bool same, bool one_attr,
                                   Combo& combo) const {
    const auto pair_of = [&](usize part) { return pair_max(x[part], y[part], used, same); };
    const auto first_skills = [&] {
        const Best& sx = x[combo.skill_of];
        const Best& sy = y[combo.skill_of];
        const usize i = first_valid(sx, used);
        const usize j = same ? first_valid(sx, used, i + 1) : first_valid(sy, used);
        return std::pair<u32, u32>{sx.value[i], same ? sx.value[j] : sy.value[j]};
    };
    return form_combo(placed, placed_unit, one_attr, pair_of, first_skills, combo);
}

WorldBloomPairBound::Tops WorldBloomPairBound::tops_of(const Best* y, u32 used, u32 units,
                                                       usize skill) const {
    // The parts `form_combo` reads: the units' of both kinds, the others.
    const u32 parts = (units & 0x3Fu) << UNIT | (units & 0x3Fu) << MIXED | 1u << POWER |
                      1u << PLAIN | 1u << SAME_ATTR | 1u << skill;
    Tops out;
    for (u32 left = parts; left != 0; left &= left - 1) {
        const usize part = static_cast<usize>(std::countr_zero(left));
        const Best& b = y[part];
        const usize i = first_valid(b, used);
        const usize j = first_valid(b, used, i + 1);
        out.first[part] = i < b.count ? i64{b.value[i]} : NONE;
        out.character[part] = i < b.count ? b.character[i] : 0xFF;
        out.second[part] = j < b.count ? i64{b.value[j]} : NONE;
    }
    return out;
}

[[gnu::always_inline]] inline i64 WorldBloomPairBound::side_pair(const Side& x, const Side& y,
                                                                 bool same, usize part) {
    // `pair_max` of the two sides' first two entries outside the used
    // characters: the lists hold one entry per character, so where the
    // first two share theirs, each side's second is of another.
    const i64 x1 = x.tops.first[part], x2 = x.tops.second[part];
    if (same) return x2 == NONE ? NONE : x1 + x2;
    const i64 y1 = y.tops.first[part], y2 = y.tops.second[part];
    if (x1 == NONE || y1 == NONE) return NONE;
    if (x.tops.character[part] != y.tops.character[part]) return x1 + y1;
    i64 out = y2 == NONE ? NONE : x1 + y2;
    if (x2 != NONE) out = std::max(out, x2 + y1);
    return out;
}

[[gnu::always_inline]] inline bool WorldBloomPairBound::sides_combo(const PartialSums& placed,
                                                                    u64 placed_unit, const Side& x,
                                                                    const Side& y, bool same,
                                                                    bool one_attr,
                                                                    Combo& combo) const {
    const auto pair_of = [&](usize part) { return side_pair(x, y, same, part); };
    const auto first_skills = [&] {
        const usize s = combo.skill_of;
        const i64 other = same ? x.tops.second[s] : y.tops.first[s];
        return std::pair<u32, u32>{static_cast<u32>(std::max<i64>(x.tops.first[s], 0)),
                                   static_cast<u32>(std::max<i64>(other, 0))};
    };
    return form_combo(placed, placed_unit, one_attr, pair_of, first_skills, combo);
}

const WorldBloomPairBound::Side& WorldBloomPairBound::read_side(usize k, usize a, usize p, u32 used,
                                                                Side& scratch) const {
    Side* side = p == classes_[k].begin ? &run_sides_[k * attrs_ + a] : &scratch;
    side->used = used;
    side->tops = tops_of(lists(p, a), used, 0x3F, SKILL);
    return *side;
}

bool WorldBloomPairBound::card_combo(const PartialSums& placed, u64 placed_unit, usize card,
                                     const Tops& tops, bool one_attr, Combo& combo) const {
    // `pair_max` of a list of one entry, of a character outside the used
    // ones, and the other side's: the entry with the other side's first
    // entry outside them, or its second where the first is of the card's
    // character (the lists hold one entry per character).
    const Best* x = single(card);
    const auto pair_of = [&](usize part) -> i64 {
        if (x[part].count == 0) return NONE;
        const i64 other =
            tops.character[part] != x[part].character[0] ? tops.first[part] : tops.second[part];
        return other == NONE ? NONE : i64{x[part].value[0]} + other;
    };
    const auto first_skills = [&] {
        return std::pair<u32, u32>{x[combo.skill_of].value[0],
                                   static_cast<u32>(tops.first[combo.skill_of])};
    };
    return form_combo(placed, placed_unit, one_attr, pair_of, first_skills, combo);
}

bool WorldBloomPairBound::lists_combo(const PartialSums& placed, u64 placed_unit, const Best* x,
                                      const Tops& tops, u32 used, bool one_attr,
                                      Combo& combo) const {
    // `pair_max` of x's lists and the other side's: x's first entry outside
    // the used characters with the other side's first, where their
    // characters differ; else the larger of x's first with the other
    // side's second and x's second with the other side's first.
    const auto pair_of = [&](usize part) -> i64 {
        const Best& b = x[part];
        const usize a = first_valid(b, used);
        if (a == b.count || tops.first[part] == NONE) return NONE;
        if (b.character[a] != tops.character[part]) return i64{b.value[a]} + tops.first[part];
        i64 out = tops.second[part] == NONE ? NONE : i64{b.value[a]} + tops.second[part];
        if (const usize next = first_valid(b, used, a + 1); next < b.count)
            out = std::max(out, i64{b.value[next]} + tops.first[part]);
        return out;
    };
    const auto first_skills = [&] {
        return std::pair<u32, u32>{x[combo.skill_of].value[first_valid(x[combo.skill_of], used)],
                                   static_cast<u32>(tops.first[combo.skill_of])};
    };
    return form_combo(placed, placed_unit, one_attr, pair_of, first_skills, combo);
}

const WorldBloomPairBound::Split& WorldBloomPairBound::split_of(u32 units) const {
    for (const Split& s : splits_)
        if (s.units == units) return s;
    if (splits_.size() >= 8) splits_.erase(splits_.begin());
    Split& s = splits_.emplace_back();
    s.units = units;
    const usize lists = (member_at_.size() - 1) * PARTS;
    s.inside.assign(lists, Best{});
    s.outside.assign(lists, Best{});
    for (usize r = 0; r + 1 < member_at_.size(); ++r)
        for (usize j = member_at_[r]; j < member_at_[r + 1]; ++j) {
            const u16 card = members_[j];
            const bool in = (m_->pool->unit_mask(card) & 0x3Fu & ~units) == 0;
            Best* l = (in ? s.inside : s.outside).data() + r * PARTS;
            const Best* own = single(card);
            for (usize part = 0; part < PARTS; ++part)
                if (own[part].count != 0) l[part].add(own[part].value[0], own[part].character[0]);
        }
    return s;
}

WorldBloomPairBound::SplitKeys WorldBloomPairBound::split_keys(const PartialSums& placed,
                                                               u64 placed_unit, const Combo& c,
                                                               u32 used, const Split& s, u64 bonus,
                                                               const DeckSlots& deck,
                                                               u32 cut) const {
    const Best* in1 = s.inside.data() + (c.k1 * attrs_ + c.a1) * PARTS;
    const Best* in2 = s.inside.data() + (c.k2 * attrs_ + c.a2) * PARTS;
    const Best* out1 = s.outside.data() + (c.k1 * attrs_ + c.a1) * PARTS;
    const Best* out2 = s.outside.data() + (c.k2 * attrs_ + c.a2) * PARTS;
    const bool same = c.k1 == c.k2 && c.a1 == c.a2;
    const bool one_attr =
        bit_count(placed.attr_mask | (1u << attr_code_[c.a1]) | (1u << attr_code_[c.a2])) == 1;
    SplitKeys out;
    const auto ask = [&](std::optional<u64>& key, const Best* x, const Best* y, bool one,
                         u8 skill) {
        Combo combo{};
        combo.skill_of = skill;
        if (!combo_of(placed, placed_unit, x, y, used, one, one_attr, combo)) return;
        u64 k = combo_key(placed, combo, bonus);
        // Where it passes, the placed cards' values beside the units of the
        // cards of its lists.
        if (skill != SKILL && static_cast<u32>(k) > cut) {
            const u32 outside = ~s.units & 0x3Fu;
            const PartialSums beside = placed_beside(placed, deck, side_masks(c.k1, c.a1, outside),
                                                     side_masks(c.k2, c.a2, outside));
            k = std::min(k, combo_key(beside, combo, bonus));
        }
        key = std::max(key.value_or(0), k);
    };
    ask(out.inside, in1, in2, same, std::popcount(s.units) <= 1 ? SKILL_ONE_UNIT : SKILL_TWO_UNITS);
    ask(out.outside, out1, lists(c.p2, c.a2), false, SKILL);
    ask(out.outside, lists(c.p1, c.a1), out2, false, SKILL);
    return out;
}

std::optional<u64> WorldBloomPairBound::bound(const PartialSums& placed, u64 placed_unit, usize row,
                                              u32 used, i64 lo, i64 hi, u8 new_attrs,
                                              u64 bonus_extra, std::optional<u32> cut_at,
                                              const DeckSlots* deck) const {
    VDZ_ASSERT(covers(row) && bit_count(used) <= 3);
    if (hi < 0 || lo > hi) return std::nullopt;
    const u32 placed_attrs = bit_count(placed.attr_mask);
    const u64 bonus = u64{placed.bonus_sum} + ceil_percent(static_cast<u32>(hi)) + 2 + bonus_extra;
    if (used == streak_used_) {
        ++streak_;
    } else {
        streak_used_ = used;
        streak_ = 0;
    }
    const bool kept_sides = streak_ >= streak_needed_;
    // Each pair of runs and attributes whose totals fit the window and whose
    // attributes bring an asked count, with its lists, and its kept sides
    // where those serve; stops where `visit` returns true.
    Side x_scratch, y_scratch;
    const auto classes_end = classes_.end();
    const auto for_each_pair = [&](const auto& visit) {
        for (usize k1 = class_at_[row]; k1 < classes_.size(); ++k1) {
            const i64 t1 = classes_[k1].total;
            if (2 * t1 < lo) break;  // later runs add less
            if (t1 > hi) continue;
            const usize p1 = std::max<usize>(classes_[k1].begin, row);
            // The runs of the other card: at most the first's total, within
            // the window beside it.
            auto k2 = std::partition_point(classes_.begin() + static_cast<std::ptrdiff_t>(k1),
                                           classes_end,
                                           [&](const Class& c) { return i64{c.total} > hi - t1; });
            for (; k2 != classes_end && t1 + k2->total >= lo; ++k2) {
                const usize run2 = static_cast<usize>(k2 - classes_.begin());
                const bool one_run = run2 == k1;
                const usize p2 = one_run ? p1 : k2->begin;
                for (usize a1 = 0; a1 < attrs_; ++a1) {
                    const Best* x = lists(p1, a1);
                    if (x[PLAIN].count == 0) continue;
                    const Side* tx = kept_sides ? &run_side(k1, a1, p1, used, x_scratch) : nullptr;
                    for (usize a2 = one_run ? a1 : 0; a2 < attrs_; ++a2) {
                        const Best* y = lists(p2, a2);
                        if (y[PLAIN].count == 0) continue;
                        const u32 mask =
                            placed.attr_mask | (1u << attr_code_[a1]) | (1u << attr_code_[a2]);
                        if (!((new_attrs >> (bit_count(mask) - placed_attrs)) & 1u)) continue;
                        const bool same = one_run && a1 == a2;
                        const Side* ty = !kept_sides ? nullptr
                                         : same      ? tx
                                                     : &run_side(run2, a2, p2, used, y_scratch);
                        Combo at{};
                        at.k1 = static_cast<u16>(k1);
                        at.k2 = static_cast<u16>(run2);
                        at.a1 = static_cast<u8>(a1);
                        at.a2 = static_cast<u8>(a2);
                        at.p1 = static_cast<u16>(p1);
                        at.p2 = static_cast<u16>(p2);
                        if (visit(at, x, y, tx, ty, same, bit_count(mask) == 1)) return;
                    }
                }
            }
        }
    };
    // Per pair of runs and attributes, its power and two skill values; the
    // largest of each bound them all, and most questions end there.
    std::array<Combo, KEPT> combos;  // the first `count`, each set before read
    // Where more pairs hold two cards (those whose plain power does) than
    // are kept, the largest of each part is the answer, and only whether it
    // passes the cut matters: counted first, the pass then stops at the
    // first of those largest parts that passes.
    bool many = false;
    if (cut_at && kept_sides) {
        usize n = 0;
        for_each_pair([&](const Combo&, const Best*, const Best*, const Side* tx, const Side* ty,
                          bool same, bool) {
            n += side_pair(*tx, *ty, same, PLAIN) != NONE ? 1 : 0;
            return n > kept_;
        });
        many = n > kept_;
    }
    usize count = 0;
    bool all_kept = !many;
    Combo joined{};
    u64 passed = 0;
    for_each_pair([&](const Combo& at, const Best* x, const Best* y, const Side* tx, const Side* ty,
                      bool same, bool one_attr) {
        Combo combo = at;
        combo.skill_of = SKILL;
        if (tx ? !sides_combo(placed, placed_unit, *tx, *ty, same, one_attr, combo)
               : !combo_of(placed, placed_unit, x, y, used, same, one_attr, combo))
            return false;
        const Combo was = joined;
        joined.power = std::max(joined.power, combo.power);
        joined.skill[0] = std::max(joined.skill[0], combo.skill[0]);
        joined.skill[1] = std::max(joined.skill[1], combo.skill[1]);
        if (many) {
            if (joined.power == was.power && joined.skill == was.skill) return false;
            passed = combo_key(placed, joined, bonus);
            return static_cast<u32>(passed) > *cut_at;
        }
        if (count < kept_) {
            combos[count++] = combo;
        } else {
            all_kept = false;
        }
        return false;
    });
    if (many) return static_cast<u32>(passed) > *cut_at ? passed : combo_key(placed, joined, bonus);
    if (count == 0 && all_kept) return std::nullopt;
    const auto key_of = [&](const Combo& c) { return combo_key(placed, c, bonus); };
    const u64 loose = key_of(joined);
    if (!cut_at || static_cast<u32>(loose) <= *cut_at || !all_kept) return loose;
    u64 out = 0;
    u32 placed_units = 0x3F;
    if (deck) {
        placed_units = 0;
        for (usize s = 0; s < 3; ++s)
            placed_units |= m_->pool->unit_mask((*deck)[s]) & 0x3Fu;
    }
    for (usize c = 0; c < count; ++c) {
        u64 key = key_of(combos[c]);
        const Split* inside = nullptr;
        u64 others = 0;
        if (deck && static_cast<u32>(key) > *cut_at && std::popcount(placed_units) <= 2) {
            const Split& split = split_of(placed_units);
            const SplitKeys keys =
                split_keys(placed, placed_unit, combos[c], used, split, bonus, *deck, *cut_at);
            const u64 in = keys.inside.value_or(0);
            others = keys.outside.value_or(0);
            if (!keys.inside && !keys.outside) continue;
            key = std::min(key, std::max(in, others));
            if (static_cast<u32>(others) <= *cut_at) inside = &split;
        }
        if (deck && static_cast<u32>(key) > *cut_at)
            key = std::max(
                decks_key(placed, placed_unit, *deck, combos[c], used, bonus, *cut_at, key, inside),
                inside ? others : 0);
        out = std::max(out, key);
        if (static_cast<u32>(out) > *cut_at) break;
    }
    return out;
}

}  // namespace vdz
