// The recursion fills one slot per level in one shared deck buffer: the
// fixed slots first, each from its own positions of the list (the cards of
// its card id or character), then the free slots as ascending combinations
// of the positions a free slot may take, so every combination of free
// positions is visited once per way of filling the fixed slots.
//
// Why the bounds hold. A node's bound adds what the placed cards can still
// be worth, the best card each open fixed slot can take, and the best values
// of the free positions still open (one per character where a deck holds
// one card of each), so it is at least every deck below it:
// - power: each card counted at the largest power it plays in a deck of the
//   shape the placed cards leave open (`shape_power_bound`), or when
//   minimised at the smallest; honor power, the floor at 0 and the cap are
//   monotone in the sum;
// - skill: a deck's multi live score up is leader + 0.2 x others =
//   0.8 x leader + 0.2 x the sum of all five resolved values, so
//   10 x score up = 8 x leader + 2 x sum, counted with each card's skill
//   ceiling given the placed cards (`SkillCeilings`). The leader is slot 0
//   where slot 0 leads, else the largest value. A final-chapter deck is
//   valued under each card that may lead it: under its leader's character's
//   one card, which the plan places in slot 0, under each card of that
//   character where characters repeat (the largest value of those leads),
//   or under any card where the request names none. The key, floor(10 x score up
//   + 1e-6), is at most that sum: resolved values are multiples of a quarter,
//   so 10 x score up is a multiple of a half and the 1e-6 never lifts it to
//   the next whole number.
// - power, minimised under a score-up lower bound: a deck the lower bound
//   admits has 8 x leader + 2 x sum of its ceilings at least `need_x10_`
//   (the least such value `skill_cuts` lets through). With only free slots
//   open, rank the deck's f open cards by ceiling, c_1 >= ... >= c_f. Were
//   c_i below some t, the i - 1 above it would give at most the best i - 1
//   ceilings from the node's position on and the rest less than t each; the
//   least t that can still reach the need (`needed_free_ceiling`) is one
//   that c_1 .. c_i all reach. So the deck's power is at least the placed
//   power, the least sum of i free cards from the position on whose
//   ceilings reach t, and the least sum of f - i other open cards there,
//   for each i: a walk that takes the weakest cards first learns that a
//   deck of weak cards needs strong ones before it has placed them all.
// A bound that cannot beat the worst kept key cuts, ties included: the keys
// listed stay the same.
#include "search/kernels/power_skill_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "common/check.h"
#include "search/bounds/shape_power_bound.h"
#include "search/bounds/skill_ceiling.h"
#include "search/bounds/top_sums.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/evaluation/final_deck_order.h"
#include "search/kernels/free_ceilings.h"
#include "search/kernels/next_at_least.h"
#include "search/kernels/power_skill_plan.h"

