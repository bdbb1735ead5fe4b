#include "search/kernels/bounded_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "brute_force_decks.h"
#include "fake_clock.h"
#include "search/bounds/pareto_bound_table.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/evaluation/final_deck_order.h"
#include "search/evaluation/top_decks.h"
#include "search/kernels/challenge_fixture.h"
#include "search/kernels/challenge_key_bound.h"
#include "search/kernels/challenge_search.h"
#include "search/search_entry.h"
#include "test_pool.h"

namespace vdz {
namespace {

using test::plain_card;
using test::TestCard;

// The search with no time limit.
SearchResult bounded(const CardPool& pool, const SearchContext& context, const SuffixTables& suffix,
                     std::span<const u16> list, u64 limit) {
    Deadline none(0, steady_search_clock());
    return search_bounded(pool, context, suffix, list, limit, none);
}

// The same visit order with no bound at all: every deck offered as the
// search offers it (in the final chapter under its best leader where the
// search chooses it at the end, in its best order, which
// challenge_final_order_test holds to every order). The bounds may only
// save work, never change what is kept.
std::vector<DeckEntry> unbounded(const CardPool& pool, const SearchContext& context,
                                 const std::vector<u16>& list, u64 limit, u64& evaluations) {
    DfsTopDecks best(limit, pool_card_ids(pool));
    const bool at_leaf = context.final_chapter && final_leads_at_leaf(pool, context, list);
    test::for_each_challenge_deck(pool, context, list, [&](DeckSlots slots) {
        ++evaluations;
        std::optional<u64> key;
        if (at_leaf) {
            key = lead_final_deck_at_best(pool, context, final_leader_character(pool, context),
                                          slots);
        } else {
            if (context.final_chapter) arrange_final_deck(pool, context, slots);
            key = evaluate_deck_key(pool, context, slots);
        }
        const u64 worst = best.full() ? best.worst_score() : 0;
        if (key && *key > worst) best.push({*key, slots});
    });
    return std::move(best).take_entries();
}

// One round of the oracles: the bounded search over the candidate order
// keeps what the enumeration keeps, which adds its evaluations to
// `all_evaluations`; the bounded search's stats are returned.
SearchStats expect_enumeration(const CardPool& pool, const SearchContext& context, u64 limit,
                               u64& all_evaluations) {
    const std::vector<u16> list = challenge_candidate_order(pool, context);
    const SuffixTables suffix = build_suffix_tables(pool, context);
    const SearchResult got = bounded(pool, context, suffix, list, limit);
    EXPECT_EQ(got.decks, unbounded(pool, context, list, limit, all_evaluations));
    return got.stats;
}

TEST(BoundedSearch, KeepsWhatTheUnboundedEnumerationKeeps) {
    std::mt19937 rng(3);
    u64 bounded_evaluations = 0, all_evaluations = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<TestCard> cards;
        const usize n = 5 + rng() % 9;
        for (usize i = 0; i < n; ++i)
            cards.push_back(test::random_challenge_card(rng, static_cast<u16>(1 + rng() % 16)));
        SearchContext context = test::random_challenge_context(rng);
        if (rng() % 3 == 0) {
            context.fixed_cards.push_back(cards[rng() % n].card_id);
            if (rng() % 2) context.fixed_cards.push_back(cards[rng() % n].card_id);
        }
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 8;
        SCOPED_TRACE(testing::Message() << "round " << round);

        bounded_evaluations +=
            expect_enumeration(pool, context, limit, all_evaluations).evaluations;
    }
    EXPECT_LT(bounded_evaluations, all_evaluations / 2);  // the bounds do cut
}

// Pools of every skill kind, where difference and unit-count skills resolve
// by the deck's units and some cards carry a second unit, under every skill
// order (a specific one in every second round): the bounds that read a
// deck's units, and the places a specific order gives the leader and the
// others, keep what the enumeration keeps.
TEST(BoundedSearch, KeepsWhatTheEnumerationKeepsOnEverySkillKind) {
    std::mt19937 rng(29);
    u64 bounded_evaluations = 0, all_evaluations = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<TestCard> cards;
        const usize n = 6 + rng() % 8;
        const u8 characters = static_cast<u8>(1 + rng() % 4);
        for (usize i = 0; i < n; ++i)
            cards.push_back(
                test::every_skill_kind_card(rng, static_cast<u16>(1 + rng() % 16), characters));
        SearchContext context = test::random_challenge_context(rng);
        context.keep_after_training_state = rng() % 2;
        if (round % 2 == 0) {
            test::random_specific_order(rng, context);
        }
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 4;
        SCOPED_TRACE(testing::Message() << "round " << round);

        bounded_evaluations +=
            expect_enumeration(pool, context, limit, all_evaluations).evaluations;
    }
    EXPECT_LT(bounded_evaluations, all_evaluations / 2);
}

