// The depth-first search over event-bonus tiers against the brute force:
// many tiers, tiers no deck reaches, World Bloom support and attribute
// bonuses, fixed cards and characters, challenge lives and larger limits,
// and the final chapter, where fewer than five cards count limited bonuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <span>

#include "brute_force_decks.h"
#include "fake_clock.h"
#include "search/dfs/dfs_search.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/final_chapter/final_chapter_fixture.h"

namespace vdz {
namespace {

using test::TestCard;

// A support list's entries best first, as the region's lists come.
void sort_best_first(SupportDeckList& list) {
    std::stable_sort(
        list.entries.begin(), list.entries.end(),
        [](const SupportEntry& a, const SupportEntry& b) { return a.value > b.value; });
}

// A random attribute per card id, which a card's skill variants share.
void give_attributes(std::mt19937& rng, std::vector<TestCard>& cards) {
    std::map<u16, u8> attr_of;
    for (TestCard& c : cards)
        c.attr = attr_of.try_emplace(c.card_id, static_cast<u8>(rng() % 5)).first->second;
}

// `count` random cards of `characters` characters, by card id, each card id
// with an attribute of its own.
std::vector<TestCard> cards_of_characters(std::mt19937& rng, usize count, u32 characters) {
    std::vector<TestCard> cards = test::random_cards(rng, count);
    for (TestCard& c : cards)
        c.character = static_cast<u8>(1 + c.card_id % characters);
    give_attributes(rng, cards);
    return cards;
}

SearchResult tiered(const CardPool& pool, const SearchContext& context, u64 limit,
                    std::span<const i32> tiers, const TierSeeding& seeding = {}) {
    const SuffixTables suffix = build_suffix_tables(pool, context);
    return dfs_search(pool, context, suffix, limit, 0, {}, tiers, steady_search_clock(), seeding);
}

// Pools listed by bonus, largest first, as the tier tables' cuts by
// position need; equal bonuses keep their order.
void list_by_bonus(std::vector<TestCard>& cards) {
    std::stable_sort(cards.begin(), cards.end(),
                     [](const TestCard& a, const TestCard& b) { return a.base_x10 > b.base_x10; });
}

// One bonus per card id (a card's skill variants share it), in levels that
// repeat so that tiers fill, and a World Bloom event now and then whose
// support list names pool cards: sorted in runs of equal values, with values
// that put bonuses on the rounding edge, or in no order.
SearchContext random_tier_context(std::mt19937& rng, std::vector<TestCard>& cards) {
    SearchContext context = test::random_default_context(rng);
    context.target = Target::BONUS;
    std::map<u16, u16> bonus_of;
    for (TestCard& c : cards) {
        const u16 bonus =
            static_cast<u16>(rng() % 4 == 0 ? rng() % 500 : 50 * (rng() % 6) + rng() % 3);
        c.base_x10 = bonus_of.try_emplace(c.card_id, bonus).first->second;
        c.limited_x10 = 0;
    }
    if (rng() % 2 == 0) {
        list_by_bonus(cards);
    }
    if (rng() % 2 == 0) {
        test::add_world_bloom_support(rng, cards, context);
        auto& general = context.world_bloom_support.general;
        general.count = static_cast<u8>(1 + rng() % 4);
        if (rng() % 3 != 0) {
            for (SupportEntry& e : general.entries)
                e.value = 7.3 * static_cast<double>(rng() % 4) + (rng() % 2 ? 0.15 : 0.0);
            sort_best_first(general);
        }
    }
    return context;
}

// As `random_tier_context`, for an event without World Bloom support.
SearchContext random_marathon_tier_context(std::mt19937& rng, std::vector<TestCard>& cards) {
    SearchContext context = random_tier_context(rng, cards);
    context.world_bloom = false;
    context.world_bloom_support = {};
    context.event_kind = 0;
    return context;
}

// Per tier, the brute force's best `limit` decks of that doubled bonus;
// the search lists the tiers from the highest down. Asks for every level
// that occurs, and levels just beside them and far off that no deck
// reaches. Returns the number of decks listed.
// With `keep` above 1, only every `keep`-th level is asked for, and none
// beside them, which leaves few enough tiers for the search's runs of
// equal bonus.
usize expect_every_tier(const CardPool& pool, const SearchContext& context, u64 limit, int round,
                        usize keep = 1, const TierSeeding& seeding = {}) {
    const auto all = test::all_decks_ranked(pool, context);
    std::map<u32, std::vector<DeckEntry>, std::greater<u32>> by_tier;
    for (const DeckEntry& d : all)
        if ((d.score >> 32) % 2 == 0) by_tier[static_cast<u32>(d.score >> 32)].push_back(d);
    std::vector<i32> tiers = {-3, 0, 1, 9999};
    usize level = 0;
    for (auto at = by_tier.begin(); at != by_tier.end();) {
        if (level++ % keep != 0) {
            at = by_tier.erase(at);
            continue;
        }
        tiers.push_back(static_cast<i32>(at->first / 2));
        if (keep == 1) tiers.push_back(static_cast<i32>(at->first / 2 + 1));
        ++at;
    }
    const SearchResult found = tiered(pool, context, limit, tiers, seeding);
    usize at = 0;
    for (const auto& [doubled, decks] : by_tier) {
        std::vector<DeckEntry> listed;
        while (at < found.decks.size() && (found.decks[at].score >> 32) == doubled)
            listed.push_back(found.decks[at++]);
        EXPECT_TRUE(test::same_ranking(pool, listed, decks, limit))
            << "round " << round << " tier " << doubled / 2;
    }
    EXPECT_EQ(at, found.decks.size()) << "round " << round;
    return found.decks.size();
}

TEST(TieredSearch, EveryTierEqualsBruteForce) {
    std::mt19937 rng(44);
    usize decks_seen = 0;
    for (int round = 0; round < 160; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 7 + rng() % 7);
        SearchContext context = random_tier_context(rng, cards);
        if (round % 3 == 1) context.fixed_cards.push_back(cards[rng() % cards.size()].card_id);
        if (round % 4 == 2) context.fixed_characters.push_back(static_cast<u8>(1 + rng() % 7));
        if (round % 5 == 4) {
            context.dominance_pruning = false;
            context.fixed_characters.clear();
        }
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % (round % 2 ? 10 : 3);
        decks_seen += expect_every_tier(pool, context, limit, round);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 1000u);
}

// Pools of five to seven characters, as a unit filter leaves them, of
// copies of a few kinds of cards under several ids, characters and bonus
// levels of their kind (ties): a deck's last card is bounded by the cards
// of the characters it may still take, which every range mostly lacks.
// Listed by bonus, so that last cards are walked by tiers, and with small
// limits, so that full tiers turn most of them away.
TEST(TieredSearch, FewCharactersOfCopiedCardsEqualBruteForce) {
    std::mt19937 rng(71);
    for (int round = 0; round < 48; ++round) {
        const u32 characters = 5 + static_cast<u32>(round % 3);
        const std::vector<TestCard> kinds = test::random_cards(rng, 3 + rng() % 4);
        std::vector<usize> kind_of;
        std::vector<TestCard> cards;
        const usize count = 14 + rng() % 5;
        for (u16 id = 0; cards.size() < count; ++id) {
            kind_of.push_back(rng() % kinds.size());
            TestCard c = kinds[kind_of.back()];
            c.card_id = static_cast<u16>(300 + id);
            c.character = static_cast<u8>(1 + id % characters);
            cards.push_back(c);
        }
        SearchContext context =
            round % 2 ? random_tier_context(rng, cards) : random_marathon_tier_context(rng, cards);
        std::vector<u16> level(kinds.size());
        for (u16& l : level)
            l = static_cast<u16>(50 * (rng() % 5) + rng() % 2);
        for (usize i = 0; i < cards.size(); ++i)
            cards[i].base_x10 = level[kind_of[i]];
        list_by_bonus(cards);
        if (round % 8 == 7) context.dominance_pruning = false;
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round);
        if (::testing::Test::HasFailure()) return;
    }
}

