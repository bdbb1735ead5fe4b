// Why the card bounds hold. With T a support list's `count` largest entries
// and M the largest value outside them, a deck's support is at most the sum
// of T less each held card's loss against T and M (`support_losses_e3` says
// why). So each card's own bonus less its loss, and the sum of T once per
// deck, bound the deck's own bonuses and support together. A deck reads one
// list, so the least of a card's losses over every list a deck may read
// holds for whichever it reads. Card values are whole tenths; the losses are
// rounded down and the sums up, in thousandths.
// The card in slot 0 picks the list and is always in the deck, so its own
// entries never count: the list's `count` largest entries but its own, T',
// bound the support instead, with M' the largest outside T'. Leaving entries
// out lowers every order statistic, so M' is at most M and every other card
// loses at least as much against T' as its bound took against T; the slot-0
// card's own loss is given back with T', since T' has already left out its
// entries.
#include "search/kernels/challenge_bonus_bound.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

#include "common/check.h"
#include "search/bounds/support_bonus_bound.h"

namespace vdz {
namespace {

// A sum of support values in thousandths, rounded up; NaN gives the cap.
u64 ceil_e3(double sum) {
    const double thousandths = std::ceil(sum * 1000.0);
    return thousandths < static_cast<double>(SUPPORT_CAP_E3) ? static_cast<u64>(thousandths)
                                                             : SUPPORT_CAP_E3;
}

// The sum of T', in thousandths rounded up: no `count` entries but those of
// card id `own` sum to more.
u64 support_bound_e3(const SupportDeckList& list, u16 own) {
    const auto top = top_support_entries(list, own);
    double sum = 0.0;
    for (usize e = 0; e < std::min<usize>(top.size(), list.count); ++e)
        sum += top[e].second;
    return ceil_e3(sum);
}

// The same for every card that leads a deck reading one list, whose entries
// (their values taken at least 0) are sorted once, largest first: T' is the
// first `count` of them of other ids, summed in the same order. A NaN value
// has no place in the order, and leaves each card to the sum above.
class SortedSupport {
  public:
    explicit SortedSupport(const SupportDeckList& list) : list_(list) {
        for (const SupportEntry& e : list.entries) {
            entries_.emplace_back(e.card_id, std::max(e.value, 0.0));
            ordered_ &= !std::isnan(e.value);
        }
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }

    u64 bound_e3(u16 own) const {
        if (!ordered_) return support_bound_e3(list_, own);
        double sum = 0.0;
        usize taken = 0;
        for (const auto& [id, value] : entries_) {
            if (taken == list_.count) break;
            if (id == own) continue;
            sum += value;
            ++taken;
        }
        VDZ_ASSERT(ceil_e3(sum) == support_bound_e3(list_, own));
        return ceil_e3(sum);
    }