// Under a specific order the places of the cards still to come follow their
// card ids (where the first slot leads) or their slots (where the largest
// value leads): pools of copies of few cards, their ids shuffled against
// their strength, so that many decks tie and the ids decide the places.
TEST(BoundedSearch, SpecificOrdersOverCopiesOfFewCards) {
    std::mt19937 rng(41);
    u64 bounded_evaluations = 0, all_evaluations = 0;
    for (int round = 0; round < 120; ++round) {
        std::vector<TestCard> kinds;
        for (usize k = 0; k < 2 + rng() % 3; ++k)
            kinds.push_back(test::random_challenge_card(rng, 0));
        const usize n = 7 + rng() % 6;
        std::vector<u16> ids(n);
        for (usize i = 0; i < n; ++i)
            ids[i] = static_cast<u16>(1 + i);
        std::shuffle(ids.begin(), ids.end(), rng);
        std::vector<TestCard> cards;
        for (usize i = 0; i < n; ++i) {
            TestCard c = kinds[rng() % kinds.size()];
            c.card_id = ids[i];
            cards.push_back(c);
        }
        SearchContext context = test::random_challenge_context(rng);
        context.target = Target::SCORE;
        context.final_chapter = false;
        test::random_specific_order(rng, context);
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 6;
        SCOPED_TRACE(testing::Message() << "round " << round);

        bounded_evaluations +=
            expect_enumeration(pool, context, limit, all_evaluations).evaluations;
    }
    EXPECT_LT(bounded_evaluations, all_evaluations / 2);
}

// The multiplier of the open places bounds every deck that completes the
// placed cards with open values of at most the cap each and at most the
// sum together, of any ids the placed cards do not hold: the deck's own
// multiplier, its leader and places found as the evaluator finds them (the
// first slot, or the largest value, ties to the smaller id). And it is no
// looser than pairing the values largest with highest as if any card could
// take any place.
TEST(BoundedSearch, OpenPlacesBoundEveryCompletion) {
    std::mt19937 rng(43);
    usize checked = 0;
    for (int round = 0; round < 400; ++round) {
        SearchContext context = test::random_challenge_context(rng);
        context.target = Target::SCORE;
        context.final_chapter = false;
        test::random_specific_order(rng, context);
        std::vector<TestCard> cards;
        for (u16 i = 0; i < 5; ++i)
            cards.push_back(test::random_challenge_card(rng, static_cast<u16>(1 + i)));
        const CardPool pool = test::make_pool(cards, context);
        const challenge_key::BoundModel m =
            challenge_key::bound_model(context, build_suffix_tables(pool, context));
        if (!m.leader_place || !m.live_score_in_range) continue;
        const usize placed = m.first_slot_leads ? 1 + rng() % 5 : rng() % 6;
        std::array<u16, 30> ids{};
        for (usize i = 0; i < ids.size(); ++i)
            ids[i] = static_cast<u16>(1 + i);
        std::shuffle(ids.begin(), ids.end(), rng);
        std::array<u8, 5> values{};
        std::array<u16, 5> deck_ids{};
        for (usize s = 0; s < 5; ++s) {
            // Ties are frequent: a fifth of the values are 50.
            values[s] = static_cast<u8>(rng() % 5 == 0 ? 50 : rng() % 121);
            deck_ids[s] = ids[s];
        }
        const u8 cap = static_cast<u8>(rng() % 5 == 0 ? 50 : rng() % 121);
        const u32 sum = static_cast<u32>(rng() % (5 * 121));
        const i64 bound = challenge_key::open_places_multiplier_e6(
            m, challenge_key::open_places(m, values, deck_ids, placed), cap, sum);
        std::array<u8, 5> at_cap = values;
        for (usize s = placed; s < 5; ++s)
            at_cap[s] = cap;
        if (placed > 0 || !m.first_slot_leads) {
            EXPECT_LE(bound, challenge_key::slot_places_multiplier_e6(m, at_cap));
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " placed " << placed);
        for (int deck = 0; deck < 40; ++deck) {
            std::array<u8, 5> v = values;
            std::array<u16, 5> id = deck_ids;
            std::shuffle(ids.begin() + static_cast<std::ptrdiff_t>(placed), ids.end(), rng);
            u32 left = sum;
            for (usize s = placed; s < 5; ++s) {
                const u32 most = std::min<u32>(cap, left);
                v[s] = static_cast<u8>(rng() % 3 == 0 ? most : rng() % (most + 1));
                left -= v[s];
                id[s] = ids[s];
            }
            std::array<usize, 5> order = {0, 1, 2, 3, 4};
            if (m.first_slot_leads) {
                std::sort(order.begin() + 1, order.end(),
                          [&](usize a, usize b) { return id[a] < id[b]; });
            } else {
                usize lead = 0;
                for (usize s = 1; s < 5; ++s)
                    if (v[s] > v[lead] || (v[s] == v[lead] && id[s] < id[lead])) lead = s;
                std::swap(order[0], order[lead]);
            }
            i64 exact = m.skill_base + m.leader_weight_e6 * v[order[0]];
            for (usize place = 0; place < 5; ++place)
                exact += m.place_e6[place] * v[order[place]];
            EXPECT_LE(exact, bound) << "deck " << deck;
            ++checked;
        }
    }
    EXPECT_GT(checked, 4000u);
}