// A unit filter's pool of six characters: every card of one unit, as the
// virtual singers are, most with a second one, of two attributes and every
// kind of skill, copied under several ids and characters (ties). Every deck
// fills the shared unit, so its two free cards' masks and attributes fix
// its power and its skills' unit counts, and full tiers turn away most
// pairs of classes of the characters a node leaves.
TEST(TieredSearch, FewCharactersOfOneSharedUnitEqualBruteForce) {
    std::mt19937 rng(83);
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> kinds;
        for (u16 k = 0, n = static_cast<u16>(3 + rng() % 4); k < n; ++k) {
            TestCard c = test::every_skill_kind_card(rng, k, 6);
            c.units = static_cast<u8>(0x20 | (rng() % 4 != 0 ? c.units & 0x1F : 0));
            c.attr = static_cast<u8>(rng() % 2);
            kinds.push_back(c);
        }
        std::vector<usize> kind_of;
        std::vector<TestCard> cards;
        const usize count = 14 + rng() % 5;
        for (u16 id = 0; cards.size() < count; ++id) {
            kind_of.push_back(rng() % kinds.size());
            TestCard c = kinds[kind_of.back()];
            c.card_id = static_cast<u16>(300 + id);
            c.character = static_cast<u8>(1 + id % 6);
            cards.push_back(c);
        }
        SearchContext context =
            round % 2 ? random_tier_context(rng, cards) : random_marathon_tier_context(rng, cards);
        std::vector<u16> level(kinds.size());
        for (u16& l : level)
            l = static_cast<u16>(50 * (rng() % 4) + rng() % 2);
        for (usize i = 0; i < cards.size(); ++i)
            cards[i].base_x10 = level[kind_of[i]];
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round);
        if (::testing::Test::HasFailure()) return;
    }
}

// A tiered search that outlasts its trial is begun again from floors that
// its trial's decks and a search of each character's strongest cards set,
// here on small pools after a few steps. It keeps every deck the unseeded
// search keeps, in the same order: a floor drops only decks a full tier
// turns away, counting a card listed twice (its skill before and after
// training) once per card set as the lists do.
TEST(TieredSearch, SeededSearchKeepsTheUnseededDecks) {
    std::mt19937 rng(57);
    u64 floors = 0;
    for (int round = 0; round < 32; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 13 + rng() % 6);
        // Half the rounds list every third card again, a little less
        // skilled, so that two decks of one card set meet in a tier's best.
        for (usize i = 0, n = cards.size(); round % 2 == 0 && i < n; i += 3) {
            TestCard variant = cards[i];
            variant.skill_value = static_cast<u8>(variant.skill_value / 2 + 1);
            variant.skill = {};
            variant.skill.plain_value = variant.skill_value;
            cards.push_back(variant);
        }
        SearchContext context = round % 4 < 2 ? random_tier_context(rng, cards)
                                              : random_marathon_tier_context(rng, cards);
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 4;
        // Half the rounds take their lists as short, whose trial is its own.
        const TierSeeding seeding{.trial_steps = 1 + rng() % 256,
                                  .seeding_steps = round % 3 ? 1 + rng() % 512 : ~u64{0},
                                  .min_pool = 6,
                                  .kept_part = 2 + rng() % 2,
                                  .min_listed = round % 8 < 4 ? u64{0} : ~u64{0},
                                  .short_trial_steps = 1 + rng() % 256};
        std::vector<i32> tiers;
        for (const DeckEntry& d : test::all_decks_ranked(pool, context))
            tiers.push_back(static_cast<i32>((d.score >> 32) / 2));
        const SearchResult plain = tiered(pool, context, limit, tiers);
        const SearchResult seeded = tiered(pool, context, limit, tiers, seeding);
        ASSERT_EQ(seeded.decks, plain.decks) << "round " << round;
        floors += seeded.stats.tier_floors;
        expect_every_tier(pool, context, limit, round, 1, seeding);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(floors, 20u);
}

// Floors count card sets as the lists do: the two decks of a card listed
// twice (before and after training) are one set, so the second best set
// of the tier below sets its floor, one under its live score. A tier of
// fewer sets than the limit, or whose last one scores below 2, gets none.
TEST(TieredSearch, FloorsCountACardListedTwiceOnce) {
    SearchContext context;
    const CardPool pool = test::make_pool(test::seven_cards_first_listed_twice(), context);
    const auto deck = test::known_deck;
    const std::vector<DeckEntry> known = {
        deck(200, 700, {2, 3, 4, 5, 6}), deck(200, 900, {0, 2, 3, 4, 5}),
        deck(200, 800, {1, 2, 3, 4, 5}), deck(300, 500, {0, 2, 3, 4, 6}),
        deck(100, 1, {0, 2, 3, 4, 5}),   deck(100, 1, {2, 3, 4, 5, 6})};
    const TierStart start = tier_start(pool, known, 2);
    ASSERT_EQ(start.floors.size(), 1u);
    EXPECT_EQ(start.floors[0].tier_key, 200u);
    EXPECT_EQ(start.floors[0].floor, (u64{200} << 32) | 699);
    EXPECT_EQ(start.reference, (DeckSlots{0, 2, 3, 4, 6}));
}

// A run stopped at its step limit lists the decks it knew beside those it
// found, as one stopped at its deadline does: a seeding pass that gives up
// hands on the decks its own pass found, whose tiers it kept nothing below.
TEST(TieredSearch, RunStoppedAtItsStepLimitListsItsKnownDecks) {
    std::mt19937 rng(23);
    std::vector<TestCard> cards = test::random_cards(rng, 12);
    SearchContext context = random_marathon_tier_context(rng, cards);
    const CardPool pool = test::make_pool(cards, context);
    const SuffixTables suffix = build_suffix_tables(pool, context);
    std::vector<i32> tiers;
    std::map<u32, DeckEntry> best;
    for (const DeckEntry& d : test::all_decks_ranked(pool, context)) {
        const u32 tier = static_cast<u32>(d.score >> 32);
        if (tier % 2 == 0 && best.try_emplace(tier, d).second)
            tiers.push_back(static_cast<i32>(tier / 2));
    }
    ASSERT_GT(best.size(), 1u);
    std::vector<DeckEntry> known;
    for (const auto& [tier, deck] : best)
        known.push_back(deck);
    for (const u64 steps : {u64{1}, u64{5}}) {
        Deadline deadline(0, steady_search_clock());
        const SearchRun run = run_dfs(pool, context, suffix, 1, deadline, {}, tiers, steps,
                                      tier_start(pool, known, 1));
        ASSERT_TRUE(run.gave_up) << steps;
        for (const DeckEntry& deck : known)
            EXPECT_NE(std::find(run.result.decks.begin(), run.result.decks.end(), deck),
                      run.result.decks.end())
                << steps << " tier " << (deck.score >> 32) / 2;
    }
}

// A seeded search shares its deadline with its trial and its seeding pass:
// wherever the deadline passes, the search stops at that clock read, with
// the decks it found and those it knew.
TEST(TieredSearch, SeededSearchStopsAtTheFirstClockReadPastTheDeadline) {
    constexpr u64 I = Deadline::CHECK_INTERVAL;
    std::mt19937 rng(34);
    std::vector<TestCard> cards = test::random_cards(rng, 50);
    SearchContext context = random_marathon_tier_context(rng, cards);
    const CardPool pool = test::make_pool(cards, context);
    const SuffixTables suffix = build_suffix_tables(pool, context);
    const TierSeeding seeding{.trial_steps = 2 * I, .min_pool = 8, .kept_part = 2, .min_listed = 0};
    const std::vector<i32> tiers = {0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500};
    const SearchResult full =
        dfs_search(pool, context, suffix, 5, 0, {}, tiers, steady_search_clock(), seeding);
    ASSERT_GT(full.stats.tier_floors, 0u);
    ASSERT_GT(full.stats.nodes, 8 * I);
    std::map<u32, u64> best_before;
    for (u64 reads = 1; reads * I < full.stats.nodes; ++reads) {
        test::FakeClock clock;
        clock.jump_after_reads = reads;
        const SearchResult cut =
            dfs_search(pool, context, suffix, 5, 1000, {}, tiers, clock, seeding);
        EXPECT_TRUE(cut.stats.timed_out) << reads;
        EXPECT_EQ(clock.reads, reads + 1);
        EXPECT_LE(cut.stats.nodes, reads * I + I) << reads;
        // A stopped search lists the decks it found and those it knew, each
        // a real deck of the pool with its key there: a later stop lists a
        // tier's best at least as good, even where it restarted the search.
        std::map<u32, u64> best;
        for (const DeckEntry& deck : cut.decks) {
            EXPECT_EQ(evaluate_deck_key(pool, context, deck.slots), deck.score) << reads;
            u64& tier_best = best[static_cast<u32>(deck.score >> 32)];
            tier_best = std::max(tier_best, deck.score);
        }
        for (const auto& [tier, key] : best_before)
            EXPECT_GE(best[tier], key) << reads;
        best_before = best;
    }
}

