"""The pool's filters and caps never leave a request that has decks without
one: an event's filters keep enough cards of each character a deck needs,
and the power and skill caps rank a fixed character's cards like the
others."""
import json
import random

import pytest

from _vorava_devo_zuvoro._native import NativeUserData

from conftest import LoadedRegion, generate_region

REGION = "trimmed"
NO_DECK = "Cannot recommend any deck"
CAPACITY = "候选卡数量超过 mask 容量"


class Region(LoadedRegion):
    def __init__(self, directory):
        super().__init__(directory, REGION)
        self.engine.update_musicmetas((directory / "music_metas.json").read_text(), REGION)
        events = json.loads((directory / "masterdata" / "events.json").read_text())
        # The first event of each kind, and the final chapter.
        self.events = {}
        for event in events:
            self.events.setdefault(event["eventType"], event["id"])
        self.events["final chapter"] = 180
        self.rarity_of = {}
        for card in json.loads((directory / "masterdata" / "cards.json").read_text()):
            self.rarity_of[card["id"]] = card["cardRarityType"]

    def answers(self, options, user_cards=None):
        """True when the request lists a deck; False when it is refused as
        having none or too many cards. Every other failure fails the test."""
        user = self.user_json if user_cards is None else dict(self.user_json, userCards=user_cards)
        player = NativeUserData(json.dumps(user).encode())
        try:
            result = json.loads(self.engine.recommend(REGION, json.dumps(options), player))
        except RuntimeError as error:
            assert NO_DECK in str(error) or CAPACITY in str(error), options
            return False
        return bool(result["decks"])


@pytest.fixture(scope="module")
def region(sample_region_dir):
    return Region(sample_region_dir)


def test_a_challenge_live_with_an_event_answers_wherever_it_answers_without(region):
    # The sample player's character 25 in the first World Bloom event lost
    # all but three cards to the event's filters (two entries per trained card).
    refused = []
    for character in range(1, 27):
        for live_type in ("challenge", "challenge_auto"):
            plain = {"liveType": live_type, "challengeLiveCharacterId": character}
            if not region.answers(plain):
                continue
            for name, event in region.events.items():
                if not region.answers(dict(plain, eventId=event)):
                    refused.append((character, live_type, name))
    assert refused == []


def test_a_character_of_low_rarity_cards_only_still_plays_with_an_event(region):
    # Every card of four characters (enough for the event filters to run),
    # and a fifth character owning only cards that no event filter favours.
    by_character = {}
    for card in region.user_json["userCards"]:
        by_character.setdefault(region.character_of[card["cardId"]], []).append(card)
    low = {"rarity_1", "rarity_2"}
    refused = []
    for fifth in (2, 9, 17):
        others = [c for c in sorted(by_character) if c != fifth][:4]
        cards = [card for c in others for card in by_character[c]]
        cards += [card for card in by_character[fifth] if region.rarity_of[card["cardId"]] in low]
        constraints = [{}, {"fixedCharacters": others}, {"fixedCharacters": [fifth]}]
        for live_type in ("multi", "solo"):
            for target in ("score", "mysekai"):
                for more in constraints:
                    plain = {"liveType": live_type, "target": target, **more}
                    assert region.answers(plain, cards)
                    for name, event in region.events.items():
                        if not region.answers(dict(plain, eventId=event), cards):
                            refused.append((fifth, live_type, target, more, name))
    assert refused == []


@pytest.fixture(scope="module")
def large_region(tmp_path_factory):
    """A player owning every card of a region of 2500: about 100 cards of each
    character, so four characters' cards alone nearly fill a pool."""
    directory = tmp_path_factory.mktemp("large")
    directory = generate_region(directory, "--cards", "2500", "--user-cards", "2500")
    return Region(directory)


def test_power_and_skill_answer_four_fixed_characters_wherever_score_does(large_region):
    rng = random.Random(29)
    refused = []
    for _ in range(12):
        characters = rng.sample(range(1, 27), 4)
        for live_type in ("multi", "solo"):
            base = {"liveType": live_type, "fixedCharacters": characters}
            assert large_region.answers(dict(base, target="score"))
            for target in ("power", "skill"):
                if not large_region.answers(dict(base, target=target)):
                    refused.append((characters, live_type, target))
            # The final chapter's cap of a score request ranks them too.
            if not large_region.answers(dict(base, target="score", eventId=180)):
                refused.append((characters, live_type, "final chapter"))
    assert refused == []


def test_a_challenge_character_of_few_strong_cards_keeps_five(large_region):
    # Four rarity-4 cards and many weak ones of one character: the event
    # filters favour the four and must still leave a fifth.
    region = large_region
    character = region.most_owned_character()
    own = [c for c in region.user_json["userCards"] if region.character_of[c["cardId"]] == character]
    strong = [c for c in own if region.rarity_of[c["cardId"]] == "rarity_4"][:4]
    weak = [c for c in own if region.rarity_of[c["cardId"]] in ("rarity_1", "rarity_2", "rarity_3")]
    others = [c for c in region.user_json["userCards"] if region.character_of[c["cardId"]] != character]
    cards = strong + weak + others[:20]
    assert len(strong) == 4 and len(weak) >= 1
    plain = {"liveType": "challenge", "challengeLiveCharacterId": character}
    assert region.answers(plain, cards)
    for name, event in region.events.items():
        for more in ({}, {"fixedCards": [strong[0]["cardId"]]}):
            assert region.answers(dict(plain, eventId=event, **more), cards), (name, more)
