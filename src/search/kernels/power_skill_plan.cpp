// The fixed slots come first in slot order (the final chapter's leader's
// slot before the rest), each taking the list positions of its card id or
// character; a free slot takes what no fixed slot always places.
#include "search/kernels/power_skill_plan.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "search/evaluation/final_deck_order.h"
#include "search/kernels/power_skill_search.h"

namespace vdz {
namespace {

// The final chapter's leader's character, whose fixed card or fixed
// character takes slot 0 (the search entry makes a named leader's character
// a fixed one). That slot meets every card of the character, and where
// characters repeat the free slots meet the others, so each deck is met
// under each card that may lead it.
std::optional<u8> final_leader_slot_character(const CardPool& pool, const SearchContext& context) {
    if (!context.final_chapter) return std::nullopt;
    return final_leader_character(pool, context);
}

}  // namespace

SlotPlan SlotPlan::of(const CardPool& pool, const SearchContext& context,
                      std::span<const u16> list) {
    SlotPlan plan;
    // Each fixed slot by its card id or its character, in slot order.
    struct Rule {
        bool by_card;
        u16 value;
    };
    std::vector<Rule> rules;
    for (const u16 id : context.fixed_cards)
        rules.push_back({true, id});
    for (const u8 c : context.fixed_characters)
        rules.push_back({false, c});
    if (const auto leader = final_leader_slot_character(pool, context)) {
        // Where characters repeat, only a character's slot meets every
        // card that may lead.
        const auto leads = [&](const Rule& r) {
            if (!r.by_card) return r.value == *leader;
            if (repeats_characters(context)) return false;
            for (u16 i = 0; i < pool.count(); ++i)
                if (pool.card_id(i) == r.value) return pool.character_id(i) == *leader;
            return false;
        };
        const auto at = std::find_if(rules.begin(), rules.end(), leads);
        if (at != rules.end()) {
            std::rotate(rules.begin(), at, at + 1);
            plan.leader_first = true;
        }
    }
    plan.overfull = rules.size() > 5;
    plan.fixed = std::min<usize>(rules.size(), 5);
    for (usize k = 0; k < plan.fixed; ++k)
        plan.by_character[k] = !rules[k].by_card;
    std::array<u32, 5> placed{};  // per fixed slot, the characters it may place
    for (u32 i = 0; i < list.size(); ++i) {
        const u16 card = list[i];
        const u8 c = pool.character_id(card);
        for (usize k = 0; k < plan.fixed; ++k) {
            const bool fits =
                rules[k].by_card ? pool.card_id(card) == rules[k].value : c == rules[k].value;
            if (!fits) continue;
            plan.fixed_options[k].push_back(i);
            placed[k] |= 1u << std::min<u8>(c, 31);
        }
    }
    u32 taken = 0;
    for (usize k = 0; k < plan.fixed; ++k)
        if (std::has_single_bit(placed[k])) taken |= placed[k];
    for (u32 i = 0; i < list.size(); ++i) {
        const u16 card = list[i];
        const bool out = repeats_characters(context)
                             ? contains_u16(context.fixed_cards, pool.card_id(card))
                             : (taken >> std::min<u8>(pool.character_id(card), 31)) & 1u;
        if (!out) plan.free_options.push_back(i);
    }
    return plan;
}

bool SlotPlan::satisfiable(const CardPool& pool, const SearchContext& context,
                           std::span<const u16> list) const {
    if (overfull) return false;
    for (usize k = 0; k < fixed; ++k)
        if (fixed_options[k].empty()) return false;
    std::vector<u32> owners;
    for (const u32 i : free_options)
        owners.push_back(repeats_characters(context) ? pool.card_id(list[i])
                                                     : pool.character_id(list[i]));
    std::sort(owners.begin(), owners.end());
    const usize distinct =
        static_cast<usize>(std::unique(owners.begin(), owners.end()) - owners.begin());
    return distinct >= 5 - fixed;
}

PlanValues::PlanValues(const CardPool& pool, std::span<const u16> list, const SlotPlan& plan,
                       const std::function<u64(u16)>& value, bool smallest, bool one_per_character)
    : free(pool, free_cards(list, plan), free_values(list, plan, value), smallest,
           one_per_character) {
    for (usize k = plan.fixed; k-- > 0;) {
        u64 best = smallest ? ~u64{0} : 0;
        for (const u32 i : plan.fixed_options[k])
            best = smallest ? std::min(best, value(list[i])) : std::max(best, value(list[i]));
        fixed_rest[k] = fixed_rest[k + 1] + best;
        fixed_top[k] = std::max(fixed_top[k + 1], best);
    }
}

std::vector<u16> PlanValues::free_cards(std::span<const u16> list, const SlotPlan& plan) {
    std::vector<u16> cards;
    for (const u32 i : plan.free_options)
        cards.push_back(list[i]);
    return cards;
}

std::vector<u64> PlanValues::free_values(std::span<const u16> list, const SlotPlan& plan,
                                         const std::function<u64(u16)>& value) {
    std::vector<u64> values;
    for (const u32 i : plan.free_options)
        values.push_back(value(list[i]));
    return values;
}

}  // namespace vdz