// Three or four fixed characters, now and then after a fixed card, listed
// first as the pool builder lists them: each fixed slot takes its card from
// its own run, and the tables over later positions hold only the cards of
// the runs still to come and of the rest; a node in the runs, and each of
// its children there, asks only the tiers its completions can land on,
// which every level asked makes many. World Bloom lists sorted best first
// name cards in the runs and after them: a node of two free cards splits
// its completions by the entries they take. The last rounds' lists name
// every card, in values that differ by less than a tier's step, so that
// both free cards often take an entry and each taker's deck lands on its
// own tier.
TEST(TieredSearch, FixedCharacterRunsEqualBruteForce) {
    std::mt19937 rng(61);
    for (int round = 0; round < 160; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 12 + rng() % 6);
        // Now and then six characters of several cards each, so that the
        // runs and the rest hold a few cards of every character.
        if (round % 3 == 1) {
            cards = test::random_cards(rng, 14 + rng() % 4);
            for (TestCard& c : cards)
                c.character = static_cast<u8>(1 + c.card_id % 6);
        }
        SearchContext context = random_tier_context(rng, cards);
        if (round % 3 == 0) {
            context.world_bloom_support = {};
            test::add_world_bloom_support(rng, cards, context);
        } else if (round % 3 == 1) {
            context.world_bloom_support = {};
            test::add_world_bloom_support(rng, cards, context);
            auto& general = context.world_bloom_support.general;
            general.count = static_cast<u8>(1 + rng() % 3);
            sort_best_first(general);
        }
        if (round >= 120) {
            context.world_bloom_support = {};
            test::add_world_bloom_support(rng, cards, context);
            auto& general = context.world_bloom_support.general;
            general.entries.clear();
            for (const TestCard& c : cards)
                if (rng() % 4 != 0)
                    general.entries.push_back({c.card_id, 0.35 * static_cast<double>(rng() % 9)});
            general.count = static_cast<u8>(2 + rng() % 3);
            sort_best_first(general);
            // One entry per card id, as a support list names each card once.
            std::vector<u16> seen;
            std::erase_if(general.entries, [&](const SupportEntry& e) {
                if (std::find(seen.begin(), seen.end(), e.card_id) != seen.end()) return true;
                seen.push_back(e.card_id);
                return false;
            });
        }
        test::add_fixed_runs(rng, cards, context, 3 + round % 2);
        // A score-up lower bound that every deck meets, which no table
        // then cuts by.
        if (round % 8 == 5) context.multi_live_score_up_lower_bound = round % 16 == 5 ? 0.0 : -2.5;
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 4, round, round % 2 ? 3 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// World Bloom events whose support entries within a deck's reach all hold
// one value (as without a World Bloom character, where all are 0), or lists
// sorted best first with values on the rounding edge: there the tiers'
// windows per attribute count are exact, and a last card of a new attribute
// moves its deck to the next count.
TEST(TieredSearch, WorldBloomExactWindowsEqualBruteForce) {
    std::mt19937 rng(58);
    for (int round = 0; round < 120; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 8 + rng() % 9);
        SearchContext context = random_tier_context(rng, cards);
        context.world_bloom_support = {};
        test::add_world_bloom_support(rng, cards, context);
        context.distinct_attr_bonus = {0, 0, 3, 6, 10, 15};
        auto& general = context.world_bloom_support.general;
        general.count = static_cast<u8>(1 + rng() % 4);
        if (round % 2 == 0) {
            const double value = rng() % 2 ? 0.0 : 2.35;
            for (SupportEntry& e : general.entries)
                e.value = value;
            for (u16 id = 900; general.entries.size() < general.count + 5u; ++id)
                general.entries.push_back({id, value});
        } else {
            for (SupportEntry& e : general.entries)
                e.value = 7.3 * static_cast<double>(rng() % 4) + (rng() % 2 ? 0.15 : 0.05);
            sort_best_first(general);
        }
        // Attributes of their own, so that decks end with every count.
        give_attributes(rng, cards);
        // Pools listed by bonus with few tiers asked, where the runs of
        // equal bonus pick the last cards and the tiers fill.
        const bool listed = round % 4 >= 2;
        if (listed) {
            list_by_bonus(cards);
        }
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 4, round, listed ? 8 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// World Bloom lists sorted best first over pools listed by bonus, whose
// counted entries name cards a deck's free cards may take: a child of two
// free cards asks each such card as a fourth placed card with one free card
// more, and the completions that take none in their exact windows. Tiers of
// one or two decks fill early, so those tests decide.
TEST(TieredSearch, WorldBloomTakersEqualBruteForce) {
    std::mt19937 rng(1);
    for (int round = 0; round < 25; ++round) {
        std::vector<TestCard> cards = cards_of_characters(rng, 12 + rng() % 5, 9);
        SearchContext context = random_tier_context(rng, cards);
        context.world_bloom_support = {};
        test::add_world_bloom_support(rng, cards, context);
        auto& general = context.world_bloom_support.general;
        general.count = static_cast<u8>(1 + rng() % 3);
        for (SupportEntry& e : general.entries)
            e.value = 7.3 * static_cast<double>(rng() % 4) + (rng() % 2 ? 0.15 : 0.05);
        sort_best_first(general);
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 2, round, round % 2 ? 3 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// As above with many takers: long counted lists over pools of many
// characters whose cards are each listed twice with equal values, as grown
// configurations list them, so that a child of two free cards has far more
// takers than a handful and ties between the copies decide the lists.
TEST(TieredSearch, WorldBloomManyTakersOfCardsListedTwice) {
    std::mt19937 rng(5);
    for (int round = 0; round < 16; ++round) {
        std::vector<TestCard> cards = cards_of_characters(rng, 8 + rng() % 3, 13);
        for (usize i = 0, n = cards.size(); i < n; ++i)
            cards.push_back(cards[i]);
        SearchContext context = random_tier_context(rng, cards);
        context.world_bloom_support = {};
        for (const TestCard& c : cards)
            if (std::none_of(context.world_bloom_support.general.entries.begin(),
                             context.world_bloom_support.general.entries.end(),
                             [&](const SupportEntry& e) { return e.card_id == c.card_id; }))
                context.world_bloom_support.general.entries.push_back(
                    {c.card_id, 7.3 * static_cast<double>(rng() % 4) + 0.15});
        context.event_kind = 2;
        context.world_bloom = true;
        context.distinct_attr_bonus = {0, 1, 3, 5, 8, 12};
        auto& general = context.world_bloom_support.general;
        general.count = static_cast<u8>(4 + rng() % 5);
        sort_best_first(general);
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round, round % 2 ? 3 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// Larger pools of many characters listed by bonus, as the pool builder
// lists an event's pool, where the tiers fill and their worst live scores
// cut: the bounds that read only the positions fitting a tier's bonus, and
// the runs of equal bonus that stand in for their cards, must keep every
// deck a full tier still takes.
TEST(TieredSearch, FullTiersOfPoolsListedByBonus) {
    std::mt19937 rng(9);
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 16 + rng() % 7);
        for (TestCard& c : cards)
            c.character = static_cast<u8>(1 + c.card_id % 12);
        SearchContext context = random_marathon_tier_context(rng, cards);
        list_by_bonus(cards);
        if (round % 4 == 3) context.fixed_characters.push_back(cards.back().character);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round, round % 2 ? 7 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// Few bonus levels, so that each is a long run of cards listed by power, as
// the pool builder lists an event's pool, and small limits, so that the
// tiers fill: a block of a run whose children keep being turned away has its
// later cards asked again as a block, which must keep every deck a tier
// still takes.
TEST(TieredSearch, LongRunsOfEqualBonusEqualBruteForce) {
    std::mt19937 rng(31);
    usize decks_seen = 0;
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 20 + rng() % 5);
        for (TestCard& c : cards)
            c.character = static_cast<u8>(1 + c.card_id % 20);
        SearchContext context = random_marathon_tier_context(rng, cards);
        std::map<u16, u16> level_of;
        for (TestCard& c : cards)
            c.base_x10 = level_of.try_emplace(c.card_id, 50 * (rng() % 3)).first->second;
        std::stable_sort(cards.begin(), cards.end(), [](const TestCard& a, const TestCard& b) {
            return a.base_x10 != b.base_x10 ? a.base_x10 > b.base_x10 : a.power > b.power;
        });
        if (round % 4 == 3) context.fixed_characters.push_back(cards.back().character);
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 4, round);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 100u);
}

// A multi live score-up lower bound that only the decks of the best skills
// pass, over pools listed by bonus: the tiers seldom fill, so the cut by the
// best score up each bonus total's cards can add does the work, and must
// keep every deck that passes, whoever leads. Every other round's cards
// have skills of every kind, whose values in a deck may fall below their
// largest: a deck's score up is bounded by what each resolves to there.
TEST(TieredSearch, ScoreUpLowerBoundFewDecksPass) {
    std::mt19937 rng(250);
    usize decks_seen = 0;
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 16 + rng() % 6);
        if (round % 2) {
            for (usize i = 0; i < cards.size(); ++i)
                cards[i] = test::every_skill_kind_card(rng, static_cast<u16>(100 + i), 9);
        }
        for (TestCard& c : cards)
            c.character = static_cast<u8>(1 + c.card_id % 12);
        SearchContext context = random_tier_context(rng, cards);
        context.live_type = round % 3 == 0 ? LiveType::CHEERFUL : LiveType::MULTI;
        context.best_skill_as_leader = round % 4 != 1;
        list_by_bonus(cards);
        if (round % 4 == 2) context.fixed_characters.push_back(cards[rng() % 4].character);
        // A bound between the median and the best score up of the decks.
        context.multi_live_score_up_lower_bound.reset();
        const CardPool open = test::make_pool(cards, context);
        std::vector<double> ups;
        for (const DeckEntry& deck : test::all_decks_ranked(open, context))
            ups.push_back(evaluate_deck(open, context, deck.slots)->multi_live_score_up);
        std::sort(ups.begin(), ups.end());
        context.multi_live_score_up_lower_bound = ups[ups.size() / 2 + rng() % (ups.size() / 2)];
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 4, round, round % 2 ? 3 : 1);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 100u);
}