namespace vdz {
namespace {
bool contains_u8(std::span<const u8> values, u8 value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// What the placed cards contribute to a node's bounds; computed once per
// node and extended by the open slots' best values per tested position.
struct Placed {
    usize count = 0;
    DeckShapeLeft shape;
    u64 power = 0;        // placed powers at their bound for `shape`
    u64 skill_sum = 0;    // placed skill ceilings
    u64 skill_top = 0;    // the largest of them
    u64 leader_top = 0;   // the largest of those of cards that may lead
    u64 drop = 0;         // how far below its ceiling any free reading skill lies
    u64 skill_first = 0;  // slot 0's
};

// A node's bounds: 10 x the multi live score up, and the power key.
struct NodeBound {
    u64 skill_x10 = 0;
    u64 power = 0;
};

// The recursion's shared state; lives for one search.
class Walk {
  public:
    Walk(const CardPool& pool, const SearchContext& context, std::span<const u16> list,
         const SlotPlan& plan, TopDecks& best, SearchStats& stats, Deadline& deadline)
        : pool_(pool),
          context_(context),
          list_(list),
          plan_(plan),
          best_(best),
          stats_(stats),
          deadline_(deadline),
          used_(list.size(), 0),
          minimised_(candidate_order_reversed(context)),
          skill_key_(context.target == Target::SKILL),
          skill_bounded_(skill_key_ || context.multi_live_score_up_lower_bound.has_value()),
          lower_x10_(least_admitted_x10(context)),
          need_x10_(minimised_ && !skill_key_ ? lower_x10_ : std::nullopt),
          first_leads_(first_slot_leads(context) && (!context.final_chapter || plan.leader_first)),
          final_leader_(final_leader_character(pool, context)),
          root_shape_(DeckShapeLeft::of_cards(pool, list)) {
        if (skill_bounded_) {
            std::vector<u16> cards(list.begin(), list.end());
            ceilings_.emplace(pool, context, cards, repeats_characters(context));
            skill_.emplace(
                pool, list, plan, [&](u16 card) { return u64{ceilings_->of(card)}; }, false,
                !repeats_characters(context));
            std::vector<u8> free_ceilings;
            for (const u32 i : plan.free_options)
                free_ceilings.push_back(ceilings_->of(list[i]));
            free_ceilings_.emplace(free_ceilings);
            for (usize k = 0; k < plan.fixed; ++k) {
                std::vector<u8> fixed_ceilings;
                for (const u32 i : plan.fixed_options[k])
                    fixed_ceilings.push_back(ceilings_->of(list[i]));
                fixed_ceilings_[k].emplace(fixed_ceilings);
                // From each option on, the least power of the rest in any deck.
                std::vector<u64>& least = fixed_least_power_[k];
                least.assign(plan.fixed_options[k].size() + 1, ~u64{0});
                for (usize m = least.size() - 1; m-- > 0;)
                    least[m] = std::min<u64>(
                        least[m + 1],
                        shape_power_bound(pool, list[plan.fixed_options[k][m]], root_shape_, true));
            }
            std::vector<u16> free_cards;
            for (const u32 i : plan.free_options)
                free_cards.push_back(list[i]);
            free_.emplace(pool, free_cards, *ceilings_, !repeats_characters(context));
            for (u32 j = 0; j < free_cards.size(); ++j) {
                const u8 units = pool.unit_mask(free_cards[j]) & 0x3Fu;
                const bool any_read = pool.skill_kind(free_cards[j]) == CardPool::SKILL_REF_KIND;
                auto group = std::find_if(last_groups_.begin(), last_groups_.end(), [&](auto& g) {
                    return g.units == units && g.any_read == any_read;
                });
                if (group == last_groups_.end())
                    group = last_groups_.insert(last_groups_.end(), {units, any_read, {}, {}, {}});
                group->positions.push_back(j);
                group->ceilings.push_back(free_ceilings[j]);
            }
            for (LastGroup& group : last_groups_)
                group.next.emplace(group.ceilings);
            leader_by_character_ = context.final_chapter && final_leader_ && !plan.leader_first;
            if (leader_by_character_) {
                free_leaders_.assign(free_ceilings.size() + 1, 0);
                for (usize k = free_ceilings.size(); k-- > 0;)
                    free_leaders_[k] =
                        std::max(free_leaders_[k + 1],
                                 may_lead(list[plan.free_options[k]]) ? free_ceilings[k] : u8{0});
            }
        }
    }

    // The least 8 x leader + 2 x sum of ceilings that the score-up lower
    // bound admits: x with x / 10 + 1e-6 at least the bound, which every
    // admitted deck's x reaches (its score up + 1e-9 does); none without a
    // lower bound or where any value passes.
    static std::optional<u64> least_admitted_x10(const SearchContext& context) {
        const auto& lower = context.multi_live_score_up_lower_bound;
        if (!lower || !(*lower > 0.0)) return std::nullopt;
        // Beyond any deck's reach: every bound misses it anyway.
        if (*lower > 1e6) return u64{10'000'000};
        u64 x = static_cast<u64>(std::max(0.0, std::floor(*lower * 10.0) - 2.0));
        while (static_cast<double>(x) / 10.0 + 1e-6 < *lower)
            ++x;
        return x;
    }

    void run() {
        const Placed root = placed_part(0);
        const NodeBound b = bound(root, 0);
        if (cannot_enter(b)) return;
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
        entered_.fill(b);
#endif
        visit(0, 0, root);
    }

  private:
    const CardPool& pool_;
    const SearchContext& context_;
    std::span<const u16> list_;
    const SlotPlan& plan_;
    TopDecks& best_;
    SearchStats& stats_;
    Deadline& deadline_;
    std::vector<u8> used_;  // by list position
    DeckSlots deck_{};
    bool stop_ = false;  // the deadline has passed; never cleared
    bool minimised_;
    bool skill_key_;                // the key is the skill key
    bool skill_bounded_;            // the skill bound is read: the key or a lower bound
    std::optional<u64> lower_x10_;  // see `least_admitted_x10`
    std::optional<u64> need_x10_;   // `lower_x10_` where power is minimised
    bool first_leads_;
    std::optional<u8> final_leader_;  // the final chapter's leader's character
    DeckShapeLeft root_shape_;        // what every deck of the list shares
    // Where a final-chapter deck is led by its leader's character's card
    // but not always from slot 0, the skill bound's leader is the best
    // ceiling of such a card, placed or free: `free_leaders_[j]` is the
    // largest from free position j on.
    bool leader_by_character_ = false;
    std::vector<u8> free_leaders_;
    std::optional<SkillCeilings> ceilings_;
    std::optional<PlanValues> skill_;
    // Jumps over the free positions by their cards' ceilings, and over each
    // fixed slot's options.
    std::optional<NextAtLeast> free_ceilings_;
    std::array<std::optional<NextAtLeast>, 5> fixed_ceilings_;
    std::array<std::vector<u64>, 5> fixed_least_power_;  // see `first_fixed_reach`
    // The free positions by their cards' unit masks, a reference skill's
    // apart from the rest, ascending, with their cards' ceilings.
    struct LastGroup {
        u8 units = 0;
        bool any_read = false;  // reference skills
        std::vector<u32> positions;
        std::vector<u8> ceilings;
        std::optional<NextAtLeast> next;  // over `ceilings`
    };
    std::vector<LastGroup> last_groups_;
    // Scratch of `visit_last`: per group in play, its next card and need,
    // and the needs found per key.
    struct LastCursor {
        usize group = 0;
        usize at = 0;  // index in the group
        u32 need = 0;
    };
    std::vector<LastCursor> last_cursors_;
    std::vector<std::pair<u32, u32>> last_needs_;
    // Power bounds per deck shape left, built when first needed.
    std::array<std::unique_ptr<PlanValues>, 512> power_{};
    // The free cards' ceilings, their sums and least powers by ceiling.
    std::optional<FreeCeilings> free_;
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
    std::array<NodeBound, 6> entered_{};  // the bound of each node above the deck
#endif

    const PlanValues& power_values(DeckShapeLeft shape) {
        auto& values = power_[shape.code()];
        if (!values) {
            values = std::make_unique<PlanValues>(
                pool_, list_, plan_,
                [&](u16 card) { return u64{shape_power_bound(pool_, card, shape, minimised_)}; },
                minimised_, !repeats_characters(context_));
        }
        return *values;
    }

    // The least ceiling c_i of `free_open` open free cards ranked by ceiling
    // (i from 1) needs for a deck to reach `need_x10_`, with no fixed slot
    // open: the least t at which the skill bound reaches it with c_i and
    // those below it at t and those above at the best ceilings from
    // `free_from` on.
    u64 needed_free_ceiling(const Placed& p, usize free_from, usize free_open, usize i) const {
        const u64 need = *need_x10_, placed = 2 * p.skill_sum, at_t = 2 * (free_open - i + 1);
        // The least t with base + per x t >= need.
        const auto least = [&](u64 base, u64 per) {
            return base >= need ? 0 : (need - base + per - 1) / per;
        };
        const bool placed_leads = first_leads_ && p.count > 0;
        if (i > 1) {
            const u64 leader = placed_leads
                                   ? p.skill_first
                                   : std::max(p.skill_top, free_->best_sum(free_from, 1, p.drop));
            return least(8 * leader + placed + 2 * free_->best_sum(free_from, i - 1, p.drop), at_t);
        }
        if (placed_leads) return least(8 * p.skill_first + placed, at_t);
        // Up to the placed cards' top the leader is placed; above it, c_1 is.
        const u64 led_by_placed = least(8 * p.skill_top + placed, at_t);
        if (led_by_placed <= p.skill_top) return led_by_placed;
        return least(placed, 8 + at_t);
    }

    // The least power the open free cards of a deck under the node can
    // have, at least `plain`, with `need_x10_` and only free slots open;
    // none where no deck there reaches the need.
    std::optional<u64> strong_free_power(const Placed& p, usize free_from, usize free_open,
                                         u64 plain) {
        const TopSums& all = power_values(p.shape).free;
        u64 least = plain;
        // t falls as i grows: the first i that needs nothing ends the scan.
        for (usize i = 1; i <= free_open; ++i) {
            const u64 t = needed_free_ceiling(p, free_from, free_open, i);
            if (t == 0) break;
            const u64 strong = free_->least_reaching(free_from, i, t, p.drop, p.shape);
            if (strong >= TopSums::NONE) return std::nullopt;
            least = std::max(least, strong + all.at(free_from, free_open - i));
        }
        return least;
    }

    bool may_lead(u16 card) const {
        return !leader_by_character_ || pool_.character_id(card) == *final_leader_;
    }

    Placed placed_part(usize count) {
        Placed p;
        p.count = count;
        p.shape = root_shape_;
        for (usize s = 0; s < count; ++s)
            p.shape = p.shape.with(pool_, deck_[s]);
        if (!skill_key_) {
            for (usize s = 0; s < count; ++s)
                p.power += shape_power_bound(pool_, deck_[s], p.shape, minimised_);
        }
        if (skill_bounded_ && count > 0) {
            std::array<u8, 5> ceilings{};
            ceilings_->of_placed({deck_.data(), count}, 5 - count, ceilings);
            set_placed_ceilings(p, {ceilings.data(), count});
        }
        return p;
    }

    // The skill part of `p` for the placed cards at `ceilings`.
    void set_placed_ceilings(Placed& p, std::span<const u8> ceilings) const {
        p.skill_sum = p.skill_top = p.leader_top = 0;
        for (usize s = 0; s < ceilings.size(); ++s) {
            p.skill_sum += ceilings[s];
            p.skill_top = std::max<u64>(p.skill_top, ceilings[s]);
            if (may_lead(deck_[s])) p.leader_top = std::max<u64>(p.leader_top, ceilings[s]);
        }
        p.skill_first = ceilings[0];
    }

    // The least ceiling a last card of unit mask `units` needs for the
    // skill bound of the deck it completes to let it through; 256 where
    // none does. With the last card's units the four placed cards' unit
    // counts and distinct units are known, so they read their ceilings for
    // that deck (`of_placed_and_last`); a placed reference skill reads the
    // last card at most at its ceiling where that card is no reference
    // skill (it is read at its resolved value), else at any card's largest
    // (`any_read`). The bound grows with the last card's ceiling, and a
    // read only raises it, so every card below the returned one is cut.
    u32 last_card_need(const Placed& p, u8 units, bool any_read) const {
        const usize end = plan_.free_options.size();
        std::array<u8, 4> ceilings{};
        // The least ceiling with the placed cards at `ceilings`.
        const auto least = [&] {
            Placed q = p;
            set_placed_ceilings(q, ceilings);
            u32 low = 0, high = 256;
            while (low < high) {
                const u32 mid = (low + high) / 2;
                if (skill_cuts(skill_bound(with_ceiling(q, mid), end))) {
                    low = mid + 1;
                } else {
                    high = mid;
                }
            }
            return low;
        };
        const std::span<const u16> placed{deck_.data(), 4};
        ceilings_->of_placed_and_last(placed, units, ceilings);
        u32 low = least();
        if (any_read || std::none_of(placed.begin(), placed.end(), [&](u16 card) {
                return pool_.skill_kind(card) == CardPool::SKILL_REF_KIND;
            })) {
            return low;
        }
        // Read at its own ceiling c, the card needs the least c at or above
        // the need at c. Read at the largest the need is `low`, at nothing
        // `high`, which meets its own need, so the answer lies between.
        ceilings_->of_placed_and_last(placed, units, ceilings, 0);
        u32 high = least();
        while (low < high) {
            const u32 mid = (low + high) / 2;
            ceilings_->of_placed_and_last(placed, units, ceilings, mid);
            if (least() > mid) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        return low;
    }

    // Debug builds: the deck that the card of list position i completes,
    // where it may, is cut by the child's own skill bound, as `enter` would
    // find it.
    void check_last_cut([[maybe_unused]] u32 i) {
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
        if (used_[i] || !admissible(4, list_[i])) return;
        const u16 kept = deck_[4];
        deck_[4] = list_[i];
        VDZ_ASSERT(skill_cuts(skill_bound(placed_part(5), plan_.free_options.size())));
        deck_[4] = kept;
#endif
    }

    void visit_last(const Placed& placed, usize free_from, usize end);

    // The placed cards and `card` as the parent's bounds read them: its
    // shape, and its ceiling as it joins the placed cards, which a further
    // card only narrows (a shape loses sharings, a ceiling sees fewer open
    // slots), so the child's bounds are at most these. A cheap test before
    // the child's own.
    Placed widened(const Placed& p, u16 card) const {
        Placed next =
            skill_bounded_ ? with_ceiling(p, ceilings_->joining(card, {deck_.data(), p.count})) : p;
        if (!skill_bounded_) ++next.count;
        if (!skill_key_) next.power += shape_power_bound(pool_, card, p.shape, minimised_);
        return next;
    }

    // The skill part of `widened` for a card of ceiling `ceiling`.
    static Placed with_ceiling(const Placed& p, u64 ceiling) {
        Placed next = p;
        ++next.count;
        next.skill_sum += ceiling;
        next.skill_top = std::max(next.skill_top, ceiling);
        next.leader_top = std::max(next.leader_top, ceiling);
        if (p.count == 0) next.skill_first = ceiling;
        return next;
    }

    // The first free position from j on whose card the widened skill bound
    // can let through. A larger ceiling only raises that bound, and a later
    // position only lowers the open positions' part of it (their best sums
    // from further on), so a card whose ceiling fails at j fails at every
    // later position too, and the positions between j and the one returned
    // would all be cut by the widened test. The test that ends the scan is
    // monotone along the positions as well, so leaping to the returned one
    // asks it where the scan would have ended anyway.
    // Where the lower bound shapes a minimised power bound, the test is the
    // whole bound with the card at the least power of any free card from j
    // on: a larger ceiling only lowers what the lower bound asks of the
    // other open cards, and a later position only raises both powers.
    usize first_skill_reach(const Placed& p, usize j) {
        if (!free_ceilings_) return j;
        const u64 least_power = need_x10_ ? power_values(p.shape).free.at(j, 1) : 0;
        const auto reaches = [&](u64 ceiling) {
            Placed next = with_ceiling(p, ceiling);
            if (!need_x10_) return !skill_cuts(skill_bound(next, j + 1));
            next.power += least_power;
            return !cannot_enter(bound(next, j + 1));
        };
        if (reaches(ceilings_->of(list_[plan_.free_options[j]]))) return j;
        const usize to = free_ceilings_->first_reaching(j, reaches);
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
        for (usize k = j; k < to; ++k) {
            const Placed next = widened(p, list_[plan_.free_options[k]]);
            VDZ_ASSERT(need_x10_ ? cannot_enter(bound(next, k + 1))
                                 : skill_cuts(skill_bound(next, k + 1)));
        }
#endif
        return to;
    }

    // The first option from index k on of fixed slot `depth` whose card the
    // node's bound can let through, read with the card at its ceiling in any
    // deck: the child's own bound reads it and the placed cards at most at
    // that (a placed card reads no more with fewer slots open), and the
    // bound grows with the card's ceiling, so each option leapt over would
    // be cut once entered. Where power is minimised the test is the whole
    // bound with the card at the least power any option from k on plays in
    // any deck, and the parent's shape, which the child's only narrows: a
    // larger ceiling only lowers what the lower bound asks of the free
    // cards (see `first_skill_reach`).
    usize first_fixed_reach(const Placed& p, usize depth, usize k) {
        const std::vector<u32>& options = plan_.fixed_options[depth];
        if (!fixed_ceilings_[depth] || k >= options.size()) return k;
        const u64 least_power = minimised_ ? fixed_least_power_[depth][k] : 0;
        const auto reaches = [&](u64 ceiling) {
            Placed next = with_ceiling(p, ceiling);
            if (!minimised_) return !skill_cuts(skill_bound(next, 0));
            next.power += least_power;
            return !cannot_enter(bound(next, 0));
        };
        if (reaches(ceilings_->of(list_[options[k]]))) return k;
        const usize to = fixed_ceilings_[depth]->first_reaching(k, reaches);
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
        for (usize m = k; m < to; ++m) {
            const u32 i = options[m];
            if (used_[i] || !admissible(depth, list_[i])) continue;
            const u16 kept = deck_[depth];
            deck_[depth] = list_[i];
            Placed child = placed_part(depth + 1);
            child.drop = p.drop;
            VDZ_ASSERT(minimised_ ? cannot_enter(bound(child, 0))
                                  : skill_cuts(skill_bound(child, 0)));
            deck_[depth] = kept;
        }
#endif
        return to;
    }

    // The bounds of every deck holding the placed cards whose free slots
    // take positions `free_from` and later of the free list; `strong` adds
    // what the score-up lower bound asks of the free cards' power.
    NodeBound bound(const Placed& p, usize free_from, bool strong = true) {
        const usize fixed_open = p.count < plan_.fixed ? plan_.fixed - p.count : 0;
        const usize free_open = 5 - p.count - fixed_open;
        const usize rest = std::min(p.count, plan_.fixed);
        NodeBound b;
        if (skill_bounded_) {
            b.skill_x10 = skill_bound(p, free_from);
            // Cut on skill alone: the power part cannot let it through.
            if (skill_cuts(b.skill_x10)) return b;
        }
        if (!skill_key_) {
            const PlanValues& v = power_values(p.shape);
            u64 cards = p.power + v.fixed_rest[rest] + v.free.at(free_from, free_open);
            if (strong && need_x10_ && fixed_open == 0 && free_open > 0) {
                const auto least = strong_free_power(p, free_from, free_open, cards - p.power);
                // No deck under the node is admitted: a skill bound of
                // nothing says so.
                if (!least) return NodeBound{};
                cards = p.power + *least;
            }
            i64 power = context_.honor_power + static_cast<i64>(cards);
            power = std::max<i64>(power, 0);
            if (context_.wl3_power_cap != 0) power = std::min<i64>(power, context_.power_cap);
            b.power = static_cast<u64>(power);
        }
        return b;
    }

    // The first free position from `free_from` on at which the node's bound
    // cuts, or the list's length: the bound only grows along the positions
    // (the least sums over fewer of them only grow, and with too few cards
    // left they are out of reach), so every later one cuts as well. The
    // positions before it are tested by the bound without the lower bound's
    // part, as cheap as a node without one.
    usize first_cut(const Placed& p, usize free_from) {
        usize low = free_from, high = plan_.free_options.size();
        while (low < high) {
            const usize mid = low + (high - low) / 2;
            if (cannot_enter(bound(p, mid))) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        return low;
    }

    // The skill part of `bound`.
    u64 skill_bound(const Placed& p, usize free_from) const {
        const usize fixed_open = p.count < plan_.fixed ? plan_.fixed - p.count : 0;
        const usize free_open = 5 - p.count - fixed_open;
        const usize rest = std::min(p.count, plan_.fixed);
        const u64 free_top = free_open > 0 ? free_->best_sum(free_from, 1, p.drop) : 0;
        const u64 free_sum =
            free_open > 1 ? free_->best_sum(free_from, free_open, p.drop) : free_top;
        const u64 sum = p.skill_sum + skill_->fixed_rest[rest] + free_sum;
        u64 leader = 0;
        if (!first_leads_) {
            const u64 free_leader = free_open == 0         ? 0
                                    : leader_by_character_ ? free_leaders_[free_from]
                                                           : free_top;
            const u64 placed_leader = leader_by_character_ ? p.leader_top : p.skill_top;
            leader = std::max({placed_leader, skill_->fixed_top[rest], free_leader});
        } else if (p.count > 0) {
            leader = p.skill_first;
        } else {
            leader = plan_.fixed > 0 ? skill_->fixed_top[0] : free_top;
        }
        return 8 * leader + 2 * sum;
    }

    // Whether no deck under the bound can be admitted and enter the list.
    // Decks that could only tie the worst kept deck count as unable.
    bool cannot_enter(const NodeBound& b) const {
        if (skill_bounded_ && skill_cuts(b.skill_x10)) return true;
        if (!best_.full()) return false;
        const u64 worst = best_.last().score;
        if (skill_key_) return false;
        return minimised_ ? b.power >= worst : b.power <= worst;
    }

    // The skill part of `cannot_enter`, which falls as the skill bound
    // grows: the bound misses the score-up lower bound, or it is the key
    // and cannot beat the list.
    bool skill_cuts(u64 skill_x10) const {
        if (lower_x10_ && skill_x10 < *lower_x10_) return true;
        return skill_key_ && best_.full() && skill_x10 <= best_.last().score;
    }

    bool holds_card_id(usize depth, u16 card_id) const {
        for (usize s = 0; s < depth; ++s)
            if (pool_.card_id(deck_[s]) == card_id) return true;
        return false;
    }

    bool holds_character(usize depth, u8 character) const {
        for (usize s = 0; s < depth; ++s)
            if (pool_.character_id(deck_[s]) == character) return true;
        return false;
    }

    // A fixed-card slot or a free slot: one card per character, or where
    // characters may repeat, no card id twice. A fixed-character slot takes
    // its character even when the deck holds it, but never a card id twice.
    bool admissible(usize depth, u16 card) const {
        const bool character_slot = depth < plan_.fixed && plan_.by_character[depth];
        if (character_slot || repeats_characters(context_))
            return !holds_card_id(depth, pool_.card_id(card));
        return !holds_character(depth, pool_.character_id(card));
    }

    void leaf();
    void visit(usize depth, usize free_from, const Placed& placed);
    // Places the card of list position i at slot `depth` and visits the
    // child unless its bound, with the parent's `drop`, cuts it.
    void enter(usize depth, u32 i, usize free_from, u64 drop);
};

void Walk::leaf() {
    ++stats_.evaluations;
    // A final-chapter deck is valued as it stands, in its best order: under
    // slot 0 where the plan puts the leader there, else under each card.
    DeckSlots deck = deck_;
    std::optional<u64> key;
    if (!context_.final_chapter) {
        key = evaluate_deck_key(pool_, context_, deck);
    } else if (plan_.leader_first) {
        arrange_final_deck(pool_, context_, deck);
        key = evaluate_deck_key(pool_, context_, deck);
    } else {
        key = lead_final_deck_at_best(pool_, context_, final_leader_, deck);
    }
    if (!key) return;
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
    for (const NodeBound& b : entered_) {
        if (skill_key_) VDZ_ASSERT(*key <= b.skill_x10);
        if (!skill_key_) VDZ_ASSERT(minimised_ ? *key >= b.power : *key <= b.power);
        if (!skill_key_ && skill_bounded_) {
            const auto e = evaluate_deck(pool_, context_, deck);
            VDZ_ASSERT(e && std::floor(10.0 * e->multi_live_score_up + 1e-6) <=
                                static_cast<double>(b.skill_x10));
        }
    }
#endif
    best_.record({*key, deck});
}

void Walk::enter(usize depth, u32 i, usize free_from, u64 drop) {
    deck_[depth] = list_[i];
    // The parent's drop holds for the child too (a placed card reads no
    // more than an open slot); the child's own, found only once it is
    // entered, is at least that.
    Placed child = placed_part(depth + 1);
    child.drop = drop;
    const NodeBound b = bound(child, free_from);
    if (cannot_enter(b)) return;
#if !defined(NDEBUG) || defined(VDZ_CHECKS)
    entered_[depth + 1] = b;
#endif
    if (skill_bounded_ && depth + 1 < 5)
        child.drop = ceilings_->reading_drop({deck_.data(), depth + 1});
    used_[i] = 1;
    visit(depth + 1, free_from, child);
    used_[i] = 0;
}

void Walk::visit(usize depth, usize free_from, const Placed& placed) {
    ++stats_.nodes;
    if (deadline_.step()) stop_ = true;
    if (stop_) return;
    // 1. A complete deck: evaluate and offer.
    if (depth == 5) return leaf();
    // 2. A fixed slot tries each card of its card id or character.
    if (depth < plan_.fixed) {
        const std::vector<u32>& fixed = plan_.fixed_options[depth];
        for (usize k = first_fixed_reach(placed, depth, 0); k < fixed.size();
             k = first_fixed_reach(placed, depth, k + 1)) {
            const u32 i = fixed[k];
            if (used_[i] || !admissible(depth, list_[i])) continue;
            // The parent's reading of the card, as for a free slot: the
            // child's bounds are at most it, and it costs no placed ceilings.
            if (cannot_enter(bound(widened(placed, list_[i]), 0, false))) continue;
            enter(depth, i, 0, placed.drop);
            if (stop_) return;
        }
        return;
    }
    // 3. A free slot takes ascending free positions; it stops where no deck
    // from a position on can enter.
    const std::vector<u32>& options = plan_.free_options;
    const usize end = need_x10_ ? first_cut(placed, free_from) : options.size();
    if (skill_bounded_ && depth == 4) return visit_last(placed, free_from, end);
    for (usize j = free_from; j < end; ++j) {
        if (cannot_enter(bound(placed, j, false))) break;
        // A leap lands on a position whose test above it asks first.
        if (const usize to = first_skill_reach(placed, j); to != j) {
            j = to - 1;
            continue;
        }
        const u32 i = options[j];
        if (used_[i] || !admissible(depth, list_[i])) continue;
        if (cannot_enter(bound(widened(placed, list_[i]), j + 1, false))) continue;
        enter(depth, i, j + 1, placed.drop);
        if (stop_) return;
    }
}

// The last free slot takes the cards of each group of `last_groups_` that
// reach the group's need (`last_card_need`), in list order across the
// groups: a group's cards below its need are passed over at once. The tests
// of `visit` follow, the skill one with the card's own ceiling in the deck
// it completes; the leap of `first_skill_reach` starts the walk, its skill
// test being the groups' with looser ceilings.
void Walk::visit_last(const Placed& placed, usize free_from, usize end) {
    // 1. Often no card passes the looser test.
    if (free_from >= end) return;
    free_from = first_skill_reach(placed, free_from);
    if (free_from >= end) return;
    // 2. Each group's first card from there on that reaches its need; the
    // masks the placed cards read alike (`last_mask_read`) share a need.
    const std::span<const u16> placed_cards{deck_.data(), 4};
    const SkillCeilings::LastMaskRead read = ceilings_->last_mask_read(placed_cards);
    std::vector<LastCursor>& cursors = last_cursors_;
    cursors.clear();
    last_needs_.clear();
    // Moves the cursor to its group's next card that reaches the need from
    // index `at` on; false when none is left before `end`.
    const auto reach = [&](LastCursor& c, usize at) {
        const LastGroup& group = last_groups_[c.group];
        c.at = group.next->first_reaching(at, [&](u8 ceiling) { return ceiling >= c.need; });
        for (; at < c.at && group.positions[at] < end; ++at)
            check_last_cut(plan_.free_options[group.positions[at]]);
        return c.at < group.positions.size() && group.positions[c.at] < end;
    };
    for (usize g = 0; g < last_groups_.size(); ++g) {
        const LastGroup& group = last_groups_[g];
        const auto& positions = group.positions;
        const auto at = std::lower_bound(positions.begin(), positions.end(), free_from);
        if (at == positions.end() || *at >= end) continue;
        const u32 key = read.key(group.units) << 1 | u32{group.any_read};
        auto known = std::find_if(last_needs_.begin(), last_needs_.end(),
                                  [&](const auto& kn) { return kn.first == key; });
        if (known == last_needs_.end()) {
            last_needs_.emplace_back(key, last_card_need(placed, group.units, group.any_read));
            known = last_needs_.end() - 1;
        }
        LastCursor c{g, 0, known->second};
        if (reach(c, static_cast<usize>(at - positions.begin()))) cursors.push_back(c);
    }
    // 3. The cards in list order: the tests of `visit`, and the card's own
    // ceiling.
    while (!cursors.empty()) {
        usize k = 0;
        for (usize m = 1; m < cursors.size(); ++m)
            if (last_groups_[cursors[m].group].positions[cursors[m].at] <
                last_groups_[cursors[k].group].positions[cursors[k].at])
                k = m;
        const u32 need = cursors[k].need;
        const usize j = last_groups_[cursors[k].group].positions[cursors[k].at];
        if (!reach(cursors[k], cursors[k].at + 1)) {
            cursors[k] = cursors.back();
            cursors.pop_back();
        }
        if (cannot_enter(bound(placed, j, false))) return;
        const u32 i = plan_.free_options[j];
        const u16 card = list_[i];
        if (used_[i] || !admissible(4, card)) continue;
        if (ceilings_->completing(card, placed_cards) < need) {
            check_last_cut(i);
            continue;
        }
        if (cannot_enter(bound(widened(placed, card), j + 1, false))) continue;
        enter(4, i, j + 1, placed.drop);
        if (stop_) return;
    }
}

}  // namespace

bool candidate_order_reversed(const SearchContext& context) {
    return context.target == Target::POWER && context.minimize;
}

void sort_candidates(std::span<u16> indices, const CardPool& pool, const SearchContext& context) {
    const bool by_power = context.target != Target::SKILL;
    const bool reversed = candidate_order_reversed(context);
    const auto key = [&](u16 i) -> u32 { return by_power ? pool.power(i) : pool.skill_value(i); };
    std::sort(indices.begin(), indices.end(), [&](u16 a, u16 b) {
        const u32 ka = key(a), kb = key(b);
        if (ka != kb) return reversed ? ka < kb : ka > kb;
        return a < b;
    });
}

bool contains_u16(std::span<const u16> values, u16 value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::vector<u16> candidate_list(const CardPool& pool, const SearchContext& context) {
    std::vector<u16> sorted(pool.count());
    for (u16 i = 0; i < pool.count(); ++i)
        sorted[i] = i;
    sort_candidates(sorted, pool, context);
    const auto named = [&](u16 card) {
        return contains_u16(context.fixed_cards, pool.card_id(card)) ||
               contains_u8(context.fixed_characters, pool.character_id(card));
    };
    std::stable_partition(sorted.begin(), sorted.end(), named);
    return sorted;
}

void search_small_exhaustive(const CardPool& pool, const SearchContext& context,
                             std::span<const u16> candidates, TopDecks& best, SearchStats& stats,
                             Deadline& deadline) {
    const SlotPlan plan = SlotPlan::of(pool, context, candidates);
    if (plan.satisfiable(pool, context, candidates))
        Walk(pool, context, candidates, plan, best, stats, deadline).run();
    stats.clock_reads = deadline.clock_reads();
    stats.timed_out = deadline.expired();
}

SearchResult search_power_skill(const CardPool& pool, const SearchContext& context, u64 limit,
                                Deadline& deadline) {
    SearchResult result;
    const std::vector<u16> candidates = candidate_list(pool, context);
    if (candidates.size() < 5) return result;
    TopDecks best(limit, candidate_order_reversed(context), pool_card_ids(pool));
    search_small_exhaustive(pool, context, candidates, best, result.stats, deadline);
    result.decks = std::move(best).take_entries();
    return result;
}

}  // namespace vdz