// World Bloom events and the final chapter add to a deck's bonus what its
// first card selects: its leader bonus and its character's support list (or
// the general one where that list is off), less the deck's own cards, and
// the bonus of its number of attributes. The mysekai and bonus targets bound
// them through the first card and the attributes the cards can still make.
TEST(BoundedSearch, BonusBeyondTheCardsFollowsTheFirstCardAndTheAttributes) {
    std::mt19937 rng(41);
    u64 bounded_evaluations = 0, all_evaluations = 0;
    for (int round = 0; round < 120; ++round) {
        std::vector<TestCard> cards;
        const usize n = 6 + rng() % 8;
        for (usize i = 0; i < n; ++i)
            cards.push_back(test::random_challenge_card(rng, static_cast<u16>(1 + rng() % 16)));
        SearchContext context = test::random_challenge_context(rng);
        context.target = round % 2 ? Target::MYSEKAI : Target::BONUS;
        test::add_world_bloom_support(rng, cards, context);
        context.final_chapter = round % 3 != 0;
        if (context.final_chapter) {
            // Characters 1 to 3 each get a list, unsorted and naming pool
            // cards; a count of 0 sends a deck to the general list. Its
            // values are tenths held as floats, a little above or below
            // them, as a region's are: the bounds must neither round them
            // below the deck's bonus nor so far above it that ties pass.
            const auto tenths_as_float = [&] {
                return static_cast<double>(static_cast<float>((rng() % 80) / 10.0));
            };
            auto& lists = context.world_bloom_support.per_character;
            lists.resize(27);
            for (u8 character = 1; character <= 3; ++character) {
                for (const TestCard& c : cards)
                    if (rng() % 2)
                        lists[character].entries.push_back({c.card_id, tenths_as_float()});
                lists[character].count = static_cast<u8>(rng() % 4);
            }
        }
        if (rng() % 3 == 0) context.fixed_cards.push_back(cards[rng() % n].card_id);
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 6;
        SCOPED_TRACE(testing::Message() << "round " << round);

        bounded_evaluations +=
            expect_enumeration(pool, context, limit, all_evaluations).evaluations;
    }
    EXPECT_LT(bounded_evaluations, all_evaluations / 2);  // the bounds do cut
}