// A lower bound that the strongest cards' skills cannot make: only decks
// of the weaker cards of high skill pass it, and those come in alike
// copies (one power, skill and bonus), so their decks tie. Every bound that
// keeps a card's or a pair's skills apart drops the strong cards by the
// lower bound; none may drop a deck that passes it, whoever leads and under
// each reference strategy (every other round's weak cards have skills of
// every kind).
TEST(TieredSearch, ScoreUpLowerBoundOnlyWeakCardsMake) {
    std::mt19937 rng(369);
    const SkillReferenceChooseStrategy strategies[] = {SkillReferenceChooseStrategy::AVERAGE,
                                                       SkillReferenceChooseStrategy::MAX,
                                                       SkillReferenceChooseStrategy::MIN};
    usize decks_seen = 0;
    for (int round = 0; round < 18; ++round) {
        std::vector<TestCard> cards = test::strong_and_skilled_cards(rng, 18, 12, round % 2);
        SearchContext context = random_marathon_tier_context(rng, cards);
        // The copies share their bonus too.
        for (TestCard& c : cards)
            if (c.skill_value == 140 && c.power == 18000) c.base_x10 = 150;
        context.live_type = round % 3 == 0 ? LiveType::CHEERFUL : LiveType::MULTI;
        context.skill_reference_choose_strategy = strategies[round % 3];
        context.best_skill_as_leader = round % 4 != 1;
        if (round % 2 == 0) list_by_bonus(cards);
        context.multi_live_score_up_lower_bound.reset();
        const CardPool open = test::make_pool(cards, context);
        context.multi_live_score_up_lower_bound =
            test::score_up_of_a_leading_deck(open, context, rng);
        if (!context.multi_live_score_up_lower_bound) continue;
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 3, round);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 30u);
}

