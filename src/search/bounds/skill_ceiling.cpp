// Why each ceiling holds, kind by kind, as the deck evaluator resolves them:
// - a plain skill is its value;
// - a unit-count skill takes its table's entry for the deck's cards of its
//   unit (1 to 5), so the largest entry over the counts a deck can reach;
// - a difference skill takes its plain value or min(base + step x (distinct
//   units - 1, at most 2), skill byte) (the one the kept training state
//   names, else the larger); steps never lower it, so the most distinct
//   units a deck can span give the largest;
// - a reference skill resolves to its plain value, or where it may be
//   switched on (never in mysekai, and under the kept training state only
//   where its special skill applies) to that plus the choice strategy's
//   largest, least or mean of its shares of the four other cards,
//   min(cap, floor(value x rate / 100)) each. Each share grows with the
//   other's value before resolution and each strategy with every share, so
//   the largest values the others can hold give the largest: those of the
//   placed cards as their own ceilings (or a reference skill's switched-on
//   value) bound them, and any card's largest bounds an open slot's. A mean
//   is rounded up to a whole value.
// A deck's cards of a unit and its distinct units are counted over the cards
// the search may place: one per character unless characters may repeat or a
// fixed character repeats one already fixed.
#include "search/bounds/skill_ceiling.h"

#include <algorithm>
#include <bit>

#include "common/check.h"