// Final-chapter mysekai and bonus decks of many equal cards, as a region of
// tied values gives: equal bonuses, powers about a fifth of a mysekai power
// step, some limited bonuses of which one or two count, and support lists
// whose leading entries are their own character's cards, so that a leader
// skips its own entry. The bounds must count only the limited bonuses a deck
// can count and no support entry of its leader, or the many decks tying with
// the worst kept one all pass them.
TEST(BoundedSearch, TiedCardsAreCutWhereFewLimitedBonusesCount) {
    std::mt19937 rng(180);
    u64 bounded_evaluations = 0, all_evaluations = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<TestCard> cards;
        const usize n = 11 + rng() % 4;
        for (usize i = 0; i < n; ++i) {
            TestCard c = plain_card(static_cast<u16>(1 + i), static_cast<u8>(1 + i % 3),
                                    rng() % 2 ? 44000 : 46000, 100, static_cast<u8>(rng() % 3));
            c.base_x10 = 500;
            if (rng() % 3 == 0) c.limited_x10 = 200;
            if (rng() % 4 == 0) c.leader_honor_bonus = 10;
            cards.push_back(c);
        }
        SearchContext context;
        context.target = round % 3 ? Target::MYSEKAI : Target::BONUS;
        context.live_type = rng() % 2 ? LiveType::CHALLENGE : LiveType::CHALLENGE_AUTO;
        context.dominance_pruning = false;
        context.music_base_scores = {1.1, 0.9, 0.0};
        context.event_kind = 2;
        context.world_bloom = true;
        context.final_chapter = true;
        context.limited_bonus_count = 1 + rng() % 2;
        context.distinct_attr_bonus = {0, 0, 3, 6, 10, 15};
        auto& lists = context.world_bloom_support.per_character;
        lists.resize(27);
        for (u8 character = 1; character <= 3; ++character) {
            // The first three of its cards, then an entry no deck holds.
            for (const TestCard& c : cards)
                if (c.character == character && lists[character].entries.size() < 3)
                    lists[character].entries.push_back({c.card_id, 17.5});
            lists[character].entries.push_back({999, 14.0});
            lists[character].count = 3;
        }
        if (round % 4 == 0) context.designated_character = static_cast<u8>(1 + rng() % 3);
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 4;
        SCOPED_TRACE(testing::Message() << "round " << round);

        bounded_evaluations +=
            expect_enumeration(pool, context, limit, all_evaluations).evaluations;
    }
    // Either of the two held loose lets three to five times as many pass.
    EXPECT_LT(bounded_evaluations, all_evaluations / 10);
}

// A fixed card of small bonus and many cards of a few equal bonuses, as a
// region of maxed cards gives: most decks of the best bonus tie on it, and
// the live score alone must cut them. The fixed card's tenths put the
// doubled bonus at every fraction of a half-percent step, so a bound that
// rounds a step's fraction the wrong way either keeps every tied deck
// (rounding up) or cuts decks that round to the next step (rounding down).
TEST(BoundedSearch, DecksTiedOnTheBonusOfAFixedCardAreCutByTheirScore) {
    std::mt19937 rng(515);
    u64 nodes = 0, all_evaluations = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<TestCard> cards;
        const usize n = 12 + rng() % 4;
        for (usize i = 0; i < n; ++i) {
            TestCard c = plain_card(static_cast<u16>(1 + i), static_cast<u8>(1 + rng() % 3),
                                    60000 + 500 * static_cast<u32>(rng() % 4),
                                    static_cast<u8>(100 + 20 * (rng() % 3)),
                                    static_cast<u8>(rng() % 2), static_cast<u8>(1 + rng() % 3));
            c.base_x10 = rng() % 6 ? 500 : 250;
            cards.push_back(c);
        }
        TestCard& fixed = cards[rng() % n];
        fixed.base_x10 = static_cast<u16>(round % 10);
        fixed.power = 7000;
        fixed.unit_values.fill(7000);
        SearchContext context;
        context.target = Target::BONUS;
        context.live_type = rng() % 2 ? LiveType::CHALLENGE : LiveType::CHALLENGE_AUTO;
        context.dominance_pruning = false;
        context.event_kind = 0;
        context.best_skill_as_leader = rng() % 2;
        test::song_weights(rng, context);
        test::random_skill_order(rng, context);
        context.fixed_cards = {fixed.card_id};
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 3;
        SCOPED_TRACE(testing::Message() << "round " << round);

        nodes += expect_enumeration(pool, context, limit, all_evaluations).nodes;
    }
    // Rounded up, the steps come to half the number of decks.
    EXPECT_LT(nodes, all_evaluations / 3);
}