// Unit-count, difference and reference skills, whose values in a deck fall
// far below their largest, over pools listed by bonus whose tiers fill: the
// last card's bounds read each placed card at what it can resolve to.
TEST(TieredSearch, SkillsThatResolveBelowTheirLargestValue) {
    std::mt19937 rng(77);
    for (int round = 0; round < 16; ++round) {
        std::vector<TestCard> cards;
        for (u16 i = 0; i < 16 + rng() % 5; ++i)
            cards.push_back(test::every_skill_kind_card(rng, static_cast<u16>(100 + i), 9));
        SearchContext context = random_marathon_tier_context(rng, cards);
        const LiveType lives[] = {LiveType::SOLO, LiveType::MULTI, LiveType::CHEERFUL};
        context.live_type = lives[round % 3];
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round, round % 2 ? 4 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// Pools whose cards share one or two units, as a filter to one unit leaves
// them: difference skills never reach their largest value there and
// unit-count skills may fall short, so the tables that bound a free card's
// skill take its ceiling in the pool, below its largest value, and must keep
// every deck a tier takes, with and without World Bloom support.
TEST(TieredSearch, FreeCardsBoundedByTheirCeilingInPoolsOfFewUnits) {
    std::mt19937 rng(91);
    for (int round = 0; round < 16; ++round) {
        std::vector<TestCard> cards;
        const u8 shared = static_cast<u8>(1u << (rng() % 3));
        for (u16 i = 0; i < 16 + rng() % 5; ++i) {
            TestCard c = test::every_skill_kind_card(rng, static_cast<u16>(100 + i), 10);
            c.units = round % 2 ? shared : static_cast<u8>(shared | (c.units & 0x20));
            cards.push_back(c);
        }
        SearchContext context = round % 4 < 2 ? random_marathon_tier_context(rng, cards)
                                              : random_tier_context(rng, cards);
        const LiveType lives[] = {LiveType::SOLO, LiveType::MULTI, LiveType::CHEERFUL};
        context.live_type = lives[round % 3];
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round, round % 2 ? 4 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// Every tier of a marathon over copies of `templates` under card ids of
// twelve characters, each of one of `masks`, with few bonus levels so that
// tiers fill and their last cards come in long runs of one bonus. With
// `long_runs`, more cards, two in three of no bonus: runs of one bonus
// longer than sixteen cards.
void expect_tiers_over_copies(std::mt19937& rng, const std::vector<TestCard>& templates,
                              std::span<const u8> masks, int round, bool long_runs = false) {
    std::vector<TestCard> cards;
    for (u16 i = 0; i < (long_runs ? 27 : 17) + rng() % 4; ++i) {
        TestCard c = templates[rng() % templates.size()];
        c.card_id = static_cast<u16>(200 + i);
        c.character = static_cast<u8>(1 + i % 12);
        c.units = masks[rng() % masks.size()];
        cards.push_back(c);
    }
    give_attributes(rng, cards);
    SearchContext context = random_marathon_tier_context(rng, cards);
    for (TestCard& c : cards)
        c.base_x10 = static_cast<u16>(long_runs ? (rng() % 3 == 0 ? 50 : 0) : 50 * (rng() % 3));
    list_by_bonus(cards);
    const LiveType lives[] = {LiveType::SOLO, LiveType::MULTI, LiveType::CHEERFUL};
    context.live_type = lives[round % 3];
    const CardPool pool = test::make_pool(cards, context);
    expect_every_tier(pool, context, 1 + rng() % 3, round);
}

// The last card's unit mask decides what the placed cards' unit-count and
// difference skills resolve to and which power each plays: pools of cards
// of one unit, of two, and of the second unit alone, copies of a few
// templates (so that many decks tie), with few bonus levels so that tiers
// fill and their last cards come in long runs of one bonus.
TEST(TieredSearch, LastCardsOfSeveralUnitMasksEqualBruteForce) {
    std::mt19937 rng(53);
    const u8 masks[] = {0x01, 0x02, 0x04, 0x21, 0x22, 0x20};
    for (int round = 0; round < 18; ++round) {
        std::vector<TestCard> templates;
        for (u16 i = 0; i < 5; ++i)
            templates.push_back(test::every_skill_kind_card(rng, static_cast<u16>(100 + i), 9));
        expect_tiers_over_copies(rng, templates, masks, round);
        if (::testing::Test::HasFailure()) return;
    }
}

// The same over runs of one bonus of more than sixteen cards, whose last
// cards are asked by halves: each half is bounded by the values of the
// masks its range left open alone, and a mask whose values another mask
// turned away holds (copies of one template) is turned away with it.
TEST(TieredSearch, LongRunsOfLastCardsOfSeveralUnitMasksEqualBruteForce) {
    std::mt19937 rng(57);
    const u8 masks[] = {0x01, 0x02, 0x04, 0x21, 0x22, 0x20};
    for (int round = 0; round < 6; ++round) {
        std::vector<TestCard> templates;
        for (u16 i = 0; i < 4; ++i)
            templates.push_back(test::every_skill_kind_card(rng, static_cast<u16>(100 + i), 9));
        expect_tiers_over_copies(rng, templates, masks, round, true);
        if (::testing::Test::HasFailure()) return;
    }
}

// A difference skill resolves by its deck's distinct units, which a last
// card's unit mask and the placed cards fix: the last card's bounds read it
// at its value in a deck of so few units. Copies of a few templates, most
// with such skills, of one, two and three units, so that many decks tie.
TEST(TieredSearch, LastCardsOfDifferenceSkillsByTheirDecksUnits) {
    std::mt19937 rng(61);
    const u8 masks[] = {0x01, 0x01, 0x02, 0x21, 0x04, 0x20};
    for (int round = 0; round < 18; ++round) {
        std::vector<TestCard> templates;
        for (u16 i = 0; i < 4; ++i) {
            TestCard t = test::every_skill_kind_card(rng, static_cast<u16>(100 + i), 9);
            if (i < 3) {
                t.skill = {};
                t.skill.has_diff = true;
                t.skill.diff = {static_cast<u8>(40 + rng() % 40), static_cast<u8>(5 + rng() % 30)};
                t.skill_value = static_cast<u8>(
                    std::max<u32>(t.skill_secondary, t.skill.diff[0] + 2 * t.skill.diff[1]));
            }
            templates.push_back(t);
        }
        expect_tiers_over_copies(rng, templates, masks, round);
        if (::testing::Test::HasFailure()) return;
    }
}

// A World Bloom round over copies of a few templates, each of its own
// attribute, with support entries (sorted best first, on the rounding edge)
// naming every `entry_step`-th card, against the brute force.
struct WorldBloomRound {
    u16 templates = 4;
    u16 cards = 16;  // at least; up to three more
    u16 characters = 12;
    u64 base_classes = 3;
    usize entry_step = 3;
    bool entries_alternate = false;  // odd rounds name the other half
    u64 least_count = 1;             // counted entries: up to two more
    u64 limits = 3;                  // limits 1 to this
    usize third_round_last = 3;      // `expect_every_tier`'s last argument every third round
    usize fixed_runs = 0;            // fixed characters (now and then a fixed card): 1 to this
};

void expect_world_bloom_round(std::mt19937& rng, int round, const WorldBloomRound& w) {
    const u8 masks[] = {0x01, 0x02, 0x21, 0x20};
    std::vector<TestCard> templates;
    for (u16 i = 0; i < w.templates; ++i)
        templates.push_back(test::every_skill_kind_card(rng, static_cast<u16>(100 + i), 9));
    std::vector<TestCard> cards;
    for (u16 i = 0; i < w.cards + rng() % 4; ++i) {
        TestCard c = templates[rng() % templates.size()];
        c.card_id = static_cast<u16>(200 + i);
        c.character = static_cast<u8>(1 + i % w.characters);
        c.units = masks[rng() % std::size(masks)];
        c.base_x10 =
            static_cast<u16>(50 * (rng() % w.base_classes) + (round % 2 ? 5 * (rng() % 2) : 0));
        cards.push_back(c);
    }
    give_attributes(rng, cards);
    SearchContext context = test::random_default_context(rng);
    context.target = Target::BONUS;
    context.event_kind = 2;
    context.world_bloom = true;
    context.distinct_attr_bonus = {0, 0, 3, 6, 10, 15};
    auto& general = context.world_bloom_support.general;
    const usize first = w.entries_alternate ? static_cast<usize>(round % 2) : 0;
    for (usize i = first; i < cards.size(); i += w.entry_step)
        general.entries.push_back(
            {cards[i].card_id, 2.5 * static_cast<double>(rng() % 4) + (rng() % 2 ? 0.15 : 0.0)});
    general.count = static_cast<u8>(w.least_count + rng() % 3);
    sort_best_first(general);
    list_by_bonus(cards);
    if (w.fixed_runs != 0) test::add_fixed_runs(rng, cards, context, 1 + rng() % w.fixed_runs);
    const LiveType lives[] = {LiveType::SOLO, LiveType::MULTI, LiveType::CHEERFUL};
    context.live_type = lives[round % 3];
    const CardPool pool = test::make_pool(cards, context);
    expect_every_tier(pool, context, 1 + rng() % w.limits, round,
                      round % 3 == 2 ? w.third_round_last : 1);
}

// The same in a World Bloom event: a last card's deck adds the attribute
// bonus of its count and the support sum, which its attribute moves and a
// card that takes a counted entry changes. Many decks tie, takers land on
// tiers their totals alone would not name, and each tier's last cards of
// the two attribute cases lie in runs of their own.
TEST(TieredSearch, WorldBloomLastCardsByTiersEqualBruteForce) {
    std::mt19937 rng(61);
    for (int round = 0; round < 18; ++round) {
        expect_world_bloom_round(rng, round, {});
        if (::testing::Test::HasFailure()) return;
    }
}

// The same with more cards of fewer bonus totals, so that nodes of three
// free cards ask blocks of a run with two cards after them, and support
// entries on every other card, counted up to four, so that the block's card
// or a later one often takes a counted entry: the completions that take
// none are asked by their exact windows, the others by each taker's deck
// as a placed card, and every deck a tier takes must stay.
TEST(TieredSearch, WorldBloomBlocksWithTakersEqualBruteForce) {
    std::mt19937 rng(83);
    for (int round = 0; round < 12; ++round) {
        expect_world_bloom_round(rng, round,
                                 {.templates = 3,
                                  .cards = 20,
                                  .characters = 14,
                                  .base_classes = 2,
                                  .entry_step = 2,
                                  .entries_alternate = true,
                                  .least_count = 2,
                                  .limits = 2,
                                  .third_round_last = 2});
        if (::testing::Test::HasFailure()) return;
    }
}

// The same with runs of equal bonus longer than the children a block of
// three free slots turns away in a row before its later cards are asked
// again, so that in World Bloom events, where that block's test asks the
// pair bound of the two cards after it, those cards are asked as blocks of
// their own: every deck a tier takes must stay.
TEST(TieredSearch, WorldBloomLongBlocksAskedAgainEqualBruteForce) {
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        expect_world_bloom_round(rng, round,
                                 {.templates = 2,
                                  .cards = 30,
                                  .characters = 26,
                                  .base_classes = 1,
                                  .entry_step = 5,
                                  .limits = 1,
                                  .third_round_last = 1});
        if (::testing::Test::HasFailure()) return;
    }
}

// The same with fixed characters, whose runs lead the pool before the cards
// listed by bonus: their cards are in every deck, so a node of three placed
// cards holds them and its two free cards come from after the runs, where
// the pairs of runs and attributes bound them as without a fixed slot.
TEST(TieredSearch, WorldBloomFixedCharactersEqualBruteForce) {
    std::mt19937 rng(19);
    for (int round = 0; round < 24; ++round) {
        expect_world_bloom_round(rng, round,
                                 {.cards = 18,
                                  .base_classes = static_cast<u64>(2 + round % 2),
                                  .entry_step = static_cast<usize>(2 + round % 3),
                                  .limits = 2,
                                  .fixed_runs = 3});
        if (::testing::Test::HasFailure()) return;
    }
}

// Cards whose power falls as their skill value rises, listed by bonus, with
// tiers that fill: the free cards of a bonus total that bring the best skill
// values bring the least power, so the bound per class of the largest skill
// value, and with two free cards each pair's own key, cuts where the best of
// each part would not, and must keep every deck a tier takes, whatever the
// live. Every third round the cards share three bonuses, so that each sum
// of two is made by many pairs, most of which another beats, often one of a
// placed card's character that the pairs it beats then stand in for.
TEST(TieredSearch, PowerFallsAsSkillRises) {
    std::mt19937 rng(31);
    for (int round = 0; round < 18; ++round) {
        std::vector<TestCard> cards;
        for (u16 i = 0; i < 16 + rng() % 5; ++i) {
            const u8 skill = static_cast<u8>(40 + 10 * (rng() % 9));
            const u32 power = 40000 - 250 * skill + rng() % 2000;
            cards.push_back(test::plain_card(static_cast<u16>(100 + i), static_cast<u8>(1 + i % 12),
                                             power, skill, static_cast<u8>(rng() % 2),
                                             static_cast<u8>(1u << (rng() % 3))));
        }
        SearchContext context = random_marathon_tier_context(rng, cards);
        if (round % 3 == 0) {
            for (TestCard& c : cards)
                c.base_x10 = static_cast<u16>(100 * (c.card_id % 3));
        }
        const LiveType lives[] = {LiveType::SOLO, LiveType::MULTI, LiveType::CHEERFUL,
                                  LiveType::AUTO};
        context.live_type = lives[round % 4];
        context.best_skill_as_leader = round % 3 != 2;
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round, round % 2 ? 4 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// `fewest` to `fewest` + 4 cards, each a copy of one of three to five
// random kinds under its own card id (ids shuffled against pool order), of
// characters 1 to `characters` in turn: many decks tie, and a tie for the
// leader goes to the smaller card id, which pool order does not follow.
std::vector<TestCard> copies_of_few_kinds(std::mt19937& rng, usize fewest, u8 characters) {
    std::vector<TestCard> kinds;
    for (u16 k = 0; k < 3 + rng() % 3; ++k)
        kinds.push_back(test::random_card(rng, 0));
    std::vector<u16> ids(fewest + rng() % 5);
    std::iota(ids.begin(), ids.end(), u16{100});
    std::shuffle(ids.begin(), ids.end(), rng);
    std::vector<TestCard> cards;
    for (usize i = 0; i < ids.size(); ++i) {
        TestCard c = kinds[rng() % kinds.size()];
        c.card_id = ids[i];
        c.character = static_cast<u8>(1 + i % characters);
        cards.push_back(c);
    }
    return cards;
}

// A specific skill order over pools of a few kinds of cards, each kind
// copied under several card ids and characters, listed by bonus and power:
// many decks tie, a tie for the leader goes to the smaller card id, which
// pool order does not follow, and the tiers fill. The bounds of a range's
// cards read the free slots' values by their weights, and must keep every
// deck a tier takes, whichever of the tied cards leads; so must the bounds
// by the free cards' bonus totals, which read them the same way. Every
// other round is a World Bloom event's, whose support and attribute
// bonuses move the tiers' windows.
TEST(TieredSearch, SpecificOrderOverCopiesOfFewCards) {
    std::mt19937 rng(404);
    usize decks_seen = 0;
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> cards = copies_of_few_kinds(rng, 18, 14);
        SearchContext context =
            round % 2 ? random_tier_context(rng, cards) : random_marathon_tier_context(rng, cards);
        std::map<u32, u16> level_of;  // one bonus per kind, by its power
        for (TestCard& c : cards)
            c.base_x10 = level_of.try_emplace(c.power, 50 * (rng() % 3)).first->second;
        std::stable_sort(cards.begin(), cards.end(), [](const TestCard& a, const TestCard& b) {
            return a.base_x10 != b.base_x10 ? a.base_x10 > b.base_x10 : a.power > b.power;
        });
        const LiveType lives[] = {LiveType::SOLO, LiveType::MULTI, LiveType::CHEERFUL};
        context.live_type = lives[round % 3];
        test::random_specific_order(rng, context);
        context.best_skill_as_leader = round % 4 != 3;
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 3, round);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 100u);
}

// Runs of equal bonus whose cards trade power for skill: copies of a few
// kinds of several unit masks (every other round of skills of every kind,
// whose values fall in decks of few units), in no order within a run, and
// small limits, so that full tiers bound a run's last cards by groups of
// them, each group by its cards' largest values: every deck a tier takes,
// tied ones too, must stay. Now and then a kind has no power in any deck,
// as a card whose master data lists no parameters has: a choice of free
// cards of one unit that holds it still fills that unit.
TEST(TieredSearch, RunsThatTradePowerForSkillEqualBruteForce) {
    std::mt19937 rng(5);
    // A unit's members, or the virtual singers, alone or with a second unit.
    const u8 masks[] = {0x01, 0x02, 0x21, 0x20};
    const u8 first_character[] = {1, 5, 21, 21};
    const u8 characters[] = {4, 4, 6, 6};
    usize decks_seen = 0;
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> kinds;
        std::vector<usize> mask_of;
        for (u16 k = 0; k < 4 + rng() % 3; ++k) {
            TestCard t = round % 2 ? test::every_skill_kind_card(rng, static_cast<u16>(100 + k), 9)
                                   : test::random_card(rng, 0);
            mask_of.push_back(rng() % std::size(masks));
            t.units = masks[mask_of.back()];
            // A card of one unit has its values for that unit alone.
            if (std::popcount(t.units) == 1)
                std::copy_n(t.unit_values.begin(), 4, t.unit_values.begin() + 4);
            if (t.skill.has_unit_count)
                t.skill.unit_count[0] = static_cast<u8>(std::countr_zero(t.units));
            // Power falls as skill rises, so that a run's best cards on
            // one are its worst on the other.
            const u32 fall =
                250 * (140 - std::min<u32>(t.skill_value, 140)) + static_cast<u32>(rng() % 1500);
            const u32 least = *std::min_element(t.unit_values.begin(), t.unit_values.end());
            for (u32& v : t.unit_values)
                v = v - least + fall;
            t.power = *std::max_element(t.unit_values.begin(), t.unit_values.end());
            kinds.push_back(t);
        }
        // Every other two rounds the kind of the largest skill has no power.
        if (round % 4 < 2) {
            TestCard& none = *std::max_element(
                kinds.begin(), kinds.end(),
                [](const TestCard& a, const TestCard& b) { return a.skill_value < b.skill_value; });
            none.unit_values.fill(0);
            none.power = 0;
        }
        std::vector<TestCard> cards;
        for (u16 i = 0; i < 18 + rng() % 5; ++i) {
            const usize kind = rng() % kinds.size();
            TestCard c = kinds[kind];
            c.card_id = static_cast<u16>(200 + i);
            const usize m = mask_of[kind];
            c.character = static_cast<u8>(first_character[m] + i % characters[m]);
            cards.push_back(c);
        }
        give_attributes(rng, cards);
        SearchContext context = random_marathon_tier_context(rng, cards);
        for (TestCard& c : cards)
            c.base_x10 = static_cast<u16>(50 * (rng() % 3));
        list_by_bonus(cards);
        const LiveType lives[] = {LiveType::SOLO, LiveType::MULTI, LiveType::CHEERFUL};
        context.live_type = lives[round % 3];
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 3, round);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 100u);
}

// A challenge live of one character, whose decks hold five cards of it:
// no bound may count one card per character.
TEST(TieredSearch, ChallengeLiveOfOneCharacter) {
    std::mt19937 rng(21);
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 11 + rng() % 6);
        SearchContext context = random_tier_context(rng, cards);
        context.live_type = LiveType::CHALLENGE;
        context.dominance_pruning = false;
        // Powers close together, so that a bound short of one card's falls
        // below decks that belong in a tier.
        for (TestCard& c : cards) {
            c.character = 3;
            c.power = 30000 + static_cast<u32>(rng() % 1000);
            c.unit_values.fill(c.power);
        }
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round, round % 2 ? 5 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// Challenge lives of two or three characters over larger pools listed by
// bonus, with few tiers asked so that they fill: the next card's range and
// the runs of equal bonus bound the later cards by the best of any cards,
// and a deck of several cards of one character must stay in its tier.
TEST(TieredSearch, ChallengeLiveFullTiersOfFewCharacters) {
    std::mt19937 rng(33);
    for (int round = 0; round < 16; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 15 + rng() % 5);
        SearchContext context = random_tier_context(rng, cards);
        context.live_type = LiveType::CHALLENGE;
        context.dominance_pruning = false;
        const u32 characters = 2 + static_cast<u32>(round % 2);
        for (TestCard& c : cards) {
            c.character = static_cast<u8>(1 + c.card_id % characters);
            c.power = 30000 + static_cast<u32>(rng() % 2000);
            c.unit_values.fill(c.power);
        }
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round, round % 4 < 2 ? 6 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// Challenge lives that the walk by bonus classes leaves to the kernel, as a
// fixed character does (its cards listed first, the rest by bonus): three
// bonus levels, so that the
// next card's runs of equal bonus are long, with copies of a few cards, so
// that many decks tie, and tiers that fill. The kernel asks a run that
// passed, and the node's tiers, only now and then; the cards between are
// each judged by their own bound.
TEST(TieredSearch, ChallengeLiveKernelRunsEqualBruteForce) {
    std::mt19937 rng(61);
    for (int round = 0; round < 16; ++round) {
        const std::vector<TestCard> templates = test::random_cards(rng, 4);
        std::vector<TestCard> cards;
        for (u16 i = 0; i < 16 + rng() % 4; ++i) {
            TestCard c = templates[rng() % templates.size()];
            c.card_id = static_cast<u16>(200 + i);
            c.character = static_cast<u8>(1 + i % 3);
            cards.push_back(c);
        }
        SearchContext context = random_marathon_tier_context(rng, cards);
        context.live_type = LiveType::CHALLENGE;
        context.dominance_pruning = false;
        for (TestCard& c : cards)
            c.base_x10 = static_cast<u16>(50 * (1 + rng() % 3));
        list_by_bonus(cards);
        // The fixed character has one card, listed first.
        cards[rng() % cards.size()].character = 9;
        context.fixed_characters = {9};
        test::put_fixed_first(cards, context);
        const CardPool pool = test::make_pool(cards, context);
        expect_every_tier(pool, context, 1 + rng() % 3, round, round % 2 ? 3 : 1);
        if (::testing::Test::HasFailure()) return;
    }
}

// Challenge lives over pools listed by a few bonus classes, as an event's
// pool is: a tier is met by a few multisets of classes, walked each by its
// own cards. Powers close together, a little above the plain one where a
// deck shares an attribute or a unit, and skills mostly plain, so that a
// bound a few percent short cuts decks a tier keeps; most cards share one
// attribute, so that decks of one attribute are common; a card's skill
// variants share its class, power and attribute; any skill order; some
// requests lead with the first slot or fix a card; World Bloom events widen
// each tier's window by their attribute and support bonuses.
TEST(TieredSearch, ChallengeLiveBonusClassesEqualBruteForce) {
    std::mt19937 rng(57);
    usize decks_seen = 0;
    for (int round = 0; round < 20; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 18 + rng() % 5);
        SearchContext context = random_tier_context(rng, cards);
        context.live_type = round % 3 ? LiveType::CHALLENGE : LiveType::CHALLENGE_AUTO;
        context.dominance_pruning = false;
        test::random_skill_order(rng, context);
        const u16 classes[] = {500, 350, 350, 250, 150, 125};
        struct Shared {
            u16 bonus;
            u8 attr;
            u32 power;
        };
        std::map<u16, Shared> shared;
        for (TestCard& c : cards) {
            const Shared s = shared
                                 .try_emplace(c.card_id, classes[rng() % 6],
                                              static_cast<u8>(rng() % 5 < 3 ? 2 : c.attr),
                                              30000 + static_cast<u32>(rng() % 2000))
                                 .first->second;
            c.character = static_cast<u8>(1 + c.card_id % 4);
            c.base_x10 = s.bonus;
            c.limited_x10 = 0;
            c.attr = s.attr;
            for (usize k = 0; k < 8; ++k)
                c.unit_values[k] =
                    s.power + (k & 1 ? 150 : 0) + (k & 2 ? 250 : 0) + (k & 4 ? 50 : 0);
            c.power = c.unit_values[7];
            if (round % 4 != 0 && c.skill.has_ref) {
                c.skill = {};
                c.skill_value = static_cast<u8>(60 + rng() % 60);
                c.skill.plain_value = c.skill_value;
            }
        }
        // A fixed card's variants lead the pool, as the pool builder lists
        // them.
        if (round % 3 == 2) context.fixed_cards.push_back(cards[rng() % cards.size()].card_id);
        const auto fixed = [&](const TestCard& c) {
            return !context.fixed_cards.empty() && c.card_id == context.fixed_cards[0];
        };
        std::stable_sort(cards.begin(), cards.end(), [&](const TestCard& a, const TestCard& b) {
            if (fixed(a) != fixed(b)) return fixed(a);
            return a.base_x10 > b.base_x10;
        });
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 4, round, round % 2 ? 4 : 1);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 300u);
}