  private:
    const SupportDeckList& list_;
    std::vector<std::pair<u16, double>> entries_;
    bool ordered_ = true;
};

}  // namespace

std::vector<u32> card_bonus_bounds_e3(const CardPool& pool, const SearchContext& context) {
    std::vector<u32> out(pool.count());
    for (u16 i = 0; i < pool.count(); ++i)
        out[i] = 100u * pool.event_bonus(i).total_x10();
    if (!context.world_bloom) return out;
    // The lists a deck may read: the general one and, in the final chapter,
    // each character's own where its count is set.
    std::vector<std::unordered_map<u16, u64>> losses;
    losses.push_back(support_losses_e3(context.world_bloom_support.general));
    if (context.final_chapter)
        for (const SupportDeckList& list : context.world_bloom_support.per_character)
            if (list.count != 0) losses.push_back(support_losses_e3(list));
    for (u16 i = 0; i < pool.count(); ++i) {
        u64 least = UINT64_MAX;
        for (const auto& list : losses) {
            const auto it = list.find(pool.card_id(i));
            least = std::min<u64>(least, it == list.end() ? 0 : it->second);
        }
        out[i] -= static_cast<u32>(std::min<u64>(least, out[i]));
    }
    return out;
}

ExtraBonus extra_bonus(const CardPool& pool, const SearchContext& context,
                       const std::vector<u32>& card_bonus_e3) {
    ExtraBonus out;
    out.first_e3.assign(pool.count(), 0);
    const auto& per_character = context.world_bloom_support.per_character;
    std::optional<SortedSupport> general;
    std::vector<std::optional<SortedSupport>> own_lists(per_character.size());
    for (u16 i = 0; i < pool.count(); ++i) {
        u64 first = 0;
        if (context.final_chapter) {
            const auto at = [i](const std::vector<u16>& v) -> u32 {
                return i < v.size() ? v[i] : 0;
            };
            first += 1000 * (at(context.leader_honor_bonus) + at(context.leader_limit_bonus));
        }
        if (context.world_bloom) {
            // The list `deck_support_list` gives a deck led by this card.
            const u8 character = pool.character_id(i);
            const bool own = context.final_chapter && character < per_character.size() &&
                             per_character[character].count != 0;
            std::optional<SortedSupport>& sorted = own ? own_lists[character] : general;
            if (!sorted)
                sorted.emplace(own ? per_character[character]
                                   : context.world_bloom_support.general);
            const u64 taken = 100u * pool.event_bonus(i).total_x10() - card_bonus_e3[i];
            first += taken + sorted->bound_e3(pool.card_id(i));
        }
        out.first_e3[i] = first;
        out.open_first_e3 = std::max(out.open_first_e3, first);
    }
    if (context.world_bloom) {
        for (u32 k = 0; k <= 5; ++k)
            for (u32 r = 0; r <= 5; ++r)
                for (u32 d = std::max<u32>(k, 1); d <= std::min<u32>(k + r, 5); ++d)
                    out.attrs_e3[k][r] =
                        std::max<u32>(out.attrs_e3[k][r], 1000u * context.distinct_attr_bonus[d]);
    }
    return out;
}

// No position between s and its next larger bound holds a bound above s's,
// which a stack of the positions after s, their bounds rising, finds. A card
// above the largest so far makes its id the only one, and the old largest
// (of another id, or of several) the others'; one equal to it from another
// id makes two; one below it from another id may raise the others'.
LaterBonuses later_bonuses(const CardPool& pool, std::span<const u16> candidates,
                           const std::vector<u32>& card_bonus_e3) {
    const usize n = candidates.size();
    LaterBonuses out;
    out.largest.assign(n + 1, 0);
    out.largest_id.assign(n + 1, LaterBonuses::MANY_IDS);
    out.other_ids.assign(n + 1, 0);
    out.next_larger.assign(n, static_cast<u32>(n));
    out.bonus_e3.resize(n);
    std::vector<u32> rising;
    for (usize s = n; s-- > 0;) {
        const u32 b = out.bonus_e3[s] = card_bonus_e3[candidates[s]];
        const u32 id = pool.card_id(candidates[s]);
        const u32 largest = out.largest[s + 1], only = out.largest_id[s + 1];
        out.largest[s] = std::max(largest, b);
        out.largest_id[s] = only;
        out.other_ids[s] = out.other_ids[s + 1];
        if (b > largest) {
            out.largest_id[s] = id;
            out.other_ids[s] = only == id ? out.other_ids[s + 1] : largest;
        } else if (b == largest && only != id) {
            out.largest_id[s] = LaterBonuses::MANY_IDS;
            out.other_ids[s] = largest;
        } else if (only != id && only != LaterBonuses::MANY_IDS) {
            out.other_ids[s] = std::max(out.other_ids[s], b);
        }
        while (!rising.empty() && out.bonus_e3[rising.back()] <= b)
            rising.pop_back();
        if (!rising.empty()) out.next_larger[s] = rising.back();
        rising.push_back(static_cast<u32>(s));
    }
    return out;
}

// Taking or passing each candidate in turn from the last: the best of r
// cards from s on either passes candidate s or takes it with the best of
// r - 1 from s + 1 on, its attribute added. Where fewer than r candidates
// remain no deck exists, and the entry is 0. The card-id rule is left out,
// so every deck is among the choices.
BonusAttrSums::BonusAttrSums(const CardPool& pool, const SearchContext& context,
                             std::span<const u16> candidates,
                             const std::vector<u32>& card_bonus_e3) {
    if (context.world_bloom) {
        u8 next = 1;
        std::array<bool, 8> seen{};
        for (const u16 c : candidates)
            seen[pool.attr(c) & 7u] = true;
        for (usize a = 0; a < seen.size(); ++a) {
            if (!seen[a]) continue;
            bits_[a] = next;
            next = static_cast<u8>(next << 1);
        }
        masks_ = next;
    }
    const usize n = candidates.size();
    sums_.assign((n + 1) * 6 * masks_, 0);
    const auto cell = [&](usize s, usize r, usize m) -> u32& {
        return sums_[(s * 6 + r) * masks_ + m];
    };
    for (usize m = 0; m < masks_; ++m)
        cell(n, 0, m) = context.world_bloom ? 1000u * context.distinct_attr_bonus[std::clamp<u32>(
                                                          bit_count(static_cast<u32>(m)), 1, 5)]
                                            : 0;
    for (usize s = n; s-- > 0;) {
        const u16 c = candidates[s];
        const u8 b = bit(pool.attr(c));
        for (usize m = 0; m < masks_; ++m) {
            cell(s, 0, m) = cell(n, 0, m);
            for (usize r = 1; r <= std::min<usize>(5, n - s); ++r) {
                const u32 take = card_bonus_e3[c] + cell(s + 1, r - 1, m | b);
                cell(s, r, m) = std::max(r <= n - s - 1 ? cell(s + 1, r, m) : 0, take);
            }
        }
    }
}

}  // namespace vdz
