"""`recommend` for the final chapter of a World Bloom event (event 180) over
the generated region: decks of five characters, a designated leader
character, one road or the other giving the same decks, and fixed cards."""

import itertools
import json
import math

import pytest

from _vorava_devo_zuvoro._native import NativeUserData
from conftest import LoadedRegion, generate_region

REGION = "gen"
FINAL_CHAPTER = 180


# Cards kept per character: the whole sample collection exceeds the pool's
# capacity once every character counts.
PER_CHARACTER = 6


class Region(LoadedRegion):
    def __init__(self, directory, per_character=PER_CHARACTER):
        super().__init__(directory, REGION)
        if per_character:
            self.user_cards = self.first_cards_per_character(per_character)
        else:
            self.user_cards = self.user_json["userCards"]
        self.user = NativeUserData(json.dumps({**self.user_json, "userCards": self.user_cards}).encode())
        # The designated character: one the player owns most cards of.
        self.character = self.most_owned_character(self.user_cards)

    def recommend(self, options):
        return json.loads(self.engine.recommend(REGION, json.dumps(options), self.user))["decks"]

    def pool_recommend(self, options):
        pool = self.engine.build_pool(REGION, json.dumps(options), self.user)
        return json.loads(pool.recommend())["decks"]


@pytest.fixture(scope="module")
def region(sample_region_dir):
    return Region(sample_region_dir)


def characters(region, deck):
    return [region.character_of[card["card_id"]] for card in deck["cards"]]


def card_set(deck):
    return tuple(sorted(card["card_id"] for card in deck["cards"]))


REQUESTS = [
    ("designated, solo", {"liveType": "solo"}, True),
    ("designated, multi", {"liveType": "multi"}, True),
    ("designated, auto", {"liveType": "auto"}, True),
    ("every character, solo", {"liveType": "solo"}, False),
    ("every character, multi", {"liveType": "multi"}, False),
]


@pytest.mark.parametrize("case,options,designated", REQUESTS, ids=[r[0] for r in REQUESTS])
def test_final_chapter_decks(region, case, options, designated):
    request = {"eventId": FINAL_CHAPTER, "limit": 5, **options}
    if designated:
        request["forcedLeaderCharacterId"] = region.character
    decks = region.recommend(request)
    assert 1 <= len(decks) <= 5
    for deck in decks:
        assert len(set(characters(region, deck))) == 5
        if designated:
            assert region.character in characters(region, deck)
    assert len({card_set(deck) for deck in decks}) == len(decks)
    scores = [deck["score"] for deck in decks]
    assert scores == sorted(scores, reverse=True)
    # The same search through a prepared pool gives the same decks.
    assert region.pool_recommend(request) == decks


def test_fixed_cards_are_kept_on_the_final_chapter_road(region):
    base = {"eventId": FINAL_CHAPTER, "liveType": "multi", "limit": 3}
    # A card that none of the best decks holds.
    chosen = {card for deck in region.recommend(base) for card in card_set(deck)}
    fixed = next(card["cardId"] for card in region.user_cards if card["cardId"] not in chosen)
    decks = region.recommend({**base, "fixedCards": [fixed], "timeoutMs": 500})
    assert decks
    for deck in decks:
        assert fixed in card_set(deck)


@pytest.fixture(scope="module")
def whole_player(sample_region_dir):
    """The sample player with every card: more candidates than a pool holds
    until the last trimming cut brings them down."""
    player = Region(sample_region_dir, per_character=None)
    owned = [player.character_of[c["cardId"]] for c in player.user_cards]
    player.by_count = sorted(set(owned), key=lambda c: (-owned.count(c), c))
    return player


def test_the_whole_sample_player_gets_final_chapter_decks(whole_player):
    decks = whole_player.recommend({"eventId": FINAL_CHAPTER, "liveType": "multi", "limit": 5})
    assert len(decks) == 5
    for deck in decks:
        assert len(set(characters(whole_player, deck))) == 5


def constrained_requests(player):
    first, second, third = player.by_count[:3]
    card_of = {}
    for card in player.user_cards:
        card_of.setdefault(player.character_of[card["cardId"]], card["cardId"])
    return [
        ("designated", {"forcedLeaderCharacterId": first}),
        ("designated, fixed card", {"forcedLeaderCharacterId": first, "fixedCards": [card_of[second]]}),
        ("designated, fixed character", {"forcedLeaderCharacterId": first, "fixedCharacters": [third]}),
        ("fixed cards", {"fixedCards": [card_of[second], card_of[third]]}),
        ("fixed characters", {"fixedCharacters": [third, second]}),
        ("score-up lower bound", {"multiLiveScoreUpLowerBound": 150}),
    ]


