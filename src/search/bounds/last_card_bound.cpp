// Why the bound holds: the range's card has at most the range's largest
// power, skill value, rounded-up bonus and coupled value; the other free
// cards, of characters of their own, at most the best per-character values
// after the range's start, as the suffix rows hold them (where characters may
// repeat, the largest values of any cards there, as the per-card sums hold
// them: the kernel places cards in ascending positions, so the rest follow
// the range's card); and the key grows with each of these, as every bound of
// the search uses. The power is taken per deck shape: a deck fills a unit
// only if all five cards have it, so a deck fills one of the units all
// placed cards share, whose cards are the only ones it then holds, or none,
// and then every card has its power without a unit: with the placed cards'
// attribute where all five share it (the rest from the cards of that
// attribute), else its plain power. The largest over the shapes bounds every
// deck, and so does the power column.
#include "search/bounds/last_card_bound.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "common/check.h"
#include "search/evaluation/deck_evaluator.h"

namespace vdz {

template <class T>
void LastCardBound::Table<T>::build(std::vector<T> values) {
    const usize n = values.size();
    levels.push_back(std::move(values));
    for (usize width = 2; width <= n; width *= 2) {
        const std::vector<T>& below = levels.back();
        std::vector<T> level(n - width + 1);
        for (usize i = 0; i < level.size(); ++i)
            level[i] = join(below[i], below[i + width / 2]);
        levels.push_back(std::move(level));
    }
}

LastCardBound::LastCardBound(const BoundModel& m) : m_(&m) {
    const CardPool& pool = *m.pool;
    std::vector<u32> power, plain, same_attr, skill, bonus;
    std::vector<double> coupled;
    std::vector<u64> attrs;
    for (u16 i = 0; i < pool.count(); ++i) {
        attrs.push_back(u64{1} << (pool.attr(i) & 7u));
        power.push_back(pool.power(i));
        plain.push_back(m.power_no_unit[i]);
        same_attr.push_back(m.power_no_unit_same_attr[i]);
        skill.push_back(m.ceilings ? m.ceilings->of(i) : pool.skill_value(i));
        bonus.push_back(ceil_percent(pool.event_bonus(i).total_x10()));
        coupled.push_back(m.coupling.on ? m.coupling.card[i] : 0.0);
    }
    // `pattern_power` reads of the shared units only the card's own, so a
    // card of at most two units has four cases of them.
    unit_share_.resize(pool.count());
    for (u16 i = 0; i < pool.count(); ++i) {
        UnitShare& share = unit_share_[i];
        share.units = static_cast<u8>(pool.unit_mask(i) & 0x3Fu);
        share.tabled = bit_count(share.units) <= 2;
        if (!share.tabled) continue;
        for (u32 shared = share.units;; shared = (shared - 1) & share.units) {
            for (const bool mixed : {false, true})
                share.power[unit_share_index(share.units, shared, mixed)] =
                    unit_share_of(i, shared, mixed);
            if (shared == 0) break;
        }
    }
    attr_bits_.build(std::move(attrs));
    power_.build(std::move(power));
    plain_power_.build(std::move(plain));
    same_attr_power_.build(std::move(same_attr));
    for (u32 u = 0; u < 6; ++u) {
        std::vector<u32> of_unit;
        for (u16 i = 0; i < pool.count(); ++i)
            of_unit.push_back((pool.unit_mask(i) >> u) & 1u ? pool.power(i) : 0);
        unit_power_[u].build(std::move(of_unit));
        std::vector<u32> mixed;
        for (u16 i = 0; i < pool.count(); ++i)
            mixed.push_back(
                (pool.unit_mask(i) >> u) & 1u
                    ? std::min(pool.power(i), pattern_power(pool, i, pool.unit_mask(i), 0))
                    : 0);
        unit_power_mixed_[u].build(std::move(mixed));
    }
    // Per class of cards, the values of its cards alone. A class is a unit
    // mask and, where the pool's cards fall in few enough such pairs, a
    // character too: a deck's last card is then bounded by the classes of
    // the characters it may still take, and a pool of few characters,
    // whose ranges mostly hold cards of characters already placed, leaves
    // those out of its ranges' bounds.
    std::vector<u8> class_character;
    const auto classes_by = [&](bool by_character) {
        std::vector<u32> keys;
        masks_.clear();
        class_character.clear();
        mask_index_.assign(pool.count(), 0);
        for (u16 i = 0; i < pool.count(); ++i) {
            const u8 mask = pool.unit_mask(i) & 0x3Fu;
            const u32 key = mask | (by_character ? u32{pool.character_id(i)} + 1u : 0u) << 8;
            auto at = std::find(keys.begin(), keys.end(), key);
            if (at == keys.end()) {
                at = keys.insert(at, key);
                masks_.push_back(mask);
                class_character.push_back(static_cast<u8>(pool.character_id(i) & 31u));
            }
            const usize k = static_cast<usize>(at - keys.begin());
            mask_index_[i] = static_cast<u8>(std::min<usize>(k, 255));
        }
    };
    // Each class costs its tables over the whole pool, and a last card's
    // walk asks each open class: split by character only where the pool
    // has few characters, whose cards a deck mostly holds already.
    u32 characters = 0;
    for (u16 i = 0; i < pool.count(); ++i)
        characters |= u32{1} << (pool.character_id(i) & 31u);
    classes_by(true);
    by_character_ = static_cast<usize>(std::popcount(characters)) <= FEW_POOL_CHARACTERS &&
                    masks_.size() <= 64 && masks_.size() * pool.count() <= CLASS_TABLES_BUDGET;
    if (!by_character_) classes_by(false);
    for (usize k = 0; by_character_ && k < masks_.size(); ++k) {
        all_classes_ |= u64{1} << k;
        classes_of_[class_character[k]] |= u64{1} << k;
    }
    if (masks_.size() <= 64) {
        std::vector<u64> bits;
        for (u16 i = 0; i < pool.count(); ++i)
            bits.push_back(u64{1} << mask_index_[i]);
        mask_bits_.build(std::move(bits));
        std::vector<std::vector<ClassValues>> values(masks_.size(),
                                                     std::vector<ClassValues>(pool.count()));
        for (u16 i = 0; i < pool.count(); ++i)
            values[mask_index_[i]][i] = {
                power_.levels[0][i],
                plain_power_.levels[0][i],
                same_attr_power_.levels[0][i],
                std::min(pool.power(i), pattern_power(pool, i, pool.unit_mask(i), 0)),
                skill[i],
                bonus[i],
                coupled[i]};
        if (by_character_) {
            std::vector<std::vector<ClassValues>> of_character;
            for (u16 i = 0; i < pool.count(); ++i) {
                const u32 c = pool.character_id(i) & 31u;
                if (!((characters_ >> c) & 1u)) {
                    characters_ |= u32{1} << c;
                    character_table_[c] = static_cast<u8>(of_character.size());
                    of_character.emplace_back(pool.count());
                }
                of_character[character_table_[c]][i] = values[mask_index_[i]][i];
            }
            character_tables_.resize(of_character.size());
            for (usize c = 0; c < of_character.size(); ++c)
                character_tables_[c].build(std::move(of_character[c]));
        }
        for (usize k = 0; k < masks_.size(); ++k) {
            const auto first = std::find(masks_.begin(), masks_.end(), masks_[k]);
            mask_group_.push_back(static_cast<u8>(first - masks_.begin()));
        }
        // A deck of one attribute takes only cards of the placed cards'.
        attr_power_.resize(by_character_ ? masks_.size() * ATTR_CODES : 0);
        for (usize k = 0; k < masks_.size() && by_character_; ++k) {
            for (u32 a = 0; a < ATTR_CODES; ++a) {
                std::vector<u32> of_attr(pool.count(), 0);
                bool any = false;
                for (u16 i = 0; i < pool.count(); ++i) {
                    if (mask_index_[i] != k || (pool.attr(i) & 7u) != a) continue;
                    of_attr[i] = pool.power(i);
                    any = true;
                }
                if (any) attr_power_[k * ATTR_CODES + a].build(std::move(of_attr));
            }
        }
        mask_tables_.resize(masks_.size());
        for (usize k = 0; k < masks_.size(); ++k)
            mask_tables_[k].build(std::move(values[k]));
        // A difference skill resolves by the deck's distinct units, which a
        // deck of one or two units caps; the coupled value takes the lowered
        // value as `with_ceilings` does.
        std::vector<u8> within_masks;
        for (const u8 mask : masks_) {
            auto at = std::find(within_masks.begin(), within_masks.end(), mask);
            within_of_.push_back(static_cast<u8>(at - within_masks.begin()));
            if (at == within_masks.end()) within_masks.push_back(mask);
        }
        within_.resize(within_masks.size());
        for (usize k = 0; k < within_masks.size() && m.ceilings; ++k) {
            for (u32 d = 1; d <= 2; ++d) {
                std::vector<u32> within(pool.count(), 0);
                std::vector<double> lowered(pool.count(), -INFINITY);
                bool lower = false;
                for (u16 i = 0; i < pool.count(); ++i) {
                    if ((pool.unit_mask(i) & 0x3Fu) != within_masks[k]) continue;
                    const u8 byte = pool.skill_value(i);
                    const u32 value =
                        std::min<u32>({byte, skill[i], m.ceilings->within_units(i, d)});
                    lower = lower || value < skill[i];
                    within[i] = value;
                    if (m.coupling.on)
                        lowered[i] = coupled[i] - m.coupling.r * (byte - value) / m.coupling.t;
                }
                if (!lower) continue;
                within_[k].skill[d - 1].build(std::move(within));
                within_[k].coupled[d - 1].build(std::move(lowered));
            }
        }
    } else {
        masks_.clear();
        by_character_ = false;
    }
    skill_.build(std::move(skill));
    bonus_.build(std::move(bonus));
    coupled_.build(std::move(coupled));
}

LastCardBound::MaskPlaced LastCardBound::mask_placed(const PartialSums& sums, const DeckSlots& deck,
                                                     usize mask) const {
    // The last card's mask fixes each unit's cards and the distinct units,
    // so each placed skill resolves to at most its ceiling for those counts
    // (a reference skill reading the largest value any card holds), and
    // each placed card plays its power for the units all five share, in the
    // attribute case the deck has.
    const BoundModel& m = *m_;
    const CardPool& pool = *m.pool;
    VDZ_ASSERT(sums.placed == 4);
    MaskPlaced out{sums, {}, u32{sums.common_units} & masks_[mask]};
    for (usize s = 0; s < 4; ++s)
        out.units |= pool.unit_mask(deck[s]) & 0x3Fu;
    std::array<u8, 4> ceiling{};
    m.ceilings->of_placed_and_last({deck.data(), 4}, masks_[mask], ceiling);
    out.sums = with_ceilings(m, sums, deck, ceiling);
    // Sharing no unit, each card plays its variant of no unit, which the
    // sums hold.
    if (out.shared == 0) {
        out.power = {sums.plain_power_sum, sums.unitless_power_sum};
        return out;
    }
    for (usize s = 0; s < 4; ++s) {
        out.power[0] += shape_power(pool, deck[s], out.shared, false);
        out.power[1] += shape_power(pool, deck[s], out.shared, true);
    }
    return out;
}

namespace {

// Debug builds: whether two masks leave the placed cards alike, in every
// part `mask_bound` reads.
[[maybe_unused]] bool alike(const LastCardBound::MaskPlaced& a,
                            const LastCardBound::MaskPlaced& b) {
    return a.power == b.power && a.shared == b.shared && a.units == b.units &&
           a.sums.skills == b.sums.skills && a.sums.slot_skills == b.sums.slot_skills &&
           a.sums.skill_sum == b.sums.skill_sum && a.sums.max_skill == b.sums.max_skill &&
           a.sums.lead_skill == b.sums.lead_skill && a.sums.coupled == b.sums.coupled;
}

}  // namespace

u64 LastCardBound::PlacedByMask::place(const PartialSums& sums, const DeckSlots& deck,
                                       std::optional<u64> unit) {
    // Each mask's placed cards are of the sums and the four cards alone.
    if (holds(sums, deck)) {
        if (unit) unit_ = unit_ ? std::min(*unit_, *unit) : *unit;
        return generation_;
    }
    placed_ = true;
    ++generation_;
    sums_ = sums;
    deck_ = deck;
    unit_ = unit;
    read_ = last_.m_->ceilings->last_mask_read({deck.data(), 4});
    class_of_.fill(0);
    classes_ = 0;
    return generation_;
}

const LastCardBound::MaskPlaced& LastCardBound::PlacedByMask::first_of(usize mask) {
    // `mask_placed` reads of the mask its ceilings' part and the units it
    // shares with the placed cards, no more.
    const u32 units = last_.masks_[mask];
    const u32 key = read_.key(units) | (units & sums_.common_units) << 9;
    usize c = 0;
    while (c < classes_ && keys_[c] != key)
        ++c;
    if (c == classes_) {
        keys_[c] = key;
        std::construct_at(&found_[c].placed, last_.mask_placed(sums_, deck_, mask));
        ++classes_;
    }
    class_of_[mask] = static_cast<u8>(c + 1);
    VDZ_ASSERT(alike(last_.mask_placed(sums_, deck_, mask), found_[c].placed));
    return found_[c].placed;
}

u64 LastCardBound::masks_in(usize begin, usize end) const {
    return mask_bits_.max(begin, end);
}

u64 LastCardBound::classes_outside(u32 characters) const {
    // Classes of one character each leave out those of the characters
    // given; classes of masks alone hold cards of any.
    if (!by_character_) return ~u64{0};
    u64 out = all_classes_;
    for (u32 left = characters; left != 0; left &= left - 1)
        out &= ~classes_of_[static_cast<usize>(std::countr_zero(left))];
    return out;
}

u64 LastCardBound::mask_bound(const MaskPlaced& placed, usize mask, usize begin, usize end,
                              u64 bonus_extra) const {
    return mask_cases_bound(placed, mask, begin, end, bonus_extra, true, true);
}

u64 LastCardBound::mask_card_bound(const MaskPlaced& placed, usize mask, u16 card,
                                   u64 bonus_extra) const {
    // The card's attribute tells the deck's case: of one attribute where
    // the placed cards share its, else of several.
    const PartialSums& sums = placed.sums;
    const bool one = !sums.mixed_attrs && (m_->pool->attr(card) & 7u) == (sums.first_attr & 7u);
    return mask_cases_bound(placed, mask, card, usize{card} + 1, bonus_extra, !one, one);
}

u64 LastCardBound::mask_cases_bound(const MaskPlaced& placed, usize mask, usize begin, usize end,
                                    u64 bonus_extra, bool mixed, bool one_attr) const {
    // The last card of the mask has at most the range's largest values of
    // its mask's cards: where the deck shares a unit, its power column, and
    // in a deck of several attributes its largest variant without the
    // shared attribute (`mixed`: its variant for fewer shared units is
    // among those); else its variant of no unit in the attribute case; its
    // skill value at most its ceiling, its bonus and coupled value at most
    // its own. A deck of one attribute is one whose placed cards share one,
    // and holds only cards of that attribute (`attr_power`, where kept);
    // the largest of the cases asked bounds a deck of any of them.
    const BoundModel& m = *m_;
    const PartialSums& sums = placed.sums;
    const ClassValues t = mask_tables_[mask].max(begin, end);
    u64 power = 0;
    if (mixed) power = placed.power[0] + (placed.shared != 0 ? t.mixed : t.plain);
    if (one_attr && !sums.mixed_attrs) {
        const u32 same =
            attr_power_.empty() ? t.power : attr_power(mask, sums.first_attr, begin, end);
        power = std::max(
            power, placed.power[1] + (placed.shared != 0 ? same : std::min(t.unitless, same)));
    }
    power = std::min(power, u64{sums.power_sum} + t.power);
    // The deck spans exactly the placed cards' units and the mask's: each
    // card resolves to at most its ceiling in a deck of at most so many
    // (`SkillCeilings::within_units`, which a difference skill's steps
    // read), and its coupled value falls with its value as `with_ceilings`
    // lowers it. The mask's cards hold the class's.
    const usize distinct = static_cast<usize>(std::popcount((placed.units | masks_[mask]) & 0x3Fu));
    const WithinUnits& w = within_[within_of_[mask]];
    const bool within =
        distinct >= 1 && distinct <= 2 && m.ceilings && !w.skill[distinct - 1].levels.empty();
    const std::array<u32, 1> skill{within ? std::min(t.skill, w.skill[distinct - 1].max(begin, end))
                                          : t.skill};
    const u64 bonus = u64{sums.bonus_sum} + t.bonus + bonus_extra;
    const double coupled =
        !m.coupling.on
            ? INFINITY
            : sums.coupled + (within ? std::min(t.coupled, w.coupled[distinct - 1].max(begin, end))
                                     : t.coupled);
    const SkillValues merged = merge_skills(sums, skill, 1);
    return free_slots_key(m, sums, power, merged, lead_bound(sums, merged), bonus, coupled, skill,
                          1, begin);
}

u64 LastCardBound::power_bound(const PartialSums& sums, usize begin, usize end, usize rest,
                               u64 placed_unit, usize after) const {
    const SuffixTables& t = *m_->suffix;
    const u64 plain =
        u64{sums.plain_power_sum} + plain_power_.max(begin, end) + t.plain_power_sums[after][rest];
    if (sums.plain()) return plain;
    const u64 column = u64{sums.power_sum} + power_.max(begin, end) + t.power_sums[after][rest];
    if (sums.first_attr == 0xFF) return column;  // nothing placed
    // A deck that fills no unit: its five cards share the placed cards'
    // attribute, or every card has its plain power.
    u64 none = plain;
    if (!sums.mixed_attrs)
        none = std::max(none, u64{sums.unitless_power_sum} + same_attr_power_.max(begin, end) +
                                  t.same_attr_power_sums[sums.first_attr & 7u][after][rest]);
    // A deck that fills a unit the placed cards share: all its cards are of
    // that unit. Where the placed cards' attributes differ, so do the deck's,
    // and the range's card has a variant without the shared attribute, for
    // units it has, among which are those the deck fills.
    const auto& range_unit = sums.mixed_attrs ? unit_power_mixed_ : unit_power_;
    u64 shared = 0;
    for (u32 u = 0; u < 6; ++u)
        if ((sums.common_units >> u) & 1u)
            shared = std::max<u64>(shared, placed_unit + range_unit[u].max(begin, end) +
                                               t.unit_power_sums[u][after][rest]);
    return std::min(column, std::max(none, shared));
}

u64 LastCardBound::placed_unit_power(const PartialSums& sums, const DeckSlots& deck,
                                     usize placed) const {
    // A deck fills only units all its cards share, a subset of the placed
    // cards' common units, and a card's variant for a smaller set of units
    // is among those `pattern_power` takes for the larger one; the variant
    // of a shared attribute only where the placed cards have one attribute.
    u64 out = 0;
    for (usize s = 0; s < placed; ++s)
        out += placed_card_unit_power(sums, deck[s]);
    return out;
}

u32 LastCardBound::unit_share_of(u16 card, u32 common_units, bool mixed_attrs) const {
    const CardPool& pool = *m_->pool;
    u32 best = pattern_power(pool, card, common_units, 0);
    if (!mixed_attrs) best = std::max(best, pattern_power(pool, card, common_units, 1));
    return std::min(best, pool.power(card));
}

u64 LastCardBound::last_bound(const PartialSums& sums, u64 placed_unit, usize begin, usize end,
                              u64 bonus_extra) const {
    // `bound_parts` of no rest: the range's best skill value is the only
    // free one, and the rest's sums are of no cards.
    const BoundModel& m = *m_;
    const u64 power = power_bound(sums, begin, end, 0, placed_unit, begin + 1);
    const std::array<u32, 1> skill{skill_.max(begin, end)};
    const u64 bonus = u64{sums.bonus_sum} + bonus_.max(begin, end) + bonus_extra;
    const double coupled = m.coupling.on ? sums.coupled + coupled_.max(begin, end) : INFINITY;
    const SkillValues merged = merge_skills(sums, skill, 1);
    const u64 key = free_slots_key(m, sums, power, merged, lead_bound(sums, merged), bonus, coupled,
                                   skill, 1, begin);
    VDZ_ASSERT(key == bound_parts(sums, power, begin, end, 0, bonus_extra, begin + 1));
    return key;
}

u64 LastCardBound::bound(const PartialSums& sums, usize begin, usize end, usize rest,
                         u64 bonus_extra, std::optional<u64> placed_unit, usize rest_from) const {
    const usize after = std::max(begin + 1, rest_from);
    VDZ_ASSERT(rest <= 4 && after < m_->suffix->power_sums.size());
    return bound_parts(sums,
                       power_bound(sums, begin, end, rest,
                                   placed_unit ? *placed_unit : u64{sums.power_sum}, after),
                       begin, end, rest, bonus_extra, after);
}

u64 LastCardBound::bound_parts(const PartialSums& sums, u64 power, usize begin, usize end,
                               usize rest, u64 bonus_extra, usize after) const {
    const BoundModel& m = *m_;
    const SuffixTables& t = *m.suffix;
    // The range's best skill value and the rest's, largest first: the
    // rest's row sums the largest values in turn, so they come so already,
    // and the range's goes before the first below it.
    std::array<u32, 5> skills{};
    const u32 top = skill_.max(begin, end);
    const SuffixRow& sk = t.skill_sums[after];
    usize j = 0;
    for (; j < rest && sk[j + 1] - sk[j] > top; ++j)
        skills[j] = sk[j + 1] - sk[j];
    skills[j] = top;
    for (; j < rest; ++j)
        skills[j + 1] = sk[j + 1] - sk[j];
    VDZ_ASSERT(std::is_sorted(skills.begin(),
                              skills.begin() + static_cast<std::ptrdiff_t>(rest + 1),
                              std::greater<u32>()));
    const u64 bonus = u64{sums.bonus_sum} + bonus_.max(begin, end) +
                      t.bonus_total_sums[after][rest] + bonus_extra;
    const double coupled =
        m.coupling.on ? sums.coupled + coupled_.max(begin, end) + m.coupling.sums[after][rest]
                      : INFINITY;
    const SkillValues merged = merge_skills(sums, skills, rest + 1);
    return free_slots_key(m, sums, power, merged, lead_bound(sums, merged), bonus, coupled, skills,
                          rest + 1, begin);
}

u32 LastCardBound::skill_max(usize begin, usize end) const {
    return skill_.max(begin, end);
}

u64 LastCardBound::add_range_card(PartialSums& sums, u64 placed_unit, usize begin,
                                  usize end) const {
    // The card's units are not taken from the shared ones: a deck that
    // shares fewer units has no more power than one that shares more, and
    // its unit power per unit is at most the range's largest for that unit
    // (in the variant without the shared attribute where the placed cards'
    // attributes already differ; a card's full power is at least that).
    const u8 top = static_cast<u8>(skill_.max(begin, end));
    sums.power_sum += power_.max(begin, end);
    sums.plain_power_sum += plain_power_.max(begin, end);
    sums.unitless_power_sum += same_attr_power_.max(begin, end);
    sums.skill_sum += top;
    sums.max_skill = std::max(sums.max_skill, top);
    sums.add_skill(top);
    if (m_->coupling.on) sums.coupled += coupled_.max(begin, end);
    const auto& range_unit = sums.mixed_attrs ? unit_power_mixed_ : unit_power_;
    u32 unit = 0;
    for (u32 u = 0; u < 6; ++u)
        if ((sums.common_units >> u) & 1u) unit = std::max(unit, range_unit[u].max(begin, end));
    return placed_unit + unit;
}

u64 LastCardBound::pair_bound(const PartialSums& sums, u64 placed_unit, usize begin, usize end,
                              usize begin2, usize end2, u64 bonus_extra) const {
    // Each free card has at most its range's largest power in each shape,
    // skill value, bonus and coupled value, and the key grows with each.
    const BoundModel& m = *m_;
    // 1. Power by deck shape, as `power_bound` takes it, with the second
    // range's largest values in place of the rest's.
    const auto both = [&](const Table<u32>& table) {
        return u64{table.max(begin, end)} + table.max(begin2, end2);
    };
    u64 power = u64{sums.plain_power_sum} + both(plain_power_);
    if (!sums.plain()) {
        u64 none = power;
        if (!sums.mixed_attrs)
            none = std::max(none, u64{sums.unitless_power_sum} + both(same_attr_power_));
        const auto& range_unit = sums.mixed_attrs ? unit_power_mixed_ : unit_power_;
        u64 shared = 0;
        for (u32 u = 0; u < 6; ++u)
            if ((sums.common_units >> u) & 1u)
                shared = std::max<u64>(shared, placed_unit + both(range_unit[u]));
        power = std::min(u64{sums.power_sum} + both(power_), std::max(none, shared));
    }
    // 2. Each range's best skill value, bonus and coupled value.
    std::array<u32, 5> skills{skill_.max(begin, end), skill_.max(begin2, end2)};
    if (skills[1] > skills[0]) std::swap(skills[0], skills[1]);
    const u64 bonus = u64{sums.bonus_sum} + both(bonus_) + bonus_extra;
    const double coupled =
        m.coupling.on ? sums.coupled + coupled_.max(begin, end) + coupled_.max(begin2, end2)
                      : INFINITY;
    const SkillValues merged = merge_skills(sums, skills, 2);
    return free_slots_key(m, sums, power, merged, lead_bound(sums, merged), bonus, coupled, skills,
                          2, std::min(begin, begin2));
}

u64 LastCardBound::bound(const PartialSums& sums, usize begin, usize end, usize rest,
                         u64 bonus_extra, const CardSuffixSums& cards, usize rest_from) const {
    const BoundModel& m = *m_;
    const usize after = std::max(begin + 1, rest_from);
    VDZ_ASSERT(rest <= 4 && after < cards.power.size());
    const u64 power = u64{sums.power_sum} + power_.max(begin, end) + cards.power[after][rest];
    std::array<u32, 5> skills{skill_.max(begin, end)};
    const SuffixRow& sk = cards.skill[after];
    for (usize j = 0; j < rest; ++j)
        skills[j + 1] = sk[j + 1] - sk[j];
    std::sort(skills.begin(), skills.begin() + static_cast<std::ptrdiff_t>(rest + 1),
              std::greater<u32>());
    const u64 bonus =
        u64{sums.bonus_sum} + bonus_.max(begin, end) + cards.bonus[after][rest] + bonus_extra;
    const SkillValues merged = merge_skills(sums, skills, rest + 1);
    return bound_key(m, power, merged, lead_bound(sums, merged), bonus);
}

}  // namespace vdz