// World Bloom challenge lives over bonus classes of cards of all five
// attributes, whose count each gives its own bonus, with support entries
// naming some cards, and every few levels asked: the tiers of a deck's
// class set lie at some attribute counts alone, so that the walk passes over
// the third and fourth cards whose decks, by the entries their placed cards
// take, land between them, and a deck's last two cards may bring two new
// attributes, or take an entry and move the others.
TEST(TieredSearch, ChallengeLiveBonusClassesByAttributeCounts) {
    std::mt19937 rng(4242);
    usize decks_seen = 0;
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> cards = cards_of_characters(rng, 18 + rng() % 5, 4);
        SearchContext context = test::random_default_context(rng);
        context.target = Target::BONUS;
        context.live_type = round % 2 ? LiveType::CHALLENGE : LiveType::CHALLENGE_AUTO;
        context.dominance_pruning = false;
        context.event_kind = 2;
        context.world_bloom = true;
        context.distinct_attr_bonus = {0, 0, 5, 10, 20, 35};
        const u16 classes[] = {500, 350, 250, 150};
        std::map<u16, u16> class_of;
        for (TestCard& c : cards) {
            c.base_x10 = class_of.try_emplace(c.card_id, classes[rng() % 4]).first->second;
            c.limited_x10 = 0;
        }
        auto& general = context.world_bloom_support.general;
        for (usize i = static_cast<usize>(round % 3); i < cards.size(); i += 3 + rng() % 3)
            if (std::none_of(general.entries.begin(), general.entries.end(),
                             [&](const SupportEntry& e) { return e.card_id == cards[i].card_id; }))
                general.entries.push_back({cards[i].card_id, 5.0 * static_cast<double>(rng() % 3)});
        general.count = static_cast<u8>(1 + rng() % 3);
        sort_best_first(general);
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 4, round, 2 + round % 3);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 300u);
}

