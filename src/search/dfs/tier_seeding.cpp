// Floors come only from real decks of the pool with their keys there, so a
// tier's floor lies below the worst deck it keeps, and cutting at it drops
// only decks that the full list would turn away: the search keeps the same
// decks, in the same order, as it would unseeded. The pool of strongest
// cards only decides how near the best those decks come, so how it is
// chosen is a matter of speed alone.
#include "search/dfs/tier_seeding.h"

#include <algorithm>
#include <set>

#include "search/bounds/dfs_coupling.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/pruning/context_compaction.h"

namespace vdz {
namespace {

// The pool of each character's strongest cards: its cards in the full
// pool's order, its context compacted to them, and each card's position in
// the full pool.
struct StrongestCards {
    CardPool pool;
    SearchContext context;
    std::vector<u16> full_index;
};

// Whether seeding may pay: not in a small pool, nor where fixed cards or
// characters hold slots (their cards would all have to stay, and the search
// walks only their runs there already).
bool seeding_pays(const CardPool& pool, const SearchContext& context, const TierSeeding& seeding) {
    return pool.count() > seeding.min_pool && context.fixed_cards.empty() &&
           context.fixed_characters.empty();
}

// The strength a card is kept by: where the live-score bound couples power
// and skill, the card's share of it (its power and skill value weighed as
// the live score weighs them near the pool's best decks); elsewhere minus
// the sum of its ranks by power and by skill value among its character's
// cards (0 the best of each).
std::vector<double> card_strengths(const CardPool& pool, const SuffixTables& suffix,
                                   const std::vector<std::vector<u16>>& by_character) {
    const Coupling coupling = make_coupling(pool, suffix, 0, std::nullopt);
    if (coupling.on) return coupling.card;
    std::vector<double> strength(pool.count(), 0.0);
    std::vector<u16> order;
    for (const std::vector<u16>& cards : by_character) {
        const auto rank_by = [&](auto value) {
            order = cards;
            std::stable_sort(order.begin(), order.end(),
                             [&](u16 a, u16 b) { return value(a) > value(b); });
            for (usize r = 0; r < order.size(); ++r)
                strength[order[r]] -= static_cast<double>(r);
        };
        rank_by([&](u16 card) { return pool.power(card); });
        rank_by([&](u16 card) { return pool.skill_value(card); });
    }
    return strength;
}

// None where they are many or the pool can't be copied. Every character
// keeps a card, so every tier the pool's characters reach stays within
// reach of some deck.
std::optional<StrongestCards> strongest_cards(const CardPool& pool, const SearchContext& context,
                                              const SuffixTables& suffix, usize kept_part) {
    // 1. The cards of each character, in pool order.
    std::vector<std::vector<u16>> by_character(256);
    for (u16 card = 0; card < pool.count(); ++card)
        by_character[pool.character_id(card)].push_back(card);
    // 2. Each character's strongest, ties by pool position.
    const std::vector<double> strength = card_strengths(pool, suffix, by_character);
    std::vector<u8> keep(pool.count(), 0);
    for (std::vector<u16>& cards : by_character) {
        std::stable_sort(cards.begin(), cards.end(),
                         [&](u16 a, u16 b) { return strength[a] > strength[b]; });
        for (usize r = 0; r < (cards.size() + kept_part - 1) / kept_part; ++r)
            keep[cards[r]] = 1;
    }
    // 3. Their pool and context, where they are at most half the pool: a
    // pass over more would cost about what it saves (and one over all of
    // it, where each character has one card, would never end).
    if (2 * static_cast<usize>(std::count(keep.begin(), keep.end(), 1)) > pool.count())
        return std::nullopt;
    Result<CardPool> kept = retain_card_pool(pool, keep.data(), keep.size());
    if (!kept) return std::nullopt;
    return StrongestCards{std::move(kept).value(), remap_search_context(context, keep),
                          kept_indices(keep)};
}

}  // namespace

TierStart tier_start(const CardPool& pool, std::vector<DeckEntry> decks, u64 limit, bool tiered) {
    std::sort(decks.begin(), decks.end(), ranks_before);
    TierStart start;
    if (!decks.empty()) start.reference = decks.front().slots;
    const std::span<const u16> card_ids = pool_card_ids(pool);
    // One list is one tier of every key, its whole key its live score.
    const auto tier_of = [tiered](const DeckEntry& d) {
        return tiered ? static_cast<u32>(d.score >> 32) : u32{0};
    };
    std::set<CardSetKey> seen;
    u64 counted = 0;
    for (usize i = 0; i < decks.size(); ++i) {
        const u32 tier_key = tier_of(decks[i]);
        if (i == 0 || tier_key != tier_of(decks[i - 1])) {
            seen.clear();
            counted = 0;
        }
        if (!seen.insert(card_set_key(card_ids, decks[i].slots)).second) continue;
        const u64 score = tiered ? static_cast<u32>(decks[i].score) : decks[i].score;
        if (++counted != limit || score < 2) continue;
        if (tiered) {
            start.floors.push_back({tier_key, decks[i].score - 1});
        } else {
            start.list_floor = decks[i].score - 1;
        }
    }
    std::reverse(start.floors.begin(), start.floors.end());
    start.known = std::move(decks);
    return start;
}

namespace {

// The search within `max_steps` steps from floors under its tiers (or its
// one list), set by the `known` decks and by those that the same search
// (so seeded in turn, within `seeding_steps` in all) keeps over each
// character's strongest cards, mapped back to the pool and keyed there.
// Where `known` holds the lists of a run of this search that met or cut
// every deck before `resume`, the search starts there
// (`TierStart::resume`); a seeding pass, which only sets floors, leaves out
// the decks before it too. One list's pass cuts at `outer_floor` as well,
// the floor the decks its caller knows set.
SearchRun floored_dfs(const CardPool& pool, const SearchContext& context,
                      const SuffixTables& suffix, u64 limit, Deadline& deadline,
                      std::optional<std::span<const i32>> tiers, u64 max_steps, u64 seeding_steps,
                      const TierSeeding& seeding, std::vector<DeckEntry> known,
                      const SlotPlace& resume, u64 outer_floor = 0) {
    SearchStats spent;
    // A deck of the pass raises one list's floor only where it beats the
    // known ones' `limit`-th best, so the pass may cut at their floor: a
    // list's seeds or trial mostly hold decks near its worst kept one, and
    // a pass cut there ends soon. Its keys are its own context's, which the
    // pool's may differ from; being a pass, it decides only how near its
    // floors come, never which decks the search keeps.
    if (!tiers)
        outer_floor = std::max(outer_floor, tier_start(pool, known, limit, false).list_floor);
    // 1. Seeding pass.
    std::optional<StrongestCards> strongest;
    if (seeding_pays(pool, context, seeding))
        strongest = strongest_cards(pool, context, suffix,
                                    tiers ? seeding.kept_part : seeding.list_kept_part);
    if (strongest) {
        const SuffixTables strongest_suffix =
            build_suffix_tables(strongest->pool, strongest->context);
        const u64 steps = std::min(seeding_steps, max_steps);
        // The decks before the place resumed from are known already: the
        // pass looks for floors among those led from its first card or
        // later (the kept cards keep their order, so from its first kept
        // card there).
        SlotPlace pass_resume;
        if (resume.depth != 0) {
            const std::vector<u16>& kept = strongest->full_index;
            pass_resume.at[0] = static_cast<usize>(
                std::lower_bound(kept.begin(), kept.end(), resume.at[0]) - kept.begin());
            pass_resume.depth = 1;
        }
        const SearchRun pass =
            floored_dfs(strongest->pool, strongest->context, strongest_suffix, limit, deadline,
                        tiers, steps, steps, seeding, {}, pass_resume, outer_floor);
        spent.nodes += pass.result.stats.nodes;
        spent.evaluations += pass.result.stats.evaluations;
        for (const DeckEntry& deck : pass.result.decks) {
            DeckSlots slots = deck.slots;
            for (u16& card : slots)
                card = strongest->full_index[card];
            // The kept cards keep their order, so the slots stay ascending,
            // as the kernel forms them.
            if (const std::optional<u64> key = evaluate_deck_key(pool, context, slots))
                known.push_back({*key, slots});
        }
    }
    // 2. The search from floors.
    const u64 left = max_steps > spent.nodes ? max_steps - spent.nodes : 0;
    TierStart start = tier_start(pool, std::move(known), limit, tiers.has_value());
    start.list_floor = std::max(start.list_floor, outer_floor);
    start.resume = resume;
    start.bonus_reach_after = seeding.trial_steps;
    SearchRun run = run_dfs(pool, context, suffix, limit, deadline, {}, tiers, left, start);
    run.result.stats.nodes += spent.nodes;
    run.result.stats.evaluations += spent.evaluations;
    return run;
}

// The most decks a search of these tiers lists: the distinct tiers asked
// (negative ones ask none) times `limit`, saturated.
u64 listed(std::span<const i32> tiers, u64 limit) {
    std::set<i32> asked;
    for (const i32 tier : tiers)
        if (tier >= 0) asked.insert(tier);
    return asked.empty() || limit <= ~u64{0} / asked.size() ? asked.size() * limit : ~u64{0};
}

}  // namespace

SearchRun seeded_dfs(const CardPool& pool, const SearchContext& context, const SuffixTables& suffix,
                     u64 limit, Deadline& deadline, std::vector<DeckEntry> seeds,
                     std::optional<std::span<const i32>> tiers, const TierSeeding& seeding) {
    // The challenge lives' walk and the final chapter's leaders start from
    // their own; seeds given by the caller shape a tiered search's one
    // search. One list takes them into its trial, whose decks hold them.
    TierStart plain;
    plain.bonus_reach_after = seeding.trial_steps;
    if (context.final_chapter || !context.dominance_pruning || (tiers && !seeds.empty()) ||
        !seeding_pays(pool, context, seeding))
        return run_dfs(pool, context, suffix, limit, deadline, std::move(seeds), tiers, ~u64{0},
                       plain);
    // 1. Trial.
    const u64 trial_steps = tiers && listed(*tiers, limit) < seeding.min_listed
                                ? seeding.short_trial_steps
                                : seeding.trial_steps;
    SearchRun trial = run_dfs(pool, context, suffix, limit, deadline, std::move(seeds), tiers,
                              trial_steps, tiers ? TierStart{} : plain);
    if (!trial.gave_up) return trial;
    // 2. The search again, its trial's decks among the known ones, from
    // where the trial stopped.
    SearchRun run =
        floored_dfs(pool, context, suffix, limit, deadline, tiers, ~u64{0}, seeding.seeding_steps,
                    seeding, std::move(trial.result.decks), trial.reached);
    run.result.stats.nodes += trial.result.stats.nodes;
    run.result.stats.evaluations += trial.result.stats.evaluations;
    return run;
}

}  // namespace vdz