@pytest.mark.parametrize("index", range(6))
def test_constrained_final_chapter_requests_meet_their_constraints(whole_player, index):
    case, constraints = constrained_requests(whole_player)[index]
    request = {"eventId": FINAL_CHAPTER, "liveType": "multi", "limit": 5, **constraints}
    decks = whole_player.recommend(request)
    assert decks, case
    for deck in decks:
        chars = characters(whole_player, deck)
        ids = [card["card_id"] for card in deck["cards"]]
        assert len(set(chars)) == 5
        # Cards are listed leader first.
        if "forcedLeaderCharacterId" in constraints:
            assert chars[0] == constraints["forcedLeaderCharacterId"]
        elif "fixedCards" in constraints:
            assert ids[0] == constraints["fixedCards"][0]
        elif "fixedCharacters" in constraints:
            assert chars[0] == constraints["fixedCharacters"][0]
        assert set(constraints.get("fixedCards", [])) <= set(ids)
        assert set(constraints.get("fixedCharacters", [])) <= set(chars)
        if "multiLiveScoreUpLowerBound" in constraints:
            assert deck["multi_live_score_up"] + 1e-9 >= constraints["multiLiveScoreUpLowerBound"]


def target_key(deck, target="score"):
    """What ranks the decks of a target, as the deck objects show it."""
    if target == "power":
        return deck["total_power"]
    if target == "skill":
        return deck["multi_live_score_up"]
    if target == "mysekai":
        return deck["mysekai_event_point"]
    return deck["score"], deck["live_score"]


# Regions whose final chapter counts the event-card bonus of fewer than five
# members: by seed, 1, 2, 3 and 4 of them.
PLACES_BY_SEED = {2: 1, 1: 2, 4: 3, 3: 4}


class SmallPlayer(LoadedRegion):
    """A player of two cards for each of six characters that have a final-
    chapter event card: that card and one of its character and rarity that
    carries no event bonus, a near twin with another limited bonus."""

    def __init__(self, directory):
        super().__init__(directory, REGION)

        def table(name):
            return json.loads((directory / "masterdata" / name).read_text())

        cards = {card["id"]: card for card in table("cards.json")}
        self.limited = {r["cardId"]: r["bonusRate"] for r in table("eventCards.json") if r["eventId"] == FINAL_CHAPTER}
        self.places = next(
            r["memberCountLimit"] for r in table("eventCardBonusLimits.json") if r["eventId"] == FINAL_CHAPTER
        )
        # Whole percent, halves away from zero, as the region keeps them.
        self.attr_bonus = {
            r["attributeCount"]: math.floor(r["bonusRate"] + 0.5) for r in table("worldBloomDifferentAttributeBonuses.json")
        }
        self.attr_of = {card_id: card["attr"] for card_id, card in cards.items()}
        self.cards_of = {}
        for event_card in sorted(self.limited):
            character = cards[event_card]["characterId"]
            if character in self.cards_of or len(self.cards_of) == 6:
                continue
            rarity = cards[event_card]["cardRarityType"]
            twin = min(
                card_id
                for card_id, card in cards.items()
                if card_id not in self.limited and card["characterId"] == character and card["cardRarityType"] == rarity
            )
            self.cards_of[character] = [event_card, twin]
        assert len(self.cards_of) == 6
        self.designated = next(iter(self.cards_of))
        self.owned = [
            {"cardId": card_id, "level": 30, "skillLevel": 1, "masterRank": 0, "specialTrainingStatus": "none",
             "defaultImage": "original", "episodes": []}
            for pair in self.cards_of.values()
            for card_id in pair
        ]
        self.user = self.user_with(self.owned)

    def user_with(self, owned):
        return NativeUserData(json.dumps({**self.user_json, "userCards": owned}).encode())

    def recommend(self, options, user=None):
        text = self.engine.recommend(REGION, json.dumps({"eventId": FINAL_CHAPTER, **options}), user or self.user)
        return json.loads(text)["decks"]

    def oracle(self, options, designated):
        """Every leader and card set, each asked for on its own through fixed
        cards (so in its best order and skill variant): per card set its best
        (event points, live score), best first."""
        best = {}
        leaders = self.cards_of[self.designated] if designated else [c for p in self.cards_of.values() for c in p]
        for leader in leaders:
            others = [ch for ch in self.cards_of if ch != self.character_of[leader]]
            for characters in itertools.combinations(others, 4):
                for picked in itertools.product(*(self.cards_of[ch] for ch in characters)):
                    ids = [leader, *picked]
                    (deck,) = self.recommend({**options, "limit": 1, "fixedCards": ids})
                    key, cards = target_key(deck, options.get("target", "score")), tuple(sorted(ids))
                    best[cards] = max(best.get(cards, key), key)
        return sorted(((key, cards) for cards, key in best.items()), reverse=True)

    def expect_listed_order_gives_its_bonus(self, deck):
        """The deck's bonus is what its cards give in the order listed, and
        no order of the four after the leader gives more: the largest
        event-card bonuses stand in the counted places."""
        ids = [card["card_id"] for card in deck["cards"]]
        limited = [self.limited.get(card_id, 0.0) for card_id in ids]
        places = self.places
        if limited[0] and places:
            places -= 1
        others = limited[1:]
        counted = [x for x in others if x][:places]
        best = sum(sorted(others, reverse=True)[:places])
        attrs = len({self.attr_of[card_id] for card_id in ids})
        listed = sum(card["event_bonus_rate"] for card in deck["cards"]) - sum(others) + sum(counted)
        assert deck["event_bonus_rate"] == pytest.approx(listed + self.attr_bonus[attrs], abs=1e-6)
        assert sum(counted) == best