// A specific skill order on challenge lives over pools of a few kinds of
// cards, each copied under several card ids of three characters and given
// one bonus class per kind: many decks tie, a tie for the leader goes to the
// smaller card id, which pool order does not follow, and most orders leave
// some places unread. The walk's bounds read each slot's weight where the
// placed cards sit, and must keep every deck a tier takes whichever of the
// tied cards leads and whichever slot each takes.
TEST(TieredSearch, ChallengeLiveBonusClassesSpecificOrderOverCopies) {
    std::mt19937 rng(808);
    usize decks_seen = 0;
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> cards = copies_of_few_kinds(rng, 16, 3);
        SearchContext context = random_tier_context(rng, cards);
        context.live_type = round % 2 ? LiveType::CHALLENGE : LiveType::CHALLENGE_AUTO;
        context.dominance_pruning = false;
        test::random_specific_order(rng, context);
        const u16 classes[] = {500, 350, 250, 150};
        std::map<u32, u16> class_of;  // one class per kind, by its power
        for (TestCard& c : cards) {
            c.base_x10 = class_of.try_emplace(c.power, classes[rng() % 4]).first->second;
            c.limited_x10 = 0;
        }
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 4, round, round % 2 ? 4 : 1);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 300u);
}

// Challenge lives over bonus classes of a few kinds of cards of two units,
// most of them of one unit in common, each kind copied under several card
// ids: a kind's power with one of its units shared (mostly the second)
// stands well above its power with the other shared, so a deck whose cards
// share one unit alone may count far less than one whose cards share both.
// The walk bounds decks whose placed cards share one unit by each card's
// power with that unit alone shared, and must keep every deck a tier takes,
// the decks that share both units among them, whichever of the tied cards
// leads; any skill order.
TEST(TieredSearch, ChallengeLiveBonusClassesOfTwoUnitCards) {
    std::mt19937 rng(919);
    usize decks_seen = 0;
    for (int round = 0; round < 24; ++round) {
        std::vector<TestCard> cards = copies_of_few_kinds(rng, 16, 3);
        SearchContext context =
            round % 3 ? random_marathon_tier_context(rng, cards) : random_tier_context(rng, cards);
        context.live_type = round % 2 ? LiveType::CHALLENGE : LiveType::CHALLENGE_AUTO;
        context.dominance_pruning = false;
        test::random_skill_order(rng, context);
        struct Kind {
            u8 units;
            u8 attr;
            u16 bonus;
            std::array<u32, 8> values;
        };
        const u8 masks[] = {0x21, 0x22, 0x24, 0x03, 0x20};
        const u16 classes[] = {500, 350, 250, 150};
        std::map<u32, Kind> kind_of;  // by the kind's power
        for (TestCard& c : cards) {
            const auto [at, added] = kind_of.try_emplace(c.power);
            Kind& k = at->second;
            if (added) {
                k.units = masks[rng() % 5];
                k.attr = static_cast<u8>(rng() % 3 ? 1 : rng() % 5);
                k.bonus = classes[rng() % 4];
                const u32 base = 30000 + static_cast<u32>(rng() % 2000);
                u32 first = 100 + static_cast<u32>(rng() % 400);
                u32 second = 1500 + static_cast<u32>(rng() % 1500);
                if (rng() % 3 == 0) std::swap(first, second);
                for (usize v = 0; v < 8; ++v)
                    k.values[v] = base + (v & 4 ? 50 : 0) + (v & 1 ? 150 : 0) +
                                  (v & 2 ? (v & 4 ? second : first) : 0);
            }
            c.units = k.units;
            c.attr = k.attr;
            c.base_x10 = k.bonus;
            c.limited_x10 = 0;
            c.unit_values = k.values;
            c.power = *std::max_element(k.values.begin(), k.values.end());
        }
        list_by_bonus(cards);
        const CardPool pool = test::make_pool(cards, context);
        decks_seen += expect_every_tier(pool, context, 1 + rng() % 4, round, round % 2 ? 4 : 1);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decks_seen, 300u);
}