namespace vdz {
namespace {

template <class Table>
const auto* table_entry(const Table& table, u8 code) {
    // Side-table codes are 1-based; code 0 names no entry.
    return code != 0 && code <= table.size() ? &table[code - 1u] : nullptr;
}

// The most extra cards of one character a deck may hold: fixed slots that
// name a character already named.
usize repeated_fixed_characters(const CardPool& pool, const SearchContext& context,
                                std::span<const u16> cards) {
    u32 named = 0;
    usize slots = 0;
    for (const u16 card : cards) {
        for (const u16 id : context.fixed_cards) {
            if (pool.card_id(card) == id) {
                named |= 1u << pool.character_id(card);
                break;
            }
        }
    }
    slots += context.fixed_cards.size();
    for (const u8 c : context.fixed_characters)
        named |= 1u << std::min<u8>(c, 31);
    slots += context.fixed_characters.size();
    const usize distinct = static_cast<usize>(std::popcount(named));
    return slots > distinct ? slots - distinct : 0;
}

// A card's value before resolution, as a reference skill reads it, when its
// own skill resolves to at most `resolved`: a reference skill reads the
// other's plain value plus its extra when it is switched on.
u32 value_read(const CardPool& pool, u16 card, u8 resolved) {
    if (pool.skill_kind(card) != CardPool::SKILL_REF_KIND) return resolved;
    const auto* e = table_entry(pool.ref_table(), pool.skill_code(card));
    const u32 plain = pool.skill_secondary(card);
    return e != nullptr && (*e)[0] != 0 && (*e)[1] != 0 ? plain + (*e)[1] : plain;
}

// Per six-bit unit mask, the mask spread a byte per unit (bit u to byte
// u) and its count of units, by table: the ceilings are asked per node.
constexpr std::array<u64, 64> UNIT_BYTES = [] {
    std::array<u64, 64> out{};
    for (u32 m = 0; m < 64; ++m)
        for (u32 u = 0; u < 6; ++u)
            out[m] |= u64{(m >> u) & 1u} << (8 * u);
    return out;
}();
constexpr std::array<u8, 64> UNIT_COUNTS = [] {
    std::array<u8, 64> out{};
    for (u32 m = 0; m < 64; ++m)
        out[m] = static_cast<u8>(std::popcount(m));
    return out;
}();

u64 unit_bytes(u32 units) {
    return UNIT_BYTES[units & 0x3Fu];
}

u32 unit_count(u32 units) {
    return UNIT_COUNTS[units & 0x3Fu];
}

}  // namespace

SkillCeilings::SkillCeilings(const CardPool& pool, const SearchContext& context,
                             std::span<const u16> cards, bool repeats_characters)
    : pool_(pool),
      context_(context),
      mysekai_mode_(context.live_type == LiveType::MYSEKAI || context.target == Target::MYSEKAI) {
    // 1. The most cards of each unit and the most units in one deck.
    const usize extra = repeats_characters ? 5 : repeated_fixed_characters(pool, context, cards);
    u32 all_units = 0;
    for (usize u = 0; u < 6; ++u) {
        u32 characters = 0;
        usize count = 0;
        for (const u16 card : cards) {
            if (!((pool.unit_mask(card) >> u) & 1u)) continue;
            characters |= 1u << std::min<u8>(pool.character_id(card), 31);
            ++count;
        }
        const usize reach =
            repeats_characters ? count : static_cast<usize>(std::popcount(characters)) + extra;
        unit_cards_[u] = static_cast<u8>(std::min<usize>(reach, 5));
    }
    for (const u16 card : cards) {
        all_units |= pool.unit_mask(card) & 0x3Fu;
        widest_ =
            std::max<u32>(widest_, static_cast<u32>(std::popcount(pool.unit_mask(card) & 0x3Fu)));
    }
    units_ = std::min<u32>(static_cast<u32>(std::popcount(all_units)), 5 * widest_);
    // 2. Every card but reference skills, then what those can read, then them.
    const std::array<u8, 6> none{};
    for (const u16 card : cards)
        by_card_[card] = ceiling(card, none, unit_cards_, units_, {});
    for (const u16 card : cards)
        read_ = std::max(read_, value_read(pool, card, by_card_[card]));
    for (const u16 card : cards)
        if (pool.skill_kind(card) == CardPool::SKILL_REF_KIND)
            by_card_[card] = ceiling(card, none, unit_cards_, units_, {read_, read_, read_, read_});
    for (const u16 card : cards) {
        if (!reads_others(card)) continue;
        const auto& e = pool.ref_table()[pool.skill_code(card) - 1u];
        const Reader r{pool.skill_secondary(card), e[0], e[1], by_card_[card]};
        const auto same = [&](const Reader& o) {
            return o.plain == r.plain && o.rate == r.rate && o.cap == r.cap;
        };
        if (std::none_of(readers_.begin(), readers_.end(), same)) readers_.push_back(r);
    }
}

u8 SkillCeilings::ceiling(u16 card, const std::array<u8, 6>& least_unit_cards,
                          const std::array<u8, 6>& unit_cards, u32 units,
                          const OtherReads& reads) const {
    const u8 code = pool_.skill_code(card);
    switch (pool_.skill_kind(card)) {
        case CardPool::SKILL_PLAIN:
            return code;
        case CardPool::SKILL_UNIT_COUNT: {
            const auto* e = table_entry(pool_.unit_count_table(), code);
            if (e == nullptr || (*e)[0] > 5) return 0;
            const usize lo = std::clamp<usize>(least_unit_cards[(*e)[0]], 1, 5);
            const usize hi = std::clamp<usize>(unit_cards[(*e)[0]], lo, 5);
            u8 best = 0;
            for (usize n = lo; n <= hi; ++n)
                best = std::max(best, (*e)[n]);
            return best;
        }
        case CardPool::SKILL_DIFF: {
            const auto* e = table_entry(pool_.diff_table(), code);
            if (e == nullptr) return 0;
            const int steps = static_cast<int>(std::min<u32>(units == 0 ? 0 : units - 1, 2));
            const int special = std::min((*e)[0] + (*e)[1] * steps, int{pool_.skill_value(card)});
            const int plain = pool_.skill_secondary(card);
            if (!context_.keep_after_training_state)
                return static_cast<u8>(std::max(plain, special));
            return static_cast<u8>(special_applies(card) ? special : plain);
        }
        case CardPool::SKILL_REF_KIND: {
            const u32 plain = pool_.skill_secondary(card);
            const auto* e = table_entry(pool_.ref_table(), code);
            if (e == nullptr || (*e)[0] == 0 || (*e)[1] == 0) return static_cast<u8>(plain);
            if (context_.keep_after_training_state ? !special_applies(card) : mysekai_mode_)
                return static_cast<u8>(plain);
            return reference_ceiling(plain, (*e)[0], (*e)[1], reads);
        }
        default:
            return 0;
    }
}

SkillCeilings::OtherReads SkillCeilings::reads_of_others(std::span<const u16> placed, usize self,
                                                         std::span<const u8> out,
                                                         u32 open_read) const {
    OtherReads reads{open_read, open_read, open_read, open_read};
    usize k = 0;
    for (usize t = 0; t < placed.size() && k < 4; ++t)
        if (t != self) reads[k++] = value_read(pool_, placed[t], out[t]);
    return reads;
}

SkillCeilings::OtherReads SkillCeilings::reads_joining(std::span<const u16> placed) const {
    OtherReads reads{read_, read_, read_, read_};
    for (usize t = 0; t < placed.size() && t < 4; ++t)
        reads[t] = value_read(pool_, placed[t], by_card_[placed[t]]);
    return reads;
}

bool SkillCeilings::reads_others(u16 card) const {
    if (pool_.skill_kind(card) != CardPool::SKILL_REF_KIND) return false;
    const auto* e = table_entry(pool_.ref_table(), pool_.skill_code(card));
    if (e == nullptr || (*e)[0] == 0 || (*e)[1] == 0) return false;
    return context_.keep_after_training_state ? special_applies(card) : !mysekai_mode_;
}

u8 SkillCeilings::reading_drop(std::span<const u16> placed) const {
    if (placed.empty() || readers_.empty()) return 0;
    const OtherReads reads = reads_joining(placed);
    u8 drop = 255;
    for (const Reader& r : readers_)
        drop = std::min<u8>(
            drop, static_cast<u8>(r.ceiling - reference_ceiling(r.plain, r.rate, r.cap, reads)));
    return drop;
}

u8 SkillCeilings::joining(u16 card, std::span<const u16> placed) const {
    if (pool_.skill_kind(card) != CardPool::SKILL_REF_KIND) return by_card_[card];
    return ceiling(card, {}, unit_cards_, units_, reads_joining(placed));
}

u8 SkillCeilings::reference_ceiling(u32 plain, u32 rate, u32 cap, const OtherReads& reads) const {
    std::array<u32, 4> shares;
    for (usize k = 0; k < 4; ++k)
        shares[k] = std::min<u32>(cap, reads[k] * rate / 100);
    u32 share = 0;
    switch (context_.skill_reference_choose_strategy) {
        case SkillReferenceChooseStrategy::MAX:
            share = *std::max_element(shares.begin(), shares.end());
            break;
        case SkillReferenceChooseStrategy::MIN:
            share = *std::min_element(shares.begin(), shares.end());
            break;
        case SkillReferenceChooseStrategy::AVERAGE:
            share = (shares[0] + shares[1] + shares[2] + shares[3] + 3) / 4;
            break;
    }
    return static_cast<u8>(std::min<u32>(plain + share, 255));
}

bool SkillCeilings::special_applies(u16 card) const {
    const auto flag = [&](const std::vector<u8>& v) { return card < v.size() && v[card] != 0; };
    return flag(context_.skill_is_after_training) && !flag(context_.trained_to_special_image);
}

void SkillCeilings::of_placed(std::span<const u16> placed, usize open, std::span<u8> out) const {
    // 1. What the placed cards fix: their units, and the least and most
    // cards of each unit once the open slots are filled.
    // The counts are kept a byte per unit in one word: at most five cards
    // are placed, so no byte carries into the next.
    u64 packed = 0;
    u32 placed_units = 0;
    for (const u16 card : placed) {
        const u32 units = pool_.unit_mask(card) & 0x3Fu;
        placed_units |= units;
        packed += unit_bytes(units);
    }
    std::array<u8, 6> least{};
    std::array<u8, 6> most{};
    for (usize u = 0; u < 6; ++u) {
        least[u] = static_cast<u8>(packed >> (8 * u));
        VDZ_ASSERT(least[u] == std::count_if(placed.begin(), placed.end(), [&](u16 card) {
                       return (pool_.unit_mask(card) >> u) & 1u;
                   }));
        most[u] =
            std::max<u8>(least[u], std::min<u8>(unit_cards_[u], static_cast<u8>(least[u] + open)));
    }
    VDZ_ASSERT(unit_count(placed_units) == static_cast<u32>(std::popcount(placed_units)));
    const u32 units =
        std::min<u32>(units_, unit_count(placed_units) + static_cast<u32>(open) * widest_);
    // 2. Every placed card but reference skills; then each reference skill
    // reads the other placed cards, and any card in the open slots.
    VDZ_ASSERT(placed.size() + open <= 5);
    for (usize s = 0; s < placed.size(); ++s)
        out[s] = pool_.skill_kind(placed[s]) == CardPool::SKILL_REF_KIND
                     ? 0
                     : ceiling(placed[s], least, most, units, {});
    for (usize s = 0; s < placed.size(); ++s) {
        if (pool_.skill_kind(placed[s]) != CardPool::SKILL_REF_KIND) continue;
        out[s] = ceiling(placed[s], least, most, units, reads_of_others(placed, s, out, read_));
    }
}

void SkillCeilings::of_placed_and_free(std::span<const u16> placed, std::span<const u8> free_units,
                                       std::span<u8> out, std::optional<u32> last_read) const {
    // 1. The deck's cards of each unit and its distinct units are known;
    // counted a byte per unit in one word, as `of_placed` counts them.
    u64 packed = 0;
    u32 units = 0;
    for (const u8 mask : free_units) {
        units |= mask & 0x3Fu;
        packed += unit_bytes(mask);
    }
    for (const u16 card : placed) {
        const u32 mask = pool_.unit_mask(card) & 0x3Fu;
        units |= mask;
        packed += unit_bytes(mask);
    }
    std::array<u8, 6> count{};
    for (usize u = 0; u < 6; ++u)
        count[u] = static_cast<u8>(packed >> (8 * u));
    const u32 distinct = unit_count(units);
    // 2. As `of_placed`, the free cards' values before resolution read at
    // the largest any card has.
    for (usize s = 0; s < placed.size(); ++s)
        out[s] = pool_.skill_kind(placed[s]) == CardPool::SKILL_REF_KIND
                     ? 0
                     : ceiling(placed[s], count, count, distinct, {});
    for (usize s = 0; s < placed.size(); ++s) {
        if (pool_.skill_kind(placed[s]) != CardPool::SKILL_REF_KIND) continue;
        out[s] = ceiling(placed[s], count, count, distinct,
                         reads_of_others(placed, s, out, last_read.value_or(read_)));
    }
}

u8 SkillCeilings::completing(u16 card, std::span<const u16> placed) const {
    u32 units = pool_.unit_mask(card) & 0x3Fu;
    u64 packed = unit_bytes(units);
    for (const u16 other : placed) {
        const u32 mask = pool_.unit_mask(other) & 0x3Fu;
        units |= mask;
        packed += unit_bytes(mask);
    }
    std::array<u8, 6> count{};
    for (usize u = 0; u < 6; ++u)
        count[u] = static_cast<u8>(packed >> (8 * u));
    const OtherReads reads =
        pool_.skill_kind(card) == CardPool::SKILL_REF_KIND ? reads_joining(placed) : OtherReads{};
    return ceiling(card, count, count, std::min(units_, unit_count(units)), reads);
}

SkillCeilings::LastMaskRead SkillCeilings::last_mask_read(std::span<const u16> placed) const {
    // Per kind, what `ceiling` reads of the counts: a unit-count skill its
    // own unit's count, a difference skill the distinct units, a plain
    // skill nothing; a reference skill reads the other placed cards'
    // ceilings, which these fix, and the largest value any card has.
    LastMaskRead out;
    for (const u16 card : placed) {
        out.placed_units |= pool_.unit_mask(card) & 0x3Fu;
        if (pool_.skill_kind(card) == CardPool::SKILL_DIFF) out.distinct = true;
        if (pool_.skill_kind(card) != CardPool::SKILL_UNIT_COUNT) continue;
        const auto* e = table_entry(pool_.unit_count_table(), pool_.skill_code(card));
        if (e != nullptr && (*e)[0] <= 5) out.counted |= 1u << (*e)[0];
    }
    return out;
}

}  // namespace vdz