// A World Bloom list whose best entries are the pool's own cards: a deck
// holding one of them takes the next entry in its place, so its bonus tops
// out below what the cards and the list's head sum to, and most decks tie
// on it. Few distinct bonuses, powers and skills make ties on the score too,
// and the head's values tie across the list's cut. The bounds, tight at that
// top, keep what the enumeration keeps.
TEST(BoundedSearch, SupportEntriesOfTheDecksOwnCardsTieAtTheTop) {
    std::mt19937 rng(53);
    u64 bounded_evaluations = 0, all_evaluations = 0;
    for (int round = 0; round < 120; ++round) {
        std::vector<TestCard> cards;
        const usize n = 8 + rng() % 7;
        for (usize i = 0; i < n; ++i) {
            const u16 id = static_cast<u16>(1 + rng() % 14);
            TestCard c = plain_card(
                id, static_cast<u8>(1 + rng() % 2), 30000 + 1000 * static_cast<u32>(rng() % 2),
                static_cast<u8>(100 + 20 * (rng() % 2)), static_cast<u8>(rng() % 5));
            const u16 bonuses[] = {250, 500, 500, 700};
            c.base_x10 = bonuses[rng() % 4];
            cards.push_back(c);
        }
        SearchContext context = test::random_challenge_context(rng);
        context.target = round % 3 == 2 ? Target::MYSEKAI : Target::BONUS;
        context.event_kind = 2;
        context.world_bloom = true;
        context.final_chapter = false;
        context.distinct_attr_bonus = {0, 0, 3, 6, 10, 15};
        // Best first, as the event's lists come: one large entry, a run of
        // equal ones, then smaller; pool card ids and others.
        auto& general = context.world_bloom_support.general;
        general.entries.push_back({static_cast<u16>(1 + rng() % 14), 32.5});
        for (usize k = 0, run = 2 + rng() % 5; k < run; ++k)
            general.entries.push_back({static_cast<u16>(1 + rng() % 20), 17.5});
        for (usize k = 0, tail = rng() % 4; k < tail; ++k)
            general.entries.push_back({static_cast<u16>(1 + rng() % 20), 14.0});
        general.count = static_cast<u8>(1 + rng() % general.entries.size());
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 10;
        SCOPED_TRACE(testing::Message() << "round " << round);

        bounded_evaluations +=
            expect_enumeration(pool, context, limit, all_evaluations).evaluations;
    }
    EXPECT_LT(bounded_evaluations, all_evaluations / 2);  // the bounds do cut
}

// World Bloom decks where the cards of the high bonus share three
// attributes and those of half of it, stronger and first in the list, carry
// two others: a fifth attribute's bonus and the five high bonuses never
// meet in one deck. Copies of few values (some sharing a card id) tie most
// decks of five high cards. Bounds that let both meet pass every one of
// them; bounds that pair the bonuses with the attributes they bring cut
// them on their live score once the list is full. A last card's bound
// leaves out the placed cards' second variants.
TEST(BoundedSearch, HighBonusesOfFewAttributesNeverMeetTheFifthAttribute) {
    std::mt19937 rng(171);
    u64 bounded_evaluations = 0, all_evaluations = 0, nodes = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<TestCard> cards;
        const usize n = 14 + rng() % 5;
        for (usize i = 0; i < n; ++i) {
            const bool high = i % 3 != 0;
            TestCard c = plain_card(static_cast<u16>(1 + i), static_cast<u8>(1 + rng() % 3),
                                    high ? 43000 + 500 * static_cast<u32>(rng() % 2) : 45000,
                                    static_cast<u8>(100 + 20 * (rng() % 2)),
                                    static_cast<u8>(high ? 1 + rng() % 3 : 4 * (rng() % 2)));
            c.base_x10 = high ? 500 : 250;
            if (i > 0 && rng() % 5 == 0) {
                // A second variant, of a power that may put it far behind
                // the first in the list: a deck holding one holds no other.
                c = cards[rng() % i];
                c.skill_value = c.skill.plain_value = static_cast<u8>(90 + rng() % 40);
                if (rng() % 2) {
                    c.power = 40000;
                    c.unit_values.fill(c.power);
                }
            }
            cards.push_back(c);
        }
        SearchContext context;
        context.target = round % 4 == 3 ? Target::MYSEKAI : Target::BONUS;
        context.live_type = rng() % 2 ? LiveType::CHALLENGE : LiveType::CHALLENGE_AUTO;
        context.dominance_pruning = false;
        context.music_base_scores = {1.1, 0.9, 0.0};
        context.music_skill_scores[0] = {10, 20, 30, 40, 50, 60};
        context.music_skill_scores[2] = {30, 30, 20, 20, 10, 60};
        context.event_kind = 2;
        context.world_bloom = true;
        context.distinct_attr_bonus = {0, 0, 3, 6, 10, 15};
        context.world_bloom_support.general.entries = {{1, 20.0}, {900, 35.0}};
        context.world_bloom_support.general.count = 1;
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 10;
        SCOPED_TRACE(testing::Message() << "round " << round);

        const SearchStats stats = expect_enumeration(pool, context, limit, all_evaluations);
        bounded_evaluations += stats.evaluations;
        nodes += stats.nodes;
    }
    EXPECT_LT(bounded_evaluations, all_evaluations / 2);
    // Bounds that let the two meet take over three quarters as many steps
    // as there are decks here.
    EXPECT_LT(nodes, all_evaluations * 2 / 3);
}