// Final-chapter cards of six characters in whole percent, so that many decks
// land on a tier, and beside some a twin (the same card under a new id) with
// another limited part: which of them counts depends on the deck's order.
std::vector<TestCard> final_tier_cards(std::mt19937& rng) {
    std::vector<TestCard> cards = test::random_final_cards(rng, {2, 1, 1, 1, 1, 1});
    const u16 limited[] = {0, 10, 50, 200};
    for (TestCard& c : cards) {
        c.base_x10 = static_cast<u16>(10 * (rng() % 4));
        c.limited_x10 = limited[rng() % 4];
    }
    for (usize i = 0, n = cards.size(); i < n; ++i) {
        if (rng() % 2) continue;
        TestCard twin = cards[i];
        twin.card_id = static_cast<u16>(twin.card_id + 300);
        twin.limited_x10 =
            limited[(std::find(limited, limited + 4, twin.limited_x10) - limited + 1 + rng() % 3) %
                    4];
        cards.push_back(twin);
    }
    return cards;
}

// Per tier, the brute force's best `limit` card sets, each valued with each
// of its leaders at the best order of its other four cards; every listed deck
// gives its key in the order listed, and no order of its four beats it.
TEST(TieredSearch, FinalChapterTiersEqualBestOrderBruteForce) {
    using test::FinalSetup;
    const FinalSetup setups[] = {
        {"solo", Target::BONUS, LiveType::SOLO, SkillOrderChooseStrategy::BEST, 0, false, true},
        {"multi, support", Target::BONUS, LiveType::MULTI, SkillOrderChooseStrategy::AVERAGE, 0,
         true, true},
    };
    std::mt19937 rng(1919);
    usize decks_seen = 0;
    for (const FinalSetup& base : setups) {
        for (u64 places = 1; places <= 4; ++places) {
            for (int round = 0; round < 4; ++round) {
                FinalSetup setup = base;
                setup.limited_cap = places;
                SCOPED_TRACE(testing::Message()
                             << setup.name << ", " << places << " places, round " << round);
                SearchContext context = test::final_context(setup, rng, 6);
                const CardPool pool = test::make_pool(final_tier_cards(rng), context);
                std::map<u32, std::map<CardSetKey, u64>, std::greater<u32>> oracle;
                test::for_each_final_deck(pool, 0, std::nullopt, [&](const DeckSlots& deck) {
                    const auto key = test::best_order_key(pool, context, deck);
                    if (!key || (*key >> 32) % 2 != 0) return;
                    u64& best = oracle[static_cast<u32>(*key >> 32)]
                                      [card_set_key(pool_card_ids(pool), deck)];
                    best = std::max(best, *key);
                });
                std::vector<i32> tiers;
                for (const auto& [doubled, sets] : oracle)
                    tiers.push_back(static_cast<i32>(doubled / 2));
                const u64 limit = 1 + rng() % 6;
                const SearchResult found = tiered(pool, context, limit, tiers);
                usize at = 0;
                for (const auto& [doubled, sets] : oracle) {
                    SCOPED_TRACE(testing::Message() << "tier " << doubled / 2);
                    std::vector<u64> keys;
                    for (const auto& [set, key] : sets)
                        keys.push_back(key);
                    std::sort(keys.begin(), keys.end(), std::greater<u64>());
                    keys.resize(std::min<usize>(keys.size(), limit));
                    std::set<CardSetKey> listed;
                    for (const u64 key : keys) {
                        ASSERT_LT(at, found.decks.size());
                        const DeckEntry& deck = found.decks[at++];
                        ASSERT_EQ(deck.score, key);
                        const CardSetKey set = card_set_key(pool_card_ids(pool), deck.slots);
                        EXPECT_TRUE(listed.insert(set).second);
                        EXPECT_TRUE(sets.count(set) && sets.at(set) == key);
                        EXPECT_EQ(evaluate_deck_key(pool, context, deck.slots), key);
                        EXPECT_EQ(test::best_order_key(pool, context, deck.slots), key);
                    }
                }
                EXPECT_EQ(at, found.decks.size());
                decks_seen += at;
            }
        }
    }
    EXPECT_GT(decks_seen, 200u);
}

// Tiers that no deck reaches, however many, cost no search: not one node.
TEST(TieredSearch, UnreachableTiersSearchNothing) {
    std::mt19937 rng(8);
    std::vector<TestCard> cards = test::random_cards(rng, 12);
    SearchContext context = random_tier_context(rng, cards);
    context.world_bloom = false;
    context.world_bloom_support = {};
    const CardPool pool = test::make_pool(cards, context);
    // Five cards of at most 50 % each never pass 250 %.
    std::vector<i32> tiers;
    for (i32 t = 300; t < 332; ++t)
        tiers.push_back(t);
    const SearchResult found = tiered(pool, context, 10, tiers);
    EXPECT_TRUE(found.decks.empty());
    EXPECT_EQ(found.stats.nodes, 0u);
    EXPECT_EQ(found.stats.evaluations, 0u);
}

}  // namespace
}  // namespace vdz