@pytest.fixture(scope="module", params=sorted(PLACES_BY_SEED), ids=lambda seed: f"{PLACES_BY_SEED[seed]} places")
def small_player(request, tmp_path_factory):
    out = tmp_path_factory.mktemp(f"seed{request.param}")
    player = SmallPlayer(generate_region(out, "--seed", str(request.param), "--user-cards", "50"))
    assert player.places == PLACES_BY_SEED[request.param]
    return player


@pytest.mark.parametrize("live", ["solo", "multi"])
@pytest.mark.parametrize("designated", [True, False], ids=["designated", "every character"])
def test_fewer_limited_places_give_the_oracles_decks_in_their_best_order(small_player, live, designated):
    options = {"liveType": live}
    if designated:
        options["forcedLeaderCharacterId"] = small_player.designated
    oracle = small_player.oracle(options, designated)
    keyed = set(oracle)
    for limit in (1, 5):
        decks = small_player.recommend({**options, "limit": limit})
        assert [(d["score"], d["live_score"]) for d in decks] == [key for key, _ in oracle[:limit]]
        for deck in decks:
            ids = [card["card_id"] for card in deck["cards"]]
            assert ((deck["score"], deck["live_score"]), tuple(sorted(ids))) in keyed
            if designated:
                assert small_player.character_of[ids[0]] == small_player.designated
            small_player.expect_listed_order_gives_its_bonus(deck)
            # Asked for in the order listed, the deck comes back as it is.
            assert small_player.recommend({**options, "limit": 1, "fixedCards": ids}) == [deck]


@pytest.mark.parametrize("target", ["score", "mysekai"])
def test_challenge_decks_are_listed_in_their_best_order(small_player, target):
    """A challenge live takes neither road above: each card set is met once,
    led by its strongest card, by the single-best search (limit 1) and the
    bounded search (limit 5). With only the event cards, every deck holds
    more of them than places, and those of the largest bonus, the weakest
    (level 1), are met last; they still take the counted places."""
    top = max(small_player.limited.values())
    owned = [
        {**card, "level": 1 if small_player.limited[card["cardId"]] == top else 30}
        for card in small_player.owned
        if card["cardId"] in small_player.limited
    ]
    user = small_player.user_with(owned)
    for limit in (1, 5):
        decks = small_player.recommend({"liveType": "challenge", "target": target, "limit": limit}, user)
        assert len(decks) == limit
        for deck in decks:
            small_player.expect_listed_order_gives_its_bonus(deck)


@pytest.mark.parametrize("target", ["power", "skill", "score", "mysekai"])
@pytest.mark.parametrize("live", ["solo", "auto", "multi", "cheerful"])
def test_every_target_leads_with_the_named_character_at_the_oracles_best(small_player, target, live):
    """The power and skill targets take their own searches, not the final
    chapter's; they too must try every leader and order."""
    options = {"liveType": live, "target": target, "forcedLeaderCharacterId": small_player.designated}
    oracle = small_player.oracle(options, designated=True)
    (deck,) = small_player.recommend({**options, "limit": 1})
    ids = [card["card_id"] for card in deck["cards"]]
    assert target_key(deck, target) == oracle[0][0]
    assert small_player.character_of[ids[0]] == small_player.designated
    assert small_player.recommend({**options, "limit": 1, "fixedCards": ids}) == [deck]


@pytest.mark.parametrize("target", ["power", "skill", "score", "mysekai"])
@pytest.mark.parametrize("live", ["challenge", "challenge_auto"])
@pytest.mark.parametrize("forced", [False, True], ids=["any leader", "named leader"])
def test_challenge_decks_take_their_best_leader(small_player, target, live, forced):
    options = {"liveType": live, "target": target}
    if forced:
        options["forcedLeaderCharacterId"] = small_player.designated
    decks = small_player.recommend({**options, "limit": 3})
    assert len(decks) == 3
    for deck in decks:
        ids = [card["card_id"] for card in deck["cards"]]
        if forced:
            assert small_player.character_of[ids[0]] == small_player.designated
        if len({small_player.character_of[i] for i in ids}) < 5:
            continue  # fixed cards may not share a character
        # No other card of the deck leads it to more.
        for lead in ids:
            if forced and small_player.character_of[lead] != small_player.designated:
                continue
            (led,) = small_player.recommend(
                {**options, "limit": 1, "fixedCards": [lead] + [i for i in ids if i != lead]}
            )
            assert target_key(led, target) <= target_key(deck, target)
        assert small_player.recommend({**options, "limit": 1, "fixedCards": ids}) == [deck]


def test_a_named_leader_without_cards_gets_the_no_deck_message(small_player):
    absent = next(c for c in range(1, 27) if c not in small_player.cards_of)
    for live in ("multi", "challenge"):
        for target in ("power", "skill", "score"):
            request = {"liveType": live, "target": target, "forcedLeaderCharacterId": absent}
            with pytest.raises(RuntimeError, match="Cannot recommend any deck"):
                small_player.recommend(request)