// World Bloom decks of one unit and two attributes, where sharing the
// attribute lifts each card's power by a third of a fifth of a mysekai power
// step and a second attribute adds its bonus: a deck takes either the
// attribute's powers or the second attribute's bonus, never both. The bonus
// is small in some rounds, where one attribute wins, and large in others,
// where two do. Equal bonuses and few powers tie most decks of either kind,
// and second variants share their card ids. Bounds that let the two meet
// pass every tied deck.
TEST(BoundedSearch, TheAttributesPowerAndTheSecondAttributesBonusNeverMeet) {
    std::mt19937 rng(225);
    u64 all_evaluations = 0, nodes = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<TestCard> cards;
        const usize n = 12 + rng() % 5;
        for (usize i = 0; i < n; ++i) {
            const u32 power = 43000 + 600 * static_cast<u32>(rng() % 4);
            TestCard c = plain_card(static_cast<u16>(1 + i), static_cast<u8>(1 + rng() % 3), power,
                                    static_cast<u8>(100 + 20 * (rng() % 2)),
                                    static_cast<u8>(rng() % 4 ? 1 : 2));
            c.unit_values = {power - 3000, power - 2000, power, power + 1500};
            c.power = power + 1500;
            c.base_x10 = rng() % 4 ? 500 : 250;
            if (i > 0 && rng() % 5 == 0) {
                c = cards[rng() % i];
                c.skill_value = c.skill.plain_value = static_cast<u8>(90 + rng() % 40);
            }
            cards.push_back(c);
        }
        SearchContext context;
        context.target = round % 4 == 3 ? Target::BONUS : Target::MYSEKAI;
        context.live_type = rng() % 2 ? LiveType::CHALLENGE : LiveType::CHALLENGE_AUTO;
        context.dominance_pruning = false;
        context.music_base_scores = {1.1, 0.9, 0.0};
        context.music_skill_scores[0] = {10, 20, 30, 40, 50, 60};
        context.music_skill_scores[2] = {30, 30, 20, 20, 10, 60};
        context.event_kind = 2;
        context.world_bloom = true;
        context.distinct_attr_bonus = {0, 0, static_cast<u16>(round % 2 ? 3 : 60), 6, 10, 15};
        context.world_bloom_support.general.entries = {{1, 20.0}, {900, 35.0}};
        context.world_bloom_support.general.count = 1;
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = 1 + rng() % 6;
        SCOPED_TRACE(testing::Message() << "round " << round);

        nodes += expect_enumeration(pool, context, limit, all_evaluations).nodes;
    }
    // Bounds that let the two meet take two fifths as many steps as there
    // are decks here.
    EXPECT_LT(nodes, all_evaluations / 4);
}

TEST(BoundedSearch, BoundsCutOnceTheListIsFull) {
    // Twenty cards of one character, strength falling with the index.
    std::vector<TestCard> cards;
    for (u16 i = 0; i < 20; ++i)
        cards.push_back(plain_card(static_cast<u16>(i + 1), 1, 30000 - 1000 * i, 100 - i));
    SearchContext context;
    context.live_type = LiveType::CHALLENGE;
    context.dominance_pruning = false;
    context.music_skill_scores[0] = {10, 20, 30, 40, 50, 60};
    const CardPool pool = test::make_pool(cards, context);
    const std::vector<u16> list = challenge_candidate_order(pool, context);
    const SuffixTables suffix = build_suffix_tables(pool, context);
    const SearchResult r = bounded(pool, context, suffix, list, 2);
    u64 all_evaluations = 0;
    EXPECT_EQ(r.decks, unbounded(pool, context, list, 2, all_evaluations));
    EXPECT_EQ(r.decks[0].slots, (DeckSlots{0, 1, 2, 3, 4}));
    EXPECT_LT(r.stats.evaluations, 100u);  // of 15,504 decks
}

TEST(BoundedSearch, DecksSharingTwoUnitsAreNotCut) {
    // A cards gain their shared-unit bonus through their first unit, B cards
    // through their second; a deck of three A and two B shares both units
    // and counts every bonus: power 25,000. Five plain D cards come first in
    // the candidate list and fill it (power 25,500, no skill).
    std::vector<TestCard> cards;
    for (u16 i = 0; i < 5; ++i)
        cards.push_back(plain_card(static_cast<u16>(1 + i), 1, 5100, 0, 0, 0x04));
    for (u16 i = 0; i < 5; ++i) {
        TestCard c = plain_card(static_cast<u16>(10 + i), 1, 5000, 100, 1, 0x03);
        c.unit_values = {100, 100, 5000, 5000, 100, 100, 100, 100};
        if (i >= 3)
            std::swap_ranges(c.unit_values.begin(), c.unit_values.begin() + 4,
                             c.unit_values.begin() + 4);
        cards.push_back(c);
    }
    SearchContext context;
    context.live_type = LiveType::CHALLENGE;
    context.dominance_pruning = false;
    context.music_skill_scores[0] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.0};
    const CardPool pool = test::make_pool(cards, context);
    const std::vector<u16> list = challenge_candidate_order(pool, context);
    const SuffixTables suffix = build_suffix_tables(pool, context);
    for (const u64 limit : {1, 3}) {
        u64 all_evaluations = 0;
        const SearchResult r = bounded(pool, context, suffix, list, limit);
        EXPECT_EQ(r.decks, unbounded(pool, context, list, limit, all_evaluations));
        ASSERT_FALSE(r.decks.empty());
        EXPECT_EQ(evaluate_deck(pool, context, r.decks[0].slots)->power, 25000u);
    }
}

TEST(BoundedSearch, WeightsBeyondAnySongsStillBound) {
    // The multiplier of such weights would overflow: the bound gives up.
    std::mt19937 rng(4);
    for (const double weight : {1e15, -1e15}) {
        std::vector<TestCard> cards;
        for (u16 i = 0; i < 9; ++i)
            cards.push_back(test::random_challenge_card(rng, static_cast<u16>(1 + i)));
        SearchContext context;
        context.live_type = LiveType::CHALLENGE;
        context.dominance_pruning = false;
        context.music_skill_scores[0].fill(weight);
        const CardPool pool = test::make_pool(cards, context);
        const std::vector<u16> list = challenge_candidate_order(pool, context);
        const SuffixTables suffix = build_suffix_tables(pool, context);
        u64 all_evaluations = 0;
        EXPECT_EQ(bounded(pool, context, suffix, list, 3).decks,
                  unbounded(pool, context, list, 3, all_evaluations));
    }
}

TEST(BoundedSearch, FiveCardsAndMissingFixedCards) {
    std::vector<TestCard> cards;
    for (u16 i = 0; i < 5; ++i)
        cards.push_back(plain_card(static_cast<u16>(i + 1), 1, 1000 + i, 10));
    SearchContext context;
    context.live_type = LiveType::CHALLENGE;
    context.dominance_pruning = false;
    const CardPool pool = test::make_pool(cards, context);
    const std::vector<u16> list = challenge_candidate_order(pool, context);
    const SuffixTables suffix = build_suffix_tables(pool, context);
    SearchResult r = bounded(pool, context, suffix, list, 3);
    EXPECT_EQ(r.stats.evaluations, 1u);
    ASSERT_EQ(r.decks.size(), 1u);

    SearchContext missing = context;
    missing.fixed_cards = {77};
    r = bounded(pool, missing, suffix, challenge_candidate_order(pool, missing), 3);
    EXPECT_EQ(r.stats.evaluations, 0u);
    EXPECT_TRUE(r.decks.empty());
}

TEST(ParetoBoundTable, KeepsTheChoicesNoOtherBeats) {
    // Five candidates as power/skill/bonus: 100/5/0 twice, 90/5/0, 80/9/0
    // and 70/1/30.
    const std::vector<u32> powers = {100, 100, 90, 80, 70};
    const std::vector<u8> skills = {5, 5, 5, 9, 1};
    const std::vector<u32> bonuses = {0, 0, 0, 0, 30};
    const ParetoBoundTable t = build_pareto_bound_table(powers, skills, bonuses);
    ASSERT_EQ(t.rows.size(), 6u);
    EXPECT_EQ(t.rows[5][0], (std::vector<BoundTriple>{{0, 0, 0, 0}}));
    for (usize k = 1; k <= 5; ++k)
        EXPECT_TRUE(t.rows[5][k].empty());
    EXPECT_EQ(t.rows[0][5], (std::vector<BoundTriple>{{440, 25, 9, 30}}));
    // Row 3 (cards 80/9/0 and 70/1/30), one card: neither beats the other
    // once the bonus counts; the higher power comes first.
    EXPECT_EQ(t.rows[3][1], (std::vector<BoundTriple>{{80, 9, 9, 0}, {70, 1, 1, 30}}));
    // Row 2, one card: 90/5 and 80/9 stay, as 70/1/30 does.
    EXPECT_EQ(t.rows[2][1],
              (std::vector<BoundTriple>{{90, 5, 5, 0}, {80, 9, 9, 0}, {70, 1, 1, 30}}));
    // Row 0, one card: the two equal 100/5 choices bound alike, so one stays.
    EXPECT_EQ(t.rows[0][1],
              (std::vector<BoundTriple>{{100, 5, 5, 0}, {80, 9, 9, 0}, {70, 1, 1, 30}}));
    // Two cards: 100/5 twice, 100/5 with 80/9 or with 70/1/30, and 80/9 with
    // 70/1/30, whose skill no choice with the bonus matches; 100/5 with 90/5
    // is beaten by 100/5 twice, and the choices of 90/5 with 80/9 or 70/1/30
    // by 100/5 in its place.
    EXPECT_EQ(t.rows[0][2],
              (std::vector<BoundTriple>{
                  {200, 10, 5, 0}, {180, 14, 9, 0}, {170, 6, 5, 30}, {150, 10, 9, 30}}));
    EXPECT_TRUE(t.rows[3][3].empty());

    // Without the bonus column 70/1 is beaten by 80/9.
    const std::vector<u32> none(5, 0);
    EXPECT_EQ(build_pareto_bound_table(powers, skills, none).rows[3][1],
              (std::vector<BoundTriple>{{80, 9, 9, 0}}));
}

// A random challenge pool of `n` cards with distinct card ids.
CardPool random_challenge_pool(std::mt19937& rng, usize n, SearchContext& context) {
    std::vector<TestCard> cards;
    for (usize i = 0; i < n; ++i)
        cards.push_back(test::random_challenge_card(rng, static_cast<u16>(100 + i)));
    context = test::random_challenge_context(rng);
    context.multi_live_score_up_lower_bound.reset();
    return test::make_pool(cards, context);
}

TEST(BoundedSearch, StopsAtTheStepWhereTheDeadlinePasses) {
    std::mt19937 rng(17);
    SearchContext context;
    const CardPool pool = random_challenge_pool(rng, 40, context);
    const std::vector<u16> list = challenge_candidate_order(pool, context);
    const SuffixTables suffix = build_suffix_tables(pool, context);
    const SearchResult full = bounded(pool, context, suffix, list, 5);
    ASSERT_GT(full.stats.nodes, 4096u);
    ASSERT_EQ(full.decks.size(), 5u);

    test::FakeClock clock;
    clock.jump_after_reads = 2;  // the start, the read at step 1,024; then past
    Deadline deadline(1000, clock);
    const SearchResult cut = search_bounded(pool, context, suffix, list, 5, deadline);
    EXPECT_TRUE(cut.stats.timed_out);
    EXPECT_EQ(cut.stats.nodes, 2048u);
    EXPECT_EQ(cut.stats.clock_reads, 2u);
    // What it kept are real decks, none better than the complete search's.
    ASSERT_FALSE(cut.decks.empty());
    for (usize i = 0; i < cut.decks.size(); ++i) {
        EXPECT_EQ(cut.decks[i].score, evaluate_deck(pool, context, cut.decks[i].slots)->key);
        EXPECT_LE(cut.decks[i].score, full.decks[i].score);
    }
    EXPECT_FALSE(full.stats.timed_out);
    EXPECT_EQ(full.stats.clock_reads, 0u);  // no time limit: the clock is never read
}

// Limit 1 without fixed cards: the search entry enumerates small pools and
// takes the bounded search where enumeration could not finish; both keep
// the first deck of the best key in candidate order.
TEST(BoundedSearch, TakesOverTheSingleBestSearchOnLargePools) {
    std::mt19937 rng(29);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const usize n = round % 2 ? 34 : 20;  // C(34, 5) = 278,256; C(20, 5) = 15,504
        SearchContext context;
        const CardPool pool = random_challenge_pool(rng, n, context);
        const auto entry = search_recommend(pool, context, 1, 0, steady_search_clock());
        ASSERT_TRUE(entry.ok());
        Deadline none(0, steady_search_clock());
        const std::vector<u16> list = challenge_candidate_order(pool, context);
        const SearchResult single = challenge_search(pool, context, list, none);
        EXPECT_EQ(entry.value().decks, single.decks);
        if (n == 20) {
            EXPECT_EQ(entry.value().stats.evaluations, 15'504u);
        } else {
            EXPECT_LT(entry.value().stats.evaluations, 278'256u);  // bounds cut
        }
    }
}

}  // namespace
}  // namespace vdz
